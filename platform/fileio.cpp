// Whole-file reads and crash-safe writes over POSIX calls.
#include "platform/fileio.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "platform/paths.h"

namespace kor::fs {
namespace {

// Messages take the form "WHAT 'PATH': strerror text", and the Error's code keeps the raw errno
// value.
Error ErrnoError(const std::string& what, const std::string& path, int err) {
    return Error{what + " '" + path + "': " + std::strerror(err), err};
}

// Writes everything, retrying short writes and EINTR.
bool WriteAll(int fd, std::string_view bytes) {
    // A short write moves on by the bytes actually written, and an interrupted write is retried.
    // Any other failure leaves errno for the caller to read.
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
    // umask can only be read by setting it, so it is set back straight away. With a mask of 022
    // the result is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The mode the replacement gets: that of the file it replaces, else of `modeFrom`.
mode_t ModeFor(const std::string& path, const std::string& modeFrom) {
    struct stat st {};
    // Masking with 07777 keeps the permission bits together with the setuid, setgid and sticky
    // bits, and drops the file-type bits.
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
    if (!modeFrom.empty() && ::stat(modeFrom.c_str(), &st) == 0) return st.st_mode & 07777;
    return DefaultMode();
}

// What marks a temporary file of WriteFileAtomic: ".NAME" + this + "PID-XXXXXX".
constexpr std::string_view kWriteTempMarker = ".kortmp-";
// Enough of the target's name to recognise it, short enough for any file system.
constexpr size_t kTempNameKeep = 200;

// "PID-XXXXXX" at the end of `rest` (XXXXXX as mkstemp/mkdtemp fill it): the PID,
// else 0.
long PidAndSuffix(std::string_view rest) {
    // The PID must be 1 to 10 digits, followed by a dash and then exactly 6 alphanumeric
    // characters. For example "1234-aB3xYz" gives 1234, while "-aB3xYz" and "1234-aB3" both give
    // 0.
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 10 || rest.size() != dash + 7) return 0;
    long pid = 0;
    for (size_t i = 0; i < dash; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    for (size_t i = dash + 1; i < rest.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(rest[i]))) return 0;
    return pid;
}

bool EnvSet(const char* value) { return value != nullptr && *value != '\0'; }

// One step of a write, for the test hook described in the header. May not return.
void WriteStep(const char* step, const std::string& path) {
    // A single step counter is shared by all threads under the mutex. Comparing the stored PID
    // with the current one restarts the count in a forked child.
    static std::mutex mutex;
    static long steps = 0;
    static pid_t counted = 0;  // a forked child counts from 1 again
    long n = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (counted != ::getpid()) {
            counted = ::getpid();
            steps = 0;
        }
        n = ++steps;
    }
    if (const char* trace = std::getenv("KOR_TEST_WRITE_TRACE"); EnvSet(trace)) {
        const int fd = ::open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)WriteAll(fd, std::to_string(n) + "\t" + step + "\t" + path + "\n");
            ::close(fd);
        }
    }
    // The process kills itself at exactly step N of the whole process's count, which need not be
    // the first write.
    if (const char* killAt = std::getenv("KOR_TEST_WRITE_KILL_AT"); EnvSet(killAt) && std::atol(killAt) == n)
        ::kill(::getpid(), SIGKILL);
}

// The test hook's full disk.
bool InjectedFullDisk(const std::string& path) {
    const char* suffix = std::getenv("KOR_TEST_WRITE_ENOSPC");
    if (!EnvSet(suffix)) return false;
    const size_t n = std::strlen(suffix);
    // The path must end in the suffix: ".reg" matches "dir/registry.reg".
    return path.size() >= n && path.compare(path.size() - n, n, suffix) == 0;
}

// Makes a rename in `dir` survive a power cut too; a failure changes nothing else.
void SyncFolder(const std::string& dir) {
    // An empty folder name means the current folder. A folder that cannot be opened is skipped
    // without error, since the rename has already happened.
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Calls `visit(name)` for every entry of `dir` but "." and "..".
template <class Visit>
void ForEachEntry(const std::string& dir, Visit visit) {
    // closedir runs on every way out of the function. A folder that cannot be opened simply visits
    // nothing.
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
    if (!d) return;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") visit(std::string(name));
    }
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

// Only an open for reading is tried, and the descriptor is closed again at once.
bool IsReadable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

namespace {

// Reads the whole file at `path` into `out` (a string or vector of char).
template <class Bytes>
Result<Bytes> ReadWhole(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ErrnoError("cannot open", path, errno);
    Bytes out;
    // Reserved to the size the file has now (it may still change while read).
    if (struct stat st {}; ::fstat(fd, &st) == 0 && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return ErrnoError("cannot read", path, err);
        }
        // A read of 0 bytes is end of file. An interrupted read is retried, and any other error
        // closes the descriptor before returning.
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

}  // namespace

Result<std::string> ReadFile(const std::string& path) { return ReadWhole<std::string>(path); }

Result<LargeVector<char>> ReadLargeFile(const std::string& path) { return ReadWhole<LargeVector<char>>(path); }

Status WriteFileAtomic(const std::string& path, std::string_view bytes, const std::string& modeFrom) {
    const std::string dir = path::Parent(path);
    // The name is cut to 200 characters and the temporary file goes in the target's own folder, so
    // the rename never has to cross file systems. For example "a/b.txt" gives
    // "a/.b.txt.kortmp-PID-XXXXXX", and mkstemp replaces the Xs.
    const std::string name = path::FileName(path).substr(0, kTempNameKeep);
    std::string tmpl = path::Join(dir.empty() ? "." : dir, "." + name + std::string(kWriteTempMarker) +
                                                               std::to_string(::getpid()) + "-XXXXXX");
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return ErrnoError("cannot create a temporary file for", path, errno);
    WriteStep("created", path);
    const mode_t mode = ModeFor(path, modeFrom);
    // The bytes are written in two halves so the test hook has a point in the middle of the data;
    // for 0 or 1 bytes the first half is empty.
    const size_t half = bytes.size() / 2;
    int err = 0;
    // errno is captured right after the call that failed, before any later call can overwrite it.
    if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.substr(0, half))) err = errno;
    if (err == 0) {
        WriteStep("half", path);
        if (InjectedFullDisk(path)) err = ENOSPC;
    }
    if (err == 0 && (!WriteAll(fd, bytes.substr(half)) || ::fsync(fd) != 0)) err = errno;
    // The descriptor is always closed. A failure from close is reported only when nothing failed
    // earlier.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) WriteStep("synced", path);
    // The rename runs only after the data is synced, so the target is either the old file or the
    // complete new one.
    if (err == 0 && ::rename(tmpl.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmpl.c_str());
        return ErrnoError("cannot write", path, err);
    }
    WriteStep("renamed", path);
    // Syncing the folder makes the new directory entry survive a power cut; a failure here is not
    // reported.
    SyncFolder(dir);
    return {};
}

long WriteTemporaryOwner(std::string_view name) {
    const size_t at = name.rfind(kWriteTempMarker);
    // A temporary file's name needs a leading dot and at least one character of target name before
    // the marker, and rfind takes the last marker. For example ".a.kortmp-77-Ab12Cd" gives 77.
    if (name.size() < 2 || name[0] != '.' || at == std::string_view::npos || at < 2) return 0;
    return PidAndSuffix(name.substr(at + kWriteTempMarker.size()));
}

bool ProcessIsGone(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only tests whether the process exists. EPERM (another user's process) or success
    // both mean it is still there, and only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int RemoveStaleWriteTemporaries(const std::string& dir) {
    int removed = 0;
    ForEachEntry(dir, [&](const std::string& name) {
        const long owner = WriteTemporaryOwner(name);
        // Names that are not temporary files, files of this process and files whose writer still
        // runs are left alone.
        if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner)) return;
        const std::string full = path::Join(dir, name);
        struct stat st {};
        // lstat does not follow a link, so only a regular file is ever unlinked, never a link or a
        // folder.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
    });
    return removed;
}

Status CopyFileAtomic(const std::string& from, const std::string& to) {
    // The same device and inode mean the same file even under another path. Writing it would read
    // and rewrite the file for nothing, so success is returned without a write.
    struct stat a {}, b {};
    if (::stat(from.c_str(), &a) == 0 && ::stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        return {};
    auto bytes = ReadFile(from);
    if (!bytes) return bytes.error();
    // Passing `from` as modeFrom gives a new target the source's mode; an existing target keeps
    // its own.
    return WriteFileAtomic(to, *bytes, from);
}

Status MakeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) return Error{"cannot create folder '" + path + "': " + ec.message(), ec.value()};
    // The IsDirectory check means success only when a folder is really there, not something else
    // under that name.
    if (!IsDirectory(path)) return Error{"cannot create folder '" + path + "': not a folder", ENOTDIR};
    return {};
}

Status RemoveFile(const std::string& path) {
    // ENOENT is tolerated, so removing a file that is already gone succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return ErrnoError("cannot remove", path, errno);
    return {};
}

std::string TempRoot() {
    const char* base = std::getenv("TMPDIR");
    return EnvSet(base) ? base : "/tmp";
}

TempDir::TempDir(std::string_view prefix) {
    // mkdtemp creates the folder with mode 0700 and fills in the Xs.
    std::string tmpl = path::Join(TempRoot(), std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX");
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder '" + tmpl + "': " + std::strerror(errno));
    m_path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // stays behind.
    std::filesystem::remove_all(m_path, ec);
}

int TempDir::RemoveStale(std::string_view prefix) {
    const std::string root = TempRoot();
    const std::string start = std::string(prefix) + "-";
    int removed = 0;
    ForEachEntry(root, [&](const std::string& name) {
        // Only names that start with "PREFIX-" are examined; the rest of the name must be
        // "PID-XXXXXX".
        if (name.compare(0, start.size(), start) != 0) return;
        const long owner = PidAndSuffix(std::string_view(name).substr(start.size()));
        if (owner == 0 || owner == ::getpid() || !ProcessIsGone(owner)) return;
        // Only our own folders: the temporary folder is shared with every user.
        const std::string full = path::Join(root, name);
        struct stat st {};
        // lstat keeps a link from counting as a folder, and the owner must be this process's
        // effective user.
        if (::lstat(full.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return;
        std::error_code ec;
        std::filesystem::remove_all(full, ec);
        if (!ec) ++removed;
    });
    return removed;
}

}  // namespace kor::fs
