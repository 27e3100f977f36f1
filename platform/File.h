// Every file the program reads or writes goes through one file layer, so that the rules for names
// from scripts and data, the refusal of anything but regular files, and the safe whole-file write
// live in one place, and tests can hand the program files that exist only in memory.
//
// Paths are wide text; the backend hands them to the system as UTF-8 with backslashes turned into
// slashes. Lookups are exact, as the file system has them: a name that differs in case is missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct SFolderEntry {
    std::wstring Name;
    bool IsFolder = false;
};

enum class EListing {
    Listed,
    // Missing, not a folder or not readable: nothing was listed.
    CannotOpen,
    // The folder opened but reading it failed before its end; the entries are left as they were.
    FailedPartWay,
};

class IReadStream {
public:
    virtual ~IReadStream() = default;
    // Up to `bytes` bytes; fewer at the end of the file or on a read error.
    virtual size_t Read(void* dst, size_t bytes) = 0;
    // From the start of the file; false (position kept) past the end.
    virtual bool Seek(std::uint64_t offset) = 0;
    virtual std::uint64_t Tell() = 0;
    virtual std::uint64_t Size() = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    // Null when the file is missing, is not a regular file (a folder, a FIFO, a device: none of
    // them can block the caller) or cannot be read.
    virtual std::unique_ptr<IReadStream> OpenRead(const std::wstring& path) = 0;
    virtual bool ReadWhole(const std::wstring& path, std::string& bytes) = 0;
    // Whether anything has the name: a file, a folder, a link (even one to nothing) or a special
    // file. Tells a name that is missing from one that cannot be opened.
    virtual bool Exists(const std::wstring& path) = 0;
    // The entries of a folder, "." and ".." left out, in no particular order.
    virtual EListing ListFolder(const std::wstring& path, std::vector<SFolderEntry>& entries) = 0;
    // The folder holding the executable, without a trailing slash; empty when unknown.
    virtual std::wstring ExecutableFolder() = 0;
    // Makes the folder and any missing parents; true if it exists afterwards.
    virtual bool CreateFolder(const std::wstring& path) = 0;
    // Saves the bytes as the file's whole content, writing wherever a plain open for writing
    // would write: through a symbolic link to its target, which stays a link.
    //
    // The bytes go to a temporary file beside the target, which takes the old file's owner and
    // permission bits, is flushed to the disk and renamed over it: a crash or a full disk at any
    // moment leaves either the old file or the new one. Where no such temporary file can be
    // made or renamed over the target (a folder that takes no new file, a sticky folder, a file
    // mounted on its own, an owner that cannot be given) or the file has other hard links, it is
    // written in place (truncated, written, flushed) as a plain write would, so that it is saved
    // whenever a plain write could save it. Temporary files of the same file left by a save
    // that was killed half-way are removed first. A target that is not a regular file is
    // refused.
    virtual bool WriteWhole(const std::wstring& path, std::string_view bytes) = 0;
};

// The process's file layer: the real one unless a test installed its own.
IFileSystem& Files();
// Installs a file layer (null restores the real one). The caller keeps ownership.
void SetFiles(IFileSystem* files);

// The one rule for file names that come from scripts and data files: backslashes become slashes;
// an empty or absolute name, or one with a ".." component, is refused (false, with the reason in
// `why`, fit for a log line); otherwise `resolved` is the name relative to the current directory,
// which is the executable's folder while the program runs.
bool ResolveDataName(std::wstring_view name, std::wstring& resolved, std::wstring* why = nullptr);

}  // namespace Platform
