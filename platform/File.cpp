// The process's file layer and the path rule for names from scripts and data.
#include "platform/File.h"

namespace Platform {

IFileSystem& PosixFiles();  // platform/posix/PosixFile.cpp

namespace {
IFileSystem* g_Installed = nullptr;
}

IFileSystem& Files() {
    return g_Installed ? *g_Installed : PosixFiles();
}

void SetFiles(IFileSystem* files) {
    g_Installed = files;
}

bool ResolveDataName(std::wstring_view name, std::wstring& resolved, std::wstring* why) {
    auto refuse = [why](const wchar_t* reason) {
        if (why) *why = reason;
        return false;
    };
    std::wstring path(name);
    for (wchar_t& c : path) {
        if (c == L'\\') c = L'/';
    }
    if (path.empty()) return refuse(L"空のファイル名です");
    // "C:/..." is as absolute as "/..." to the data that were written on a drive-letter system.
    const bool drive =
        path.size() >= 2 && path[1] == L':' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (path[0] == L'/' || drive) return refuse(L"絶対パスは使えません");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos) end = path.size();
        if (path.compare(start, end - start, L"..") == 0)
            return refuse(L"\"..\" を含むパスは使えません");
        start = end + 1;
    }
    resolved = std::move(path);
    return true;
}

}  // namespace Platform
