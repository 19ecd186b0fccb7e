// Whole-file reads and crash-safe writes (temporary file beside the target, then rename).
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace kor::fs {

bool Exists(const std::string& path);
bool IsDirectory(const std::string& path);

// Reads a whole file as bytes. On failure the Error's code is the errno value,
// so callers can tell a missing file (ENOENT) from one that cannot be read.
Result<std::string> ReadFile(const std::string& path);

// Writes `bytes` to a temporary file in the target's folder and renames it over
// `path`, so that a failure or a killed process leaves the previous file intact.
// The new file keeps the mode of the file it replaces; when there is none, the
// mode of `modeFrom` when given and present, else 0666 less the umask.
// On failure the temporary file is removed and the Error says why.
Status WriteFileAtomic(const std::string& path, std::string_view bytes,
                       const std::string& modeFrom = {});

// Copies `from` over `to` through WriteFileAtomic. Copying a file onto itself
// (same path or same file) succeeds and changes nothing.
Status CopyFileAtomic(const std::string& from, const std::string& to);

Status MakeDirs(const std::string& path);
Status RemoveFile(const std::string& path);  // a missing file is not an error

// A private folder (mode 0700) removed with its contents when the object dies.
class TempDir {
public:
    // Creates it under $TMPDIR (or /tmp) with the given name prefix; throws
    // std::runtime_error when no folder can be made.
    explicit TempDir(std::string_view prefix = "kor");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace kor::fs
