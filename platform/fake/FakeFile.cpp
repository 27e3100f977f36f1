/*
 * Serves reads, writes and folder listings from ordered maps and sets in memory. A path first
 * becomes a key through Key; reading and writing then follow links with Resolve, while existence
 * checks look at the link itself. Folders need no entry of their own, since FolderExists also
 * infers them from what lies beneath. Streams hold their own copy of the bytes but report to
 * counters in the file system, which must outlive them.
 */
#include "platform/fake/FakeFile.h"

#include <algorithm>
#include <cstring>

namespace Platform::Fake {
namespace {

class CMemoryStream final : public IReadStream {
public:
    CMemoryStream(std::string bytes, int& open, std::uint64_t& read)
        : m_Bytes(std::move(bytes)), m_Open(open), m_Read(read) {
        ++m_Open;
    }
    ~CMemoryStream() override { --m_Open; }

    size_t Read(void* dst, size_t bytes) override {
        // m_Pos stays at or below the size, so the subtraction cannot wrap. With 10 bytes and the
        // position at 8, a request for 5 yields 2 and the next yields 0.
        const size_t n = std::min<std::uint64_t>(bytes, m_Bytes.size() - m_Pos);
        if (n) std::memcpy(dst, m_Bytes.data() + m_Pos, n);
        m_Pos += n;
        m_Read += n;
        return n;
    }
    bool Seek(std::uint64_t offset) override {
        // An offset equal to the size is accepted; a larger one leaves the position alone.
        if (offset > m_Bytes.size()) return false;
        m_Pos = offset;
        return true;
    }
    std::uint64_t Tell() override { return m_Pos; }
    std::uint64_t Size() override { return m_Bytes.size(); }

private:
    std::string m_Bytes;
    std::uint64_t m_Pos = 0;
    int& m_Open;
    std::uint64_t& m_Read;
};

// The folder part of a key ("" for none) and its last name.
std::wstring FolderOf(const std::wstring& key) {
    const size_t slash = key.rfind(L'/');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}
std::wstring NameOf(const std::wstring& key) {
    const size_t slash = key.rfind(L'/');
    return slash == std::wstring::npos ? key : key.substr(slash + 1);
}
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    return folder.empty() ? name : folder + L"/" + name;
}

}  // namespace

// ".\saves\" becomes "./saves/", then "saves/", then "saves". A lone "/" is kept.
std::wstring CFileSystem::Key(std::wstring_view path) {
    std::wstring key(path);
    for (wchar_t& c : key) {
        if (c == L'\\') c = L'/';
    }
    while (key.size() > 2 && key.compare(0, 2, L"./") == 0) key.erase(0, 2);
    while (key.size() > 1 && key.back() == L'/') key.pop_back();
    // A bare "./" is too short for the prefix loop, loses its slash in the next one and arrives
    // here as ".", so it too ends as the working folder's empty key.
    if (key == L".") key.clear();
    return key;
}

std::wstring CFileSystem::TemporaryOf(std::wstring_view path) {
    const std::wstring key = Key(path);
    return Join(FolderOf(key), L"." + NameOf(key) + L".tmp");
}

std::wstring CFileSystem::Resolve(std::wstring key) const {
    // The hop limit ends a cycle of links; the key reached by then is looked up like any other.
    for (int hop = 0; hop < 40; ++hop) {
        const auto link = Links.find(key);
        if (link == Links.end()) break;
        key = link->second;
    }
    return key;
}

std::unique_ptr<IReadStream> CFileSystem::OpenRead(const std::wstring& path) {
    Opened.push_back(path);
    const auto found = Contents.find(Resolve(Key(path)));
    if (found == Contents.end()) return nullptr;
    return std::make_unique<CMemoryStream>(found->second, OpenStreams, BytesRead);
}

bool CFileSystem::ReadWhole(const std::wstring& path, std::string& bytes) {
    Opened.push_back(path);
    const auto found = Contents.find(Resolve(Key(path)));
    if (found == Contents.end()) return false;
    bytes = found->second;
    return true;
}

// The key is not resolved, so a link whose target is missing still exists.
bool CFileSystem::Exists(const std::wstring& path) {
    const std::wstring key = Key(path);
    return Contents.count(key) || Specials.count(key) || Links.count(key) || FolderExists(key);
}

bool CFileSystem::FolderExists(const std::wstring& key) const {
    if (key.empty() || Folders.count(key)) return true;
    // The slash keeps "save" from matching "saves/a".
    const std::wstring prefix = key + L"/";
    auto inside = [&prefix](const std::wstring& name) {
        return name.compare(0, prefix.size(), prefix) == 0;
    };
    for (const auto& [name, bytes] : Contents)
        if (inside(name)) return true;
    for (const std::wstring& name : Folders)
        if (inside(name)) return true;
    for (const auto& [name, target] : Links)
        if (inside(name)) return true;
    return false;
}

EListing CFileSystem::ListFolder(const std::wstring& path, std::vector<SFolderEntry>& entries) {
    const std::wstring key = Key(path);
    if (!FolderExists(key)) return EListing::CannotOpen;
    if (FailListing.count(key)) return EListing::FailedPartWay;
    const std::wstring prefix = key.empty() ? key : key + L"/";
    // Gathers direct children by name: listing "data" with "data/maps/a.txt" stored yields "maps"
    // as a folder, once, however many files lie below it.
    std::map<std::wstring, bool> found;
    auto add = [&](const std::wstring& name, bool isFolder) {
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() == prefix.size()) return;
        const std::wstring rest = name.substr(prefix.size());
        const size_t slash = rest.find(L'/');
        if (slash == std::wstring::npos)
            found[rest] = found[rest] || isFolder;
        else
            found[rest.substr(0, slash)] = true;
    };
    for (const auto& [name, bytes] : Contents) add(name, false);
    for (const std::wstring& name : Specials) add(name, false);
    for (const std::wstring& name : Folders) add(name, true);
    for (const auto& [name, target] : Links) add(name, FolderExists(Resolve(name)));
    entries.clear();
    for (const auto& [name, isFolder] : found) entries.push_back({name, isFolder});
    return EListing::Listed;
}

bool CFileSystem::CreateFolder(const std::wstring& path) {
    const std::wstring key = Key(path);
    if (FailCreateFolder || Contents.count(key) || Specials.count(key)) return false;
    if (FolderExists(key)) return true;
    // Checked after the existing-folder case, so asking for a folder already there succeeds even
    // under a read-only parent.
    if (ReadOnlyFolders.count(FolderOf(key))) return false;
    Folders.insert(key);
    return true;
}

bool CFileSystem::WriteWhole(const std::wstring& path, std::string_view bytes) {
    // Links are followed first, so the folder rules and the temporary name below belong to the
    // target, not to the link.
    const std::wstring key = Resolve(Key(path));
    const std::wstring folder = FolderOf(key);
    if (key.empty() || FolderExists(key) || Specials.count(key)) return false;
    if (!FolderExists(folder)) return false;
    const bool inPlace = ReadOnlyFolders.count(folder) != 0;
    if (inPlace && !Contents.count(key)) return false;
    if (!inPlace) {
        const std::wstring temporary = TemporaryOf(key);
        // Keys sharing a prefix are neighbours in the sorted map, so the scan can stop at the
        // first mismatch. It runs before the scripted failure, which therefore leaves just one
        // temporary.
        for (auto it = Contents.lower_bound(temporary);
             it != Contents.end() && it->first.compare(0, temporary.size(), temporary) == 0;)
            it = Contents.erase(it);
    }
    // With a limit of 3, "hello" leaves "hel" in the temporary and the old file intact, or "hel"
    // in the file itself when written in place. A limit beyond the size still fails the save.
    if (FailWriteAfter) {
        Contents[inPlace ? key : TemporaryOf(key)] =
            std::string(bytes.substr(0, std::min(*FailWriteAfter, bytes.size())));
        FailWriteAfter.reset();
        return false;
    }
    Contents[key] = std::string(bytes);
    return true;
}

}  // namespace Platform::Fake
