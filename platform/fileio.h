// Whole-file reads and crash-safe writes (temporary file beside the target, then rename).
#pragma once

#include <string>
#include <string_view>

#include "platform/largeblocks.h"
#include "platform/result.h"

namespace kor::fs {

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);
// Whether the file can be opened for reading now.
bool IsReadable(const std::string& path);

// Reads a whole file as bytes. On failure the Error's code is the errno value,
// so callers can tell a missing file (ENOENT) from one that cannot be read.
Result<std::string> ReadFile(const std::string& path);
// The same into huge-page storage, for files that may run to many megabytes and
// are read once.
Result<LargeVector<char>> ReadLargeFile(const std::string& path);

// Writes `bytes` to a temporary file in the target's folder and renames it over
// `path`, so that a failure or a killed process leaves the previous file intact.
// The new file keeps the mode of the file it replaces; when there is none, the
// mode of `modeFrom` when given and present, else 0666 less the umask.
// On failure the temporary file is removed and the Error says why.
//
// The temporary file is named ".NAME.kortmp-PID-XXXXXX" (PID: the writing
// process), so that one a killed process left behind can be recognised and
// removed by RemoveStaleWriteTemporaries.
//
// For tests only, these environment variables make the writer misbehave on purpose:
//   KOR_TEST_WRITE_TRACE=FILE      appends "N<TAB>STEP<TAB>PATH" for each step
//   KOR_TEST_WRITE_KILL_AT=N       the process kills itself (SIGKILL) at step N
//   KOR_TEST_WRITE_ENOSPC=SUFFIX   writes to paths ending in SUFFIX fail half-way
//                                  with ENOSPC, as on a full disk
// Steps are numbered from 1 over the whole process (a forked child starts again); each write has four: "created"
// (empty temporary file), "half" (half the bytes written), "synced" (all bytes on
// disk, not yet renamed) and "renamed" (in place).
Status WriteFileAtomic(const std::string& path, std::string_view bytes,
                       const std::string& modeFrom = {});

// The id of the process that made `name` (a bare file name) when it is a
// temporary file of WriteFileAtomic; 0 for every other name.
long WriteTemporaryOwner(std::string_view name);

// Whether process `pid` is gone (so whatever it left behind is stale). A process of
// another user, or a zombie, still counts as running.
bool ProcessIsGone(long pid);

// Removes from `dir` (not below it) the temporary files of WriteFileAtomic whose
// writing process is gone. Nothing else is touched. Returns how many went.
int RemoveStaleWriteTemporaries(const std::string& dir);

// Copies `from` over `to` through WriteFileAtomic. Copying a file onto itself
// (same path or same file) succeeds and changes nothing.
Status CopyFileAtomic(const std::string& from, const std::string& to);

Status MakeDirs(const std::string& path);
Status RemoveFile(const std::string& path);  // a missing file is not an error

// The folder temporary folders go in: $TMPDIR, or /tmp.
std::string TempRoot();

// A private folder (mode 0700) removed with its contents when the object dies.
class TempDir {
public:
    // Creates "PREFIX-PID-XXXXXX" under TempRoot(); throws std::runtime_error when
    // no folder can be made.
    explicit TempDir(std::string_view prefix = "kor");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

    // Removes the folders "PREFIX-PID-XXXXXX" under TempRoot() that belong to this
    // user and whose process is gone (a killed run). Returns how many went.
    static int RemoveStale(std::string_view prefix);

private:
    std::string m_path;
};

}  // namespace kor::fs
