// Test files: location, reading, and the per-run presence and version check.
#include "netwizard/probes/testfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/probes/probetext.h"
#include "platform/strings.h"

namespace kor::netwizard {

using probes::Show;

// A function-local static, so one cache is built on first use and shared by every static member
// below; every call in the process sees the same names and directory.
TestFileCache& TestFileCache::Instance() {
    static TestFileCache cache;
    return cache;
}

// Clearing the names makes each file get checked again in the new run. Setting m_started makes
// DataDirectory return this directory from now on instead of the library setting.
void TestFileCache::StartWizardRun(const std::string& dataDirectory) {
    TestFileCache& c = Instance();
    c.m_names.clear();
    c.m_dataDirectory = dataDirectory;
    c.m_started = true;
}

std::string TestFileCache::DataDirectory() {
    const TestFileCache& c = Instance();
    // Before any run has started, the library's dataDirectory setting is read on each call. A
    // change to that setting therefore takes effect until StartWizardRun is first called.
    return c.m_started ? c.m_dataDirectory : Library().dataDirectory;
}

// The match is on the exact string given, so two spellings of one path are two separate entries.
bool TestFileCache::Contains(const std::string& fileName) { return Instance().m_names.count(fileName) != 0; }

void TestFileCache::Add(const std::string& fileName) { Instance().m_names.insert(fileName); }

std::string TestFilePath(const std::string& fileName) {
    return CNetworkUtils::LocalDataPath(TestFileCache::DataDirectory(), fileName);
}

namespace {

// The framework's own file error texts.
std::string FileErrorText(int error, const std::string& path) {
    // EACCES, EPERM and EISDIR all give the same "denied" text. Any errno not listed, such as the
    // EIO set below for a failed read, gets the generic text.
    switch (error) {
    case EACCES:
    case EPERM: return "Access to " + path + " was denied.";
    case EISDIR: return "Access to " + path + " was denied.";
    case EMFILE:
    case ENFILE: return "There are too many open files.";
    default: return "An unknown error occurred while accessing " + path + ".";
    }
}

// Reads until the end, whatever size the file had when it was opened.
bool ReadAll(int fd, std::string& out) {
    char chunk[16384];
    for (;;) {
        // A read interrupted by a signal is retried. Any other error returns false and leaves
        // errno for the caller. A zero-byte read means end of file.
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(chunk, static_cast<size_t>(n));
    }
}

// Only CR LF pairs change and a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
std::string CrLfToLf(const std::string& in) { return str::ReplaceAll(in, "\r\n", "\n"); }

}  // namespace

bool ReadTestFile(bool quiet, const std::string& fileName, std::string& buffer, TestFileMode mode) {
    const std::string path = TestFilePath(fileName);
    struct stat st {};
    // Only a missing file, or a path through something that is not a directory, counts as "not
    // found". Any other stat failure falls through to open, which then reports its own errno.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        Show(quiet, str::Format("Unable to locate the test file %s.  This indicates that there is a problem with your "
                                "Storlane installation.  Contact your Korvane reseller or Korvane Support as "
                                "appropriate.",
                                path.c_str()));
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string data;
    // If stat failed, st is still zero-filled from its initialiser, so the reserve is just the
    // small minimum.
    data.reserve(static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 2);
    // error holds the open failure. A read failure replaces it, and becomes EIO when errno is
    // zero.
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (!ReadAll(fd, data)) error = errno ? errno : EIO;
        ::close(fd);
    }
    // Every failure path returns before the assignment below, so buffer keeps its old content.
    if (error != 0) {
        if (!quiet) {
            Show(false, FileErrorText(error, path));
            Show(false, str::Format("Error opening test file %s.  This could indicate that there is a problem with "
                                    "your Storlane installation.  Contact your Korvane reseller or Korvane Support "
                                    "as appropriate.",
                                    path.c_str()));
        }
        return false;
    }
    // Binary mode moves the raw bytes in; text mode builds a converted copy instead.
    buffer = mode == TestFileMode::Text ? CrLfToLf(data) : std::move(data);
    return true;
}

int ScriptVersionOf(const std::string& text) {
    static constexpr std::string_view kTag = "ScriptVersion: ";
    // Only the first tag counts. The number is read from at most the 10 characters after it, so
    // "ScriptVersion: 12" gives 12, and text without the tag gives 0.
    size_t at = text.find(kTag);
    if (at == std::string::npos) return 0;
    return probes::LeadingInteger(std::string_view(text).substr(at + kTag.size(), 10));
}

bool CheckTestFile(bool quiet, const std::string& fileName, TestFileMode mode, int expectedVersion) {
    // A cached name skips both the read and the version check, so a file that passed is read only
    // once per run.
    if (TestFileCache::Contains(fileName)) return true;
    std::string text;
    if (!ReadTestFile(quiet, fileName, text, mode)) return false;
    // Binary files pass on a successful read alone.
    if (mode == TestFileMode::Text) {
        const int version = ScriptVersionOf(text);
        // A file without the tag reads as version 0, so it fails unless expectedVersion is 0.
        if (version != expectedVersion) {
            Show(quiet, str::Format("The wizard expected %s to be version %d, but the script is version %d.  ",
                                    fileName.c_str(), expectedVersion, version));
            return false;
        }
    }
    // Only files that pass are cached, so a failing file is read and reported again on the next
    // call.
    TestFileCache::Add(fileName);
    return true;
}

}  // namespace kor::netwizard
