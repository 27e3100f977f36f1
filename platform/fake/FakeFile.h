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
    // As the real layer: through links, in place in a read-only folder, and removing the
    // temporary files of the same file that earlier saves left.
    bool WriteWhole(const std::wstring& path, std::string_view bytes) override;

    // The name a path is kept under.
    static std::wstring Key(std::wstring_view path);
    // The temporary file WriteWhole writes before its rename, ".<name>.tmp" beside the file; the
    // real layer adds a process number and a count, and a save removes every name that starts so.
    static std::wstring TemporaryOf(std::wstring_view path);

    std::map<std::wstring, std::string> Contents;
    std::set<std::wstring> Folders;
    // Named entries that are neither files nor folders (a FIFO, a device): never opened.
    std::set<std::wstring> Specials;
    // Symbolic links, by key, to the key of what they name; reads and writes go through them.
    std::map<std::wstring, std::wstring> Links;
    // Folders ("" the working folder) that take no new entry and lose none, as a read-only or
    // shared folder: a file in one can still be written, in place.
    std::set<std::wstring> ReadOnlyFolders;
    // Folders whose listing fails part-way.
    std::set<std::wstring> FailListing;
    std::wstring ExeFolder = L"/opt/quorvath/bin";
    // The next WriteWhole stops after this many bytes, as a full disk or a crash would: it
    // answers false, and the temporary file (or, written in place, the file) holds those bytes.
    std::optional<size_t> FailWriteAfter;
    bool FailCreateFolder = false;

    // Recorded: every path asked of OpenRead and ReadWhole, as given, and the bytes read
    // through the streams of OpenRead.
    std::vector<std::wstring> Opened;
    int OpenStreams = 0;
    std::uint64_t BytesRead = 0;

private:
    bool FolderExists(const std::wstring& key) const;
    // The key with links followed.
    std::wstring Resolve(std::wstring key) const;
};

}  // namespace Platform::Fake
