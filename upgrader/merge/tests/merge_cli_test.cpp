// korsite-merge as a program: exit statuses, settled files, the chunk listing.
#include <gtest/gtest.h>

#include "enginetestutil.h"
#include "platform/process.h"

namespace kor::upgrader {
namespace {

struct MergeRun {
    int exitCode;
    std::string output;  // standard output and error together
};

// Runs the korsite-merge program from KOR_BIN_DIR, or from the current directory when that is
// unset. If the program cannot be started, the exit code is -100 and the output is the error
// message; no row expects -100, so the exit-code check fails and prints the reason.
MergeRun Merge(const std::vector<std::string>& args) {
    const char* bin = std::getenv("KOR_BIN_DIR");
    Result<proc::Outcome> r = proc::Run(path::Join(bin ? bin : ".", "korsite-merge"), args);
    if (!r)
        return {-100, r.error().message};
    return {r->exitCode, r->output};
}

// The whole table is skipped without KOR_BIN_DIR, since Merge would otherwise look for the program
// in the current directory.
TEST(KorsiteMerge, ExitStatusesAndOutputs) {
    if (!std::getenv("KOR_BIN_DIR"))
        GTEST_SKIP() << "KOR_BIN_DIR not set";
    test::Scratch s;
    const std::string o = s.Write("o.txt", "a\nb\nc\n");
    const std::string u = s.Write("u.txt", "a\nZ\nc\n");
    const std::string n = s.Write("n.txt", "a\nb\nc\nd\n");
    const std::string conflicting = s.Write("n2.txt", "a\nX\nc\n");
    // Two conflicts, and one whose sides share their first line.
    const std::string o5 = s.Write("o5.txt", "a\nb\nc\nd\ne\n");
    // Against o5, both u5 and n5 replace b with P and a second, different line, and both replace e
    // differently. That makes two conflicts and exit status 2, and the first block opens with the
    // shared line P.
    const std::string u5 = s.Write("u5.txt", "a\nP\nZ\nc\nd\nE1\n");
    const std::string n5 = s.Write("n5.txt", "a\nP\nX\nc\nd\nE2\n");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // expected in the combined output
    } rows[] = {
        {"clean merge", {o, u, n}, 0, "a\nZ\nc\nd\n"},
        {"conflict", {o, u, conflicting}, 1, "merged with 1 conflict: Conflicts were detected"},
        {"conflict block", {o, u, conflicting}, 1,
         "a\n<<<<<<< " + u + "\nZ\n||||||| " + o + "\nb\n=======\nX\n>>>>>>> " + conflicting + "\nc\n"},
        {"-L names the files in their order", {"-L", "base", "-L", "mine", "-L", "theirs", o, u, conflicting}, 1,
         "a\n<<<<<<< mine\nZ\n||||||| base\nb\n=======\nX\n>>>>>>> theirs\nc\n"},
        {"the exit status counts the conflicts", {"-L", "o", "-L", "u", "-L", "n", o5, u5, n5}, 2,
         "<<<<<<< u\nP\nZ\n||||||| o\nb\n=======\nP\nX\n>>>>>>> n\nc\nd\n<<<<<<< u\nE1\n"},
        {"zdiff3 takes the lines both sides share out of the block", {"--zdiff3", "-L", "o", "-L", "u", "-L", "n", o5, u5, n5},
         2, "a\nP\n<<<<<<< u\nZ\n||||||| o\nb\n=======\nX\n>>>>>>> n\nc\n"},
        {"states show both sides of a conflict", {"--states", o, u, conflicting}, 1, "0\ta\n1024\tZ\n1024\tX\n0\tc\n"},
        {"original missing: new theme copied", {s.Path("none.txt"), u, n}, 0,
         "settled: The new file has been copied to the site directory."},
        {"user missing: new theme copied", {o, s.Path("none.txt"), n}, 0, "File missing in original site"},
        {"new theme missing", {o, u, s.Path("none.txt")}, 255, "cannot be upgraded"},
        {"states", {"--states", o, u, n}, 0, "0\ta\n2\tZ\n0\tc\n4\td\n"},
        {"options align, a case-only edit stays", {"--options", "1", o, s.Write("u2.txt", "A\nb\nc\n"), n}, 0,
         "A\nb\nc\nd\n"},
        {"usage", {o, u}, 255, "usage:"},
        {"a fourth label", {"-L", "1", "-L", "2", "-L", "3", "-L", "4", o, u, n}, 255, "at most three"},
    };
    // Each row is a separate run. The expected output only has to appear somewhere in the combined
    // output, and a failure prints the row's name and the whole output.
    for (const Row& r : rows) {
        const MergeRun run = Merge(r.args);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.name << "\n" << run.output;
        EXPECT_NE(run.output.find(r.output), std::string::npos) << r.name << "\n" << run.output;
    }
    // -o writes the file and nothing to standard output.
    const MergeRun written = Merge({o, u, n, "-o", s.Path("out.txt")});
    EXPECT_EQ(written.exitCode, 0);
    EXPECT_EQ(s.Read("out.txt"), "a\nZ\nc\nd\n");
}

}  // namespace
}  // namespace kor::upgrader
