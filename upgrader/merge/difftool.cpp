// The comparison runner: temporary inputs in a private folder, the tool started
// with an argument vector through the process seam, and the output parser.
#include "upgrader/merge/difftool.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <memory>
#include <ostream>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace kor::upgrader {

std::ostream& operator<<(std::ostream& os, const DiffRecord& r) {
    static const char kLetters[] = "?adc";
    const char letter = (r.nType >= 1 && r.nType <= 3) ? kLetters[r.nType] : '?';
    return os << r.nLeftFirst << ',' << r.nLeftLast << letter << r.nRightFirst << ',' << r.nRightLast;
}

void PrintTo(const DiffRecord& r, std::ostream* os) { *os << r; }

std::string BuildDiffOptions(int nOptions) {
    std::string s = "-d";
    if (nOptions & kDiffIgnoreCase)
        s += " -i";
    if (nOptions & kDiffIgnoreAllSpace)
        s += " -w";
    if (nOptions & kDiffIgnoreSpaceChange)
        s += " -b";
    return s;
}

std::string DiffToolPath() { return path::Join(proc::SelfDir(), kDiffToolName); }

std::string DefaultDiffTool() {
    const std::string beside = DiffToolPath();
    if (proc::IsExecutable(beside))
        return beside;
    return "/usr/bin/diff";
}

Status RunProcessCapture(const std::string& program, const std::vector<std::string>& args, std::string& output,
                         int& exitCode) {
    Result<proc::Outcome> run = proc::Run(program, args);
    if (!run)
        return run.error();
    if (run->signal != 0)
        return Status::Fail(str::Format("%s ended by signal %d", program.c_str(), run->signal));
    output += run->output;
    exitCode = run->exitCode;
    return {};
}

bool NextOutputLine(std::string_view text, size_t& pos, std::string_view& line) {
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    if (pos >= text.size()) {
        pos = 0;
        return false;
    }
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r')
        --stop;
    line = text.substr(pos, stop - pos);
    pos = end;
    return true;
}

namespace {

// The C library's decimal conversion (leading blanks, sign, digits; none gives 0),
// minus 1. Nothing when the number is at or beyond the int range: the tool never
// prints such a line for texts this program compares, and the arithmetic on it
// would overflow.
std::optional<int> LineIndex(std::string_view s) {
    const std::string text(s);
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v >= std::numeric_limits<int>::max() || v <= std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(v - 1);
}

bool ParseRange(std::string_view part, int& first, int& last) {
    const size_t comma = part.find(',');
    const std::optional<int> a = LineIndex(part.substr(0, comma));
    const std::optional<int> b = comma == std::string_view::npos ? a : LineIndex(part.substr(comma + 1));
    if (!a || !b)
        return false;
    first = *a;
    last = *b;
    return true;
}

enum class CommandLine { kNone, kRecord, kOutOfRange };

// Reads one output line into `r`: a record, no command line, or a command line
// whose numbers cannot be taken.
CommandLine ReadCommandLine(std::string_view line, DiffRecord& r) {
    const size_t a = line.find('a');
    const size_t c = line.find('c');
    const size_t d = line.find('d');
    const int found = (a != line.npos) + (c != line.npos) + (d != line.npos);
    if (found != 1)
        return CommandLine::kNone;
    size_t at = a;
    r.nType = DiffRecord::kAdd;
    if (d != line.npos) {
        at = d;
        r.nType = DiffRecord::kDelete;
    } else if (c != line.npos) {
        at = c;
        r.nType = DiffRecord::kChange;
    }
    const std::string_view left = line.substr(0, at);
    const std::string_view right = line.substr(at + 1);
    if (left.empty() || right.empty())
        return CommandLine::kNone;
    if (!ParseRange(left, r.nLeftFirst, r.nLeftLast) || !ParseRange(right, r.nRightFirst, r.nRightLast))
        return CommandLine::kOutOfRange;
    return CommandLine::kRecord;
}

// One of the comparison's input files, in a folder only this process uses and that
// goes away with it.
const std::string& DiffInputFolder() {
    static const std::unique_ptr<fs::TempDir> folder = std::make_unique<fs::TempDir>(kDiffFolderPrefix);
    return folder->path();
}

// Writes a comparison input. These are scratch files in the private folder: no
// rename or sync is needed, only the certainty that every byte reached the file.
Status WriteInput(const std::string& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Status::Fail("cannot write the comparison input " + file);
    return {};
}

// Both input files of one comparison; removed when the comparison ends.
struct InputPair {
    std::string left, right;
    ~InputPair() {
        (void)fs::RemoveFile(left);
        (void)fs::RemoveFile(right);
    }
};

bool IsSkippedLine(std::string_view line) {
    return line.empty() || line[0] == '<' || line[0] == '>' || line[0] == '-' ||
           line.find(' ') != std::string_view::npos;
}

}  // namespace

std::optional<DiffRecord> ParseDiffCommand(std::string_view line) {
    DiffRecord r;
    if (ReadCommandLine(line, r) != CommandLine::kRecord)
        return std::nullopt;
    return r;
}

void RemoveStaleComparisonFolders() { (void)fs::TempDir::RemoveStale(kDiffFolderPrefix); }

Status RunDiff(DiffList& list, std::string_view left, std::string_view right, const std::string& options,
               const std::string& tool) {
    if (left == right)
        return {};  // known without a run: no differences
    std::string folder;
    try {
        folder = DiffInputFolder();
    } catch (const std::exception& e) {
        return Status::Fail(std::string("no folder for the comparison: ") + e.what());
    }
    // Comparisons may run side by side: each has its own pair of files.
    static std::atomic<unsigned> sequence{0};
    const std::string n = std::to_string(sequence++);
    InputPair files{path::Join(folder, "KSU_Diff1_" + n + ".txt"), path::Join(folder, "KSU_Diff2_" + n + ".txt")};
    const std::string& file1 = files.left;
    const std::string& file2 = files.right;
    if (Status s = WriteInput(file1, left); !s)
        return s;
    if (Status s = WriteInput(file2, right); !s)
        return s;

    std::vector<std::string> args{"-a"};  // NUL bytes are text: never "Binary files differ"
    for (const std::string& opt : str::Split(options, ' '))
        if (!opt.empty())
            args.push_back(opt);
    args.push_back(file1);
    args.push_back(file2);

    std::string output;
    int exitCode = -1;
    if (Status s = RunProcessCapture(tool, args, output, exitCode); !s)
        return s;
    if (exitCode != 0 && exitCode != 1) {
        std::string firstLine = output.substr(0, output.find('\n'));
        return Status::Fail(str::Format("the comparison tool failed (exit status %d): %s", exitCode,
                                        firstLine.c_str()));
    }

    DiffList found;
    size_t pos = 0;
    std::string_view line;
    while (NextOutputLine(output, pos, line)) {
        if (IsSkippedLine(line))
            continue;
        DiffRecord r;
        const CommandLine kind = ReadCommandLine(line, r);
        if (kind == CommandLine::kOutOfRange)
            return Status::Fail("the comparison tool printed a line number out of range: " + std::string(line));
        if (kind == CommandLine::kRecord)
            found.push_back(r);
    }
    if (exitCode == 1 && found.empty())
        return Status::Fail("the comparison tool reported differences it did not list");
    list.insert(list.end(), found.begin(), found.end());
    return {};
}

}  // namespace kor::upgrader
