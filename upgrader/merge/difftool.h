// Running the comparison tool (GNU diff) over two texts and reading its normal-format
// output into difference records whose line numbers are chunk indices.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kor::upgrader {

// One command line of the tool's output ("2,3c2,4"), zero-based.
struct DiffRecord {
    enum Type { kAdd = 1, kDelete = 2, kChange = 3 };
    int nType = 0;
    int nLeftFirst = 0;   // for an add: the left line after which lines are inserted (-1: before the first)
    int nLeftLast = 0;
    int nRightFirst = 0;  // for a delete: the right line after which the left lines were
    int nRightLast = 0;
    bool operator==(const DiffRecord&) const = default;
};
std::ostream& operator<<(std::ostream& os, const DiffRecord& r);
void PrintTo(const DiffRecord& r, std::ostream* os);

using DiffList = std::vector<DiffRecord>;

// Comparison option bits, kept per upgrade item.
enum DiffOptionBits {
    kDiffIgnoreCase = 1,
    kDiffIgnoreAllSpace = 2,
    kDiffIgnoreSpaceChange = 4,
    kDiffIgnoreBlankLines = 8,  // stored and shown only
};
inline constexpr int kDefaultDiffOptions = 9;

// "-d", then " -i", " -w", " -b" for bits 1, 2 and 4, in that order.
std::string BuildDiffOptions(int nOptions);

// The name of the comparison tool (GNU diff) in the program's folder.
inline constexpr const char* kDiffToolName = "diff";

// Where the comparison tool lies: beside the running program.
std::string DiffToolPath();

// The comparison tool used when none is set: "diff" beside the running program,
// else /usr/bin/diff.
std::string DefaultDiffTool();

// Runs `program` with `args` (an argument vector, no shell) and appends everything
// it prints (standard output and error, as bytes) to `output`. Fails when the
// program cannot be started or was killed by a signal; otherwise `exitCode` is its
// exit status.
Status RunProcessCapture(const std::string& program, const std::vector<std::string>& args,
                         std::string& output, int& exitCode);

// The next non-empty line of `text` from `pos` (which it advances); lines end with
// LF or CR LF, and runs of line breaks are skipped. False, with `pos` reset to 0,
// when the text is exhausted.
bool NextOutputLine(std::string_view text, size_t& pos, std::string_view& line);

// The record of one command line, or nothing for any other line and for a command
// line with a number at or beyond the int range (RunDiff fails on such a line).
std::optional<DiffRecord> ParseDiffCommand(std::string_view line);

// The comparison's input files live in a private folder "korsite-diff-PID-XXXXXX"
// in the temporary folder, removed when the process ends normally.
inline constexpr const char* kDiffFolderPrefix = "korsite-diff";
// Removes the comparison folders that killed runs of this user left behind.
void RemoveStaleComparisonFolders();

// Compares two texts line by line with the tool at `tool` and the option string
// `options` (as BuildDiffOptions makes it), appending the differences to `list`.
// Texts that are byte for byte equal need no tool run. The texts are written to two
// files in a private folder of the process (removed again afterwards); content is
// compared as text even when it holds NUL bytes. Safe to call from several threads. Fails, appending nothing, when a file cannot be written, the
// tool cannot be started, it exits with a status other than 0 (same) or 1
// (different), or its output holds a line number out of range: a failed comparison
// is never "no differences".
Status RunDiff(DiffList& list, std::string_view left, std::string_view right, const std::string& options,
               const std::string& tool);

}  // namespace kor::upgrader
