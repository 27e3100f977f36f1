// The file layer over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/Utf8.h"

namespace Platform {
namespace {

std::string SystemPath(std::wstring_view path) {
    std::string out;
    out.reserve(path.size());
    for (wchar_t c : path) AppendUtf8(out, c == L'\\' ? L'/' : static_cast<char32_t>(c));
    return out;
}

class CPosixStream final : public IReadStream {
public:
    CPosixStream(int fd, std::uint64_t size) : m_Fd(fd), m_Size(size) {}
    ~CPosixStream() override { ::close(m_Fd); }

    size_t Read(void* dst, size_t bytes) override {
        size_t done = 0;
        auto* out = static_cast<char*>(dst);
        while (done < bytes) {
            const ssize_t n = ::pread(m_Fd, out + done, bytes - done, static_cast<off_t>(m_Pos));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
            m_Pos += static_cast<std::uint64_t>(n);
        }
        return done;
    }
    bool Seek(std::uint64_t offset) override {
        if (offset > m_Size) return false;
        m_Pos = offset;
        return true;
    }
    std::uint64_t Tell() override { return m_Pos; }
    std::uint64_t Size() override { return m_Size; }

private:
    int m_Fd;
    std::uint64_t m_Size;
    std::uint64_t m_Pos = 0;
};

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The file a plain open of the path would write: symbolic links in the last component followed
// (those in the folders are followed by the system on every call). A dangling link gives the
// missing file it points at; a loop or an unreadable link gives nothing, as the open would fail.
std::string FollowLinks(std::string path) {
    constexpr int maxLinks = 40;  // as many as the system follows before it calls it a loop
    for (int hop = 0; hop < maxLinks; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<size_t>(n) == sizeof buffer) return {};
        std::string target(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (target[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + target;
        path = std::move(target);
    }
    return {};
}

// Temporary files are named ".<name>.tmp<process>.<n>".
constexpr std::string_view TemporaryMark = ".tmp";

// The process number of a temporary file of `name`, 0 when `entry` is not one.
pid_t TemporaryOwner(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() + 1 + TemporaryMark.size() || entry[0] != '.' ||
        entry.substr(1, name.size()) != name ||
        entry.substr(1 + name.size(), TemporaryMark.size()) != TemporaryMark)
        return 0;
    entry.remove_prefix(1 + name.size() + TemporaryMark.size());
    long long pid = 0;
    size_t at = 0;
    for (; at < entry.size() && entry[at] >= '0' && entry[at] <= '9'; ++at) {
        pid = pid * 10 + (entry[at] - '0');
        if (pid > INT_MAX) return 0;
    }
    if (at == 0 || at + 1 >= entry.size() || entry[at] != '.') return 0;
    for (++at; at < entry.size(); ++at) {
        if (entry[at] < '0' || entry[at] > '9') return 0;
    }
    return static_cast<pid_t>(pid);
}

// Removes the temporary files of `name` whose process is gone: a save killed half-way left
// them. Those of another running process are its save in progress; those bearing this process's
// number were left by an earlier process that had it, as this one saves one file at a time.
void RemoveLeftTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> left;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t owner = TemporaryOwner(e->d_name, name);
        if (owner == 0) continue;
        if (owner != ::getpid() && (::kill(owner, 0) == 0 || errno != ESRCH)) continue;
        left.emplace_back(e->d_name);
    }
    for (const std::string& entry : left) ::unlinkat(::dirfd(dir), entry.c_str(), 0);
    ::closedir(dir);
}

// Gives the new file the owner, group and permission bits of the one it replaces.
bool TakeOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    // After the owner: a change of owner clears the set-id bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// What a plain open for writing does: truncate (or create), write, flush to the disk. Refuses
// anything but a regular file; a FIFO without a reader does not block the open.
bool WriteInPlace(const std::string& target, std::string_view bytes) {
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st {};
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

class CPosixFiles final : public IFileSystem {
public:
    std::unique_ptr<IReadStream> OpenRead(const std::wstring& path) override {
        // Non-blocking, so that a FIFO or a device named as a file cannot hold the open; anything
        // but a regular file is then refused before a byte is read.
        const int fd = ::open(SystemPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<CPosixStream>(fd, static_cast<std::uint64_t>(st.st_size));
    }

    bool ReadWhole(const std::wstring& path, std::string& bytes) override {
        std::unique_ptr<IReadStream> in = OpenRead(path);
        if (!in) return false;
        std::string data;
        char buffer[65536];
        for (;;) {
            const size_t n = in->Read(buffer, sizeof buffer);
            if (n == 0) break;
            data.append(buffer, n);
        }
        bytes = std::move(data);
        return true;
    }

    bool Exists(const std::wstring& path) override {
        struct stat st {};
        return ::lstat(SystemPath(path).c_str(), &st) == 0;
    }

    EListing ListFolder(const std::wstring& path, std::vector<SFolderEntry>& entries) override {
        const std::string folder = path.empty() ? std::string(".") : SystemPath(path);
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return EListing::CannotOpen;
        std::vector<SFolderEntry> found;
        bool failed = false;
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                failed = errno != 0;
                break;
            }
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            bool isFolder = e->d_type == DT_DIR;
            if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK)
                isFolder = IsFolder(folder + "/" + name);
            found.push_back({Utf8ToWide(name), isFolder});
        }
        ::closedir(dir);
        if (failed) return EListing::FailedPartWay;
        entries = std::move(found);
        return EListing::Listed;
    }

    std::wstring ExecutableFolder() override {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0) return {};
        std::string path(buffer, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos) return {};
        return Utf8ToWide(slash == 0 ? std::string("/") : path.substr(0, slash));
    }

    bool CreateFolder(const std::wstring& path) override {
        const std::string full = SystemPath(path);
        if (full.empty()) return false;
        for (size_t at = full.find('/', 1);; at = full.find('/', at + 1)) {
            const std::string part = at == std::string::npos ? full : full.substr(0, at);
            if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
            if (at == std::string::npos) break;
        }
        return IsFolder(full);
    }

    bool WriteWhole(const std::wstring& path, std::string_view bytes) override {
        const std::string target = FollowLinks(SystemPath(path));
        const size_t slash = target.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty()) return false;
        struct stat old {};
        const bool replacing = ::stat(target.c_str(), &old) == 0;
        if (replacing && !S_ISREG(old.st_mode)) return false;
        RemoveLeftTemporaries(folder, name);
        // A renamed file would leave the other names with the old content.
        if (replacing && old.st_nlink > 1) return WriteInPlace(target, bytes);

        static std::atomic<unsigned> s_Counter{0};
        const std::string temp = (slash == std::string::npos ? std::string() : folder) + "." +
                                 name + std::string(TemporaryMark) + std::to_string(::getpid()) +
                                 "." + std::to_string(s_Counter.fetch_add(1));
        // Private until it has the old file's bits; a new file gets what the umask gives.
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd < 0) return WriteInPlace(target, bytes);  // a folder that takes no new file
        if (replacing && !TakeOwnerAndMode(fd, old)) {
            ::close(fd);
            ::unlink(temp.c_str());
            return WriteInPlace(target, bytes);
        }
        bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            // The disk is full or failing: a write in place would lose the old file as well.
            ::unlink(temp.c_str());
            return false;
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            // A sticky folder and another's file, or a file mounted on its own, can still be
            // written.
            ::unlink(temp.c_str());
            return WriteInPlace(target, bytes);
        }
        // The rename itself is made durable by flushing the folder.
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }
};

}  // namespace

IFileSystem& PosixFiles() {
    static CPosixFiles files;
    return files;
}

}  // namespace Platform
