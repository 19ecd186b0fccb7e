// korsite-merge: runs one upgrade item on three files, without the host's database,
// and prints the upgraded text (or its chunks with their states). See kUsage.
//
// Conflicts are written as `git merge-file --diff3` writes them, labelled with the
// file names given (or -L): <<<<<<< USER, the user's lines, ||||||| ORIGINAL, the
// original lines, =======, the new theme's lines, >>>>>>> NEW. As with git merge-file,
// the exit status is the number of conflicts (at most 127); a failure is 255.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/largeblocks.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/uiport.h"
#include "upgrader/merge/conflictmarkers.h"
#include "upgrader/merge/templateupgrade.h"

using namespace kor::upgrader;

namespace {

// A count of conflicts goes out as the exit status, capped at kExitMostConflicts. 255 marks any
// failure or usage error.
constexpr int kExitClean = 0, kExitMostConflicts = 127, kExitFailed = 255;

#ifndef KOR_VERSION
// This is the text --version prints when the build gives no version.
#define KOR_VERSION "unknown"
#endif
// The site upgrader's folder relative to this program's, where the installed diff is.
#ifndef KOR_UPGRADER_RELDIR
#define KOR_UPGRADER_RELDIR "../libexec/storlane"
#endif

// --help prints this text whole. Usage repeats only its two synopsis lines.
constexpr const char* kUsage =
    "usage: korsite-merge [--options N] [--states] [--diff3 | --zdiff3] [-L LABEL]... ORIGINAL USER NEW\n"
    "                     [-o OUT]\n"
    "       korsite-merge --help | --version\n"
    "Merges one file three ways as the site upgrader does: ORIGINAL is the file as the old theme\n"
    "shipped it, USER the user's edited copy, NEW the file as the new theme ships it. A file the\n"
    "user never changed becomes NEW; one the theme did not change stays USER; otherwise the\n"
    "user's changes are merged into NEW. .htm and .html files are compared tag by tag and text\n"
    "run by text run, any other file line by line; a line's indentation alone never makes it\n"
    "another line. The result goes to standard output (or OUT, written whole or not at all); how\n"
    "the file was settled is said on standard error. Where the user's and the theme's changes\n"
    "meet, or where the merge cannot be sure of a change's place, the result holds a conflict\n"
    "block with both sides, as git merge-file --diff3 writes it:\n"
    "  <<<<<<< USER / the user's lines / ||||||| ORIGINAL / the original lines / =======\n"
    "  / the new theme's lines / >>>>>>> NEW\n"
    "  --options N  comparison options, the sum of: 1 ignore case, 2 ignore all white space,\n"
    "               4 ignore changes in the amount of white space, 8 ignore blank lines (kept\n"
    "               with the item, not passed to the comparison); 0 to 15, default 9\n"
    "  --states     print the merged chunks instead, one a line: the state (0 unchanged,\n"
    "               2 changed by the user, 4 from the new theme, 256 deleted, 512 added by the\n"
    "               user, 1024 conflict: the user's side, then the theme's), a tab, and the text\n"
    "               with CR, LF, tab and backslash as \\r \\n \\t \\\\\n"
    "  --diff3      conflict blocks with the original's lines (the default)\n"
    "  --zdiff3     the same, with the lines that open or close both sides alike left out of\n"
    "               the block\n"
    "  -L LABEL     the name a conflict block gives a file instead of its path; up to three,\n"
    "               in the order of the files: ORIGINAL, USER, NEW\n"
    "  -o OUT       write the result to OUT\n"
    "The versions are compared in-process, with the same results as GNU diff -d. With\n"
    "KOR_UPGRADER_DIFF_TOOL=1 in the environment GNU diff itself compares them: the one beside\n"
    "korsite-merge or the site upgrader, else /usr/bin/diff.\n"
    "Exit status: 0 settled or merged without conflict; 1 to 127 merged with that many conflict\n"
    "blocks (127: 127 or more; review the result); 255 failure (a file cannot be read, the\n"
    "comparison failed, OUT cannot be written) or usage error.\n";

// This holds the parsed command line; each field keeps its default unless its option is given.
struct Args {
    int options = kDefaultDiffOptions;
    bool states = false;
    ConflictStyle style = ConflictStyle::kDiff3;
    std::vector<std::string> labels;  // -L, in the order ORIGINAL, USER, NEW
    bool help = false, version = false;  // answered before anything else
    // fresh is the NEW file, the third path given.
    std::string original, user, fresh, out;
};

// Prints the reason and the short synopsis to standard error. It returns the failure status, so
// main can return its value directly.
int Usage(const std::string& why) {
    std::cerr << "korsite-merge: " << why << "\n"
              << "usage: korsite-merge [--options N] [--states] [--diff3 | --zdiff3] [-L LABEL]... ORIGINAL USER NEW\n"
              << "                     [-o OUT]\n"
              << "Try 'korsite-merge --help' for more information.\n";
    return kExitFailed;
}

// The diff beside this program, else the installed upgrader's, else the system's.
std::string DiffTool() {
    // The program's own folder is tried first, then the upgrader folder relative to it. The first
    // executable named "diff" wins.
    const std::string self = kor::proc::SelfDir();
    for (const std::string& dir : {self, kor::path::Join(self, KOR_UPGRADER_RELDIR)}) {
        const std::string candidate = kor::path::Join(dir, "diff");
        if (kor::proc::IsExecutable(candidate)) return candidate;
    }
    return DefaultDiffTool();
}

// Reads the options and exactly three file paths, which may be mixed in any order. On any error it
// returns false with why set.
bool ParseArgs(int argc, char** argv, Args& a, std::string& why) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help or version ends parsing at once, so later arguments, even bad ones, are never
        // looked at: "--version x y" just prints the version.
        if (arg == "-h" || arg == "--help" || arg == "--version") {
            a.help = arg != "--version";
            a.version = !a.help;
            return true;
        } else if (arg == "--states") {
            a.states = true;
        } else if (arg == "--diff3" || arg == "--zdiff3") {
            // When both --diff3 and --zdiff3 are given, the last one wins.
            a.style = arg == "--diff3" ? ConflictStyle::kDiff3 : ConflictStyle::kZdiff3;
        } else if (arg == "--options" || arg == "-o" || arg == "-L") {
            if (i + 1 >= argc) {
                why = arg + " needs a value";
                return false;
            }
            // The value is always the next argument, so "-o -L" takes "-L" as the output path.
            const std::string value = argv[++i];
            if (arg == "-o") {
                a.out = value;
                continue;
            }
            if (arg == "-L") {
                // A fourth -L fails. With fewer than three, the remaining files keep their paths
                // as names.
                if (a.labels.size() == 3) {
                    why = "-L names at most three files";
                    return false;
                }
                a.labels.push_back(value);
                continue;
            }
            char* end = nullptr;
            // The whole value must be a decimal in 0..15. "9" passes; "9x" leaves end at 'x' and
            // fails; "" fails on the first test.
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || n < 0 || n > 15) {
                why = "--options takes a number from 0 to 15, not '" + value + "'";
                return false;
            }
            a.options = static_cast<int>(n);
        } else if (arg.size() > 1 && arg[0] == '-') {
            why = "unknown option '" + arg + "'";
            return false;
        } else {
            files.push_back(arg);
        }
    }
    // The count is checked only after the loop, so options may come before or after the files.
    if (files.size() != 3) {
        why = "expected three files: ORIGINAL USER NEW (got " + std::to_string(files.size()) + ")";
        return false;
    }
    a.original = files[0];
    a.user = files[1];
    a.fresh = files[2];
    return true;
}

// Writes one line per merged chunk: the state number, a tab, and the escaped text, as --states
// describes.
std::string StatesText(const CTemplateFile& f) {
    std::string out;
    for (const auto& c : f.m_chunks)
        out += std::to_string(c->m_nState) + "\t" + kor::ui::LogEscape(c->m_strText) + "\n";
    return out;
}

bool Emit(const std::string& text, const std::string& out) {
    // Without -o the text goes to standard output. A failed flush makes the whole write count as
    // failed.
    if (out.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    // With -o the text goes through WriteFileAtomic, matching the usage text's promise that OUT is
    // written whole or not at all.
    if (kor::Status s = kor::fs::WriteFileAtomic(out, text); !s) {
        std::cerr << "korsite-merge: cannot write " << out << ": " << s.error().message << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kor::KeepLargeBlocksApart();
    Args a;
    std::string why;
    if (!ParseArgs(argc, argv, a, why))
        return Usage(why);
    // Help and version go to standard output and exit 0 before any file is opened.
    if (a.help || a.version) {
        std::cout << (a.help ? kUsage : "korsite-merge (Storlane add-ons) " KOR_VERSION "\n");
        return kExitClean;
    }

    // The item settles by copying into the upgraded path: a private folder, under
    // the user file's name so that its format (markup or plain) is the same.
    std::unique_ptr<kor::fs::TempDir> work;
    // A failure to create the work folder arrives as an exception and becomes the failure status.
    try {
        work = std::make_unique<kor::fs::TempDir>("korsite-merge");
    } catch (const std::exception& e) {
        std::cerr << "korsite-merge: " << e.what() << "\n";
        return kExitFailed;
    }
    const std::string upgraded = kor::path::Join(work->path(), kor::path::FileName(a.user));

    // The status callback ignores both its arguments and always answers true.
    CTemplateUpgrade::SetStatusWriter([](long, long) { return true; });  // no database here
    CTemplateUpgrade::SetDiffToolPath(DiffTool());
    g_nUserChoice = kChoiceReview;  // the question is answered Yes
    CTemplateUpgrade item;
    item.m_nDiffOptions = a.options;
    item.m_bKeepProposal = false;  // no review here
    // Init runs the whole upgrade item. When it fails, LastError gives the reason printed below.
    const bool ok = item.Init(-1, a.user, a.original, upgraded, a.fresh);
    if (!ok) {
        std::cerr << "korsite-merge: the file cannot be upgraded: " << item.LastError() << "\n";
        return kExitFailed;
    }
    // The log's last line serves both the conflict test and the closing message. It is empty when
    // nothing was logged.
    const std::string lastLine = item.m_log.empty() ? std::string() : item.m_log.back();
    // Only an item awaiting approval was merged. Any other status means the file was settled, and
    // its result sits at the upgraded path.
    const bool merged = item.m_nStatus == kStatusAwaitingApproval;
    // A conflict is recognised only when the last log line equals kMsgConflicts exactly.
    const bool conflict = merged && lastLine == kMsgConflicts;

    // The names on the marker lines: -L in the order of the files, else the paths.
    std::string names[3] = {a.original, a.user, a.fresh};
    // -L labels replace the paths in file order. With two labels, NEW keeps its path.
    for (size_t k = 0; k < a.labels.size(); ++k)
        names[k] = a.labels[k];
    MarkedMerge marked;
    // MarkMergeText receives the names as USER, ORIGINAL, NEW, the order in which the marker lines
    // show them.
    if (conflict)
        marked = MarkMergeText(item, {names[1], names[0], names[2]}, a.style);
    // A conflict the check found without a block of its own still counts as one.
    const int conflicts = conflict ? std::max(marked.blocks, 1) : 0;

    // --states wins over everything else. Otherwise the output is the marked conflict text, then
    // the merged file's text, and lastly the settled file's bytes read back.
    std::string text;
    if (a.states)
        text = StatesText(*item.m_pUpgradedFile);
    else if (conflict)
        text = std::move(marked.text);
    else if (merged)
        item.m_pUpgradedFile->GetText(text, kTextForSite);
    else if (kor::Result<std::string> bytes = kor::fs::ReadFile(upgraded); bytes)
        text = *bytes;
    else {
        std::cerr << "korsite-merge: cannot read the settled file: " << bytes.error().message << "\n";
        return kExitFailed;
    }
    // The summary goes to standard error only after the output is written. A write failure exits
    // 255 with no summary.
    if (!Emit(text, a.out))
        return kExitFailed;
    if (!merged)
        std::cerr << "korsite-merge: settled: " << lastLine << "\n";
    else if (conflicts == 0)
        std::cerr << "korsite-merge: merged without conflict\n";
    else
        std::cerr << "korsite-merge: merged with " << conflicts << (conflicts == 1 ? " conflict" : " conflicts")
                  << ": " << lastLine << "\n";
    // For example, 3 conflicts give exit 3, 200 give 127, and both a clean merge and a settled
    // file give 0.
    return std::min(conflicts, kExitMostConflicts);
}
