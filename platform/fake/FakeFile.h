// Files that exist only in memory. Paths are kept as given, backslashes turned into slashes and a
// leading "./" dropped; folders exist when named in Folders or when a file lies inside them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/File.h"

namespace Platform::Fake {

class CFileSystem final : public IFileSystem {
public:
    std::unique_ptr<IReadStream> OpenRead(const std::wstring& path) override;
    bool ReadWhole(const std::wstring& path, std::string& bytes) override;
    bool Exists(const std::wstring& path) override;
    EListing ListFolder(const std::wstring& path, std::vector<SFolderEntry>& entries) override;
    std::wstring ExecutableFolder() override { return ExeFolder; }
    bool CreateFolder(const std::wstring& path) override;
    bool WriteWhole(const std::wstring& path, std::string_view bytes) override;

    // The name a path is kept under.
    static std::wstring Key(std::wstring_view path);
    // The temporary file WriteWhole writes before its rename.
    static std::wstring TemporaryOf(std::wstring_view path) { return Key(path) + L".tmp"; }

    std::map<std::wstring, std::string> Contents;
    std::set<std::wstring> Folders;
    // Named entries that are neither files nor folders (a FIFO, a device): never opened.
    std::set<std::wstring> Specials;
    // Folders whose listing fails part-way.
    std::set<std::wstring> FailListing;
    std::wstring ExeFolder = L"/opt/quorvath/bin";
    // The next WriteWhole stops after this many bytes of its temporary file, as a full disk or a
    // crash would: it answers false, the temporary file stays and the old file is untouched.
    std::optional<size_t> FailWriteAfter;
    bool FailCreateFolder = false;

    // Recorded: every path asked of OpenRead and ReadWhole, as given, and the bytes read
    // through the streams of OpenRead.
    std::vector<std::wstring> Opened;
    int OpenStreams = 0;
    std::uint64_t BytesRead = 0;

private:
    bool FolderExists(const std::wstring& key) const;
};

}  // namespace Platform::Fake
