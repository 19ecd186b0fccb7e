// Whole-file reads and crash-safe writes over POSIX calls.
#include "platform/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/paths.h"

namespace kor::fs {
namespace {

Error ErrnoError(const std::string& what, const std::string& path, int err) {
    return Error{what + " '" + path + "': " + std::strerror(err), err};
}

// Writes everything, retrying short writes and EINTR.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

mode_t DefaultMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode the replacement gets: that of the file it replaces, else of `modeFrom`.
mode_t ModeFor(const std::string& path, const std::string& modeFrom) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    if (!modeFrom.empty() && ::stat(modeFrom.c_str(), &st) == 0) return st.st_mode & 07777;
    return DefaultMode();
}

}  // namespace

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<std::string> ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrnoError("cannot open", path, errno);
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return ErrnoError("cannot read", path, err);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

Status WriteFileAtomic(const std::string& path, std::string_view bytes, const std::string& modeFrom) {
    const std::string dir = path::Parent(path);
    std::string tmpl = path::Join(dir.empty() ? "." : dir, "." + path::FileName(path) + ".tmpXXXXXX");
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return ErrnoError("cannot create a temporary file for", path, errno);
    const mode_t mode = ModeFor(path, modeFrom);
    int err = 0;
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmpl.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmpl.c_str());
        return ErrnoError("cannot write", path, err);
    }
    return {};
}

Status CopyFileAtomic(const std::string& from, const std::string& to) {
    struct stat a {}, b {};
    if (::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        return {};
    auto bytes = ReadFile(from);
    if (!bytes) return bytes.error();
    return WriteFileAtomic(to, *bytes, from);
}

Status MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return Error{"cannot create folder '" + path + "': " + ec.message(), ec.value()};
    if (!IsDirectory(path)) return Error{"cannot create folder '" + path + "': not a folder", ENOTDIR};
    return {};
}

Status RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ErrnoError("cannot remove", path, errno);
    return {};
}

TempDir::TempDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = path::Join((base && *base) ? base : "/tmp", std::string(prefix) + "-XXXXXX");
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder '" + tmpl + "': " + std::strerror(errno));
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace kor::fs
