// Until the platform's file layer lands, the save files are reached through the standard library
// with the same temporary-file-and-rename write.
#include "game/SaveFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/Text.h"
#include "framework/Utility.h"

namespace GameManager::SaveFile {

bool Read(const std::wstring& path, std::string& bytes)
{
    std::ifstream in(My::NormalizePathUtf8(path), std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

void EnsureFolder(const std::wstring& folder)
{
    if (!My::FileEnumerate(folder).empty()) return;
    std::error_code ignored;
    std::filesystem::create_directory(My::NormalizePathUtf8(folder), ignored);
}

bool WriteWhole(const std::wstring& path, std::string_view bytes)
{
    const std::string target = My::NormalizePathUtf8(path);
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace GameManager::SaveFile
