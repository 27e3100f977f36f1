// The file layer over POSIX calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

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
        const std::string target = SystemPath(path);
        const size_t slash = target.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        if (name.empty()) return false;
        // Made with O_EXCL under a name of this process's own, so the umask gives it the
        // permissions any new file would have.
        static std::atomic<unsigned> s_Counter{0};
        const std::string temp = (slash == std::string::npos ? std::string() : folder) + "." +
                                 name + ".tmp" + std::to_string(::getpid()) + "." +
                                 std::to_string(s_Counter.fetch_add(1));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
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
