// The comparison runner with the real GNU diff, and its output parser.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "enginetestutil.h"
#include "upgrader/merge/difftool.h"

namespace kor::upgrader {
namespace {

const std::string kDiff = "/usr/bin/diff";

// Each row maps a bit set to its options. The output always starts with -d; bit 1 adds -i, 2 adds
// -w and 4 adds -b, in that order. Bit 8 adds nothing, so 9 gives the same options as 1.
TEST(DiffOptions, BitsBecomeOptionsInOrder) {
    const std::pair<int, const char*> rows[] = {
        {0, "-d"}, {9, "-d -i"}, {1, "-d -i"}, {2, "-d -w"}, {4, "-d -b"}, {7, "-d -i -w -b"}, {8, "-d"}};
    for (const auto& [bits, text] : rows)
        EXPECT_EQ(BuildDiffOptions(bits), text) << bits;
}

// A record is the kind (1 for a, 2 for d, 3 for c), then left start and end, then right start and
// end, each one less than diff's line number. A single number fills both start and end, so "7c7"
// gives 6,6,6,6 and "0a1,3" gives -1,-1 on the left.
TEST(ParseDiffCommand, CommandLinesAndOthers) {
    struct Row {
        const char* line;
        std::optional<DiffRecord> expected;
    } rows[] = {
        {"2,3c2,4", DiffRecord{3, 1, 2, 1, 3}},
        {"5a6,8", DiffRecord{1, 4, 4, 5, 7}},
        {"3,4d2", DiffRecord{2, 2, 3, 1, 1}},
        {"0a1,3", DiffRecord{1, -1, -1, 0, 2}},
        {"7c7", DiffRecord{3, 6, 6, 6, 6}},
        {"1ad2", std::nullopt},        // both "a" and "d": a file name, not a command
        {"3c4d", std::nullopt},
        {"c5", std::nullopt},          // empty left part
        {"5c", std::nullopt},          // empty right part
        {"12345", std::nullopt},       // no letter
        {"x,yc2", DiffRecord{3, -1, -1, 1, 1}},  // no digits read as 0, as the C library does
        {"2147483646c1", DiffRecord{3, 2147483645, 2147483645, 0, 0}},  // the largest number taken
        {"1c2147483647", std::nullopt},  // numbers at or beyond the int range are refused
        {"1,2147483648d3", std::nullopt},
        {"99999999999999999999999a1", std::nullopt},
        {"-2147483648a1", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ParseDiffCommand(r.line), r.expected) << r.line;
}

// Lines may end in LF or CR LF, empty lines are skipped, and pos goes back to 0 once the text runs
// out, so the same pos can start a new scan.
TEST(NextOutputLine, AcceptsLfAndCrLfAndSkipsEmptyLines) {
    const std::string text = "1c1\r\n< a\r\n\r\n---\n> b\n\n\n2d1";
    std::vector<std::string> lines;
    size_t pos = 0;
    std::string_view line;
    while (NextOutputLine(text, pos, line))
        lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1c1", "< a", "---", "> b", "2d1"}));
    EXPECT_EQ(pos, 0u);  // reset once exhausted
}

// diff reports "2c2" and "3a4,5" here. These become the change record {3,1,1,1,1} and the append
// record {1,2,2,3,4}.
TEST(RunDiff, FindsTheDifferencesWithGnuDiff) {
    DiffList list;
    ASSERT_TRUE(RunDiff(list, "a\nb\nc\n", "a\nB\nc\nd\ne\n", BuildDiffOptions(0), kDiff));
    EXPECT_EQ(list, (DiffList{{3, 1, 1, 1, 1}, {1, 2, 2, 3, 4}}));
    list.clear();
    // With options 9, -i makes the b/B difference vanish, so no records are produced.
    ASSERT_TRUE(RunDiff(list, "a\nb\nc\n", "a\nB\nc\n", BuildDiffOptions(9), kDiff));  // -i
    EXPECT_TRUE(list.empty());
}

// Identical texts succeed even with a tool path that does not exist, so the tool is never run for
// them.
TEST(RunDiff, IdenticalTextsNeedNoTool) {
    DiffList list;
    EXPECT_TRUE(RunDiff(list, "same\n", "same\n", "-d", "/nonexistent/diff"));
    EXPECT_TRUE(list.empty());
}

TEST(RunDiff, NulBytesAreComparedAsText) {
    DiffList list;
    // The strings are built with an explicit length of 9 so the NUL bytes stay in them. Only the
    // first line differs.
    const std::string left("a\0b\nsame\n", 9), right("a\0c\nsame\n", 9);
    ASSERT_TRUE(RunDiff(list, left, right, "-d", kDiff));
    EXPECT_EQ(list, (DiffList{{3, 0, 0, 0, 0}}));
}

TEST(RunDiff, AFailedComparisonIsNeverNoDifferences) {
    test::Scratch scratch;
    // The script prints a valid "1c1" before a line number that is out of range. The already
    // parsed record must not remain in the list when the run fails.
    const std::string overflowing =
        scratch.Write("overflowing-diff", "#!/bin/sh\necho 1c1\necho '2c99999999999999999999'\nexit 1\n");
    ASSERT_EQ(::chmod(overflowing.c_str(), 0755), 0);
    struct Row {
        const char* name;
        std::string tool;
        std::string options;
    } rows[] = {
        {"tool missing", "/nonexistent/diff", "-d"},
        {"tool refuses its options (status 2)", kDiff, "-d --no-such-option"},
        {"status 1 with nothing listed", "/bin/false", "-d"},
        {"a line number out of range", overflowing, "-d"},
    };
    for (const Row& r : rows) {
        DiffList list;
        EXPECT_FALSE(RunDiff(list, "a\n", "b\n", r.options, r.tool)) << r.name;
        EXPECT_TRUE(list.empty()) << r.name;
    }
}

// The test works inside the scratch folder, so any KSU_Diff input file left in the current folder
// would show up there.
TEST(RunDiff, LeavesNoInputFilesInTheCurrentFolder) {
    test::Scratch scratch;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(scratch.Path("").c_str()), 0);
    DiffList list;
    const bool ok = static_cast<bool>(RunDiff(list, "a\n", "b\n", "-d", kDiff));
    // The files are checked before the working folder is restored. Only after that do any failures
    // get reported.
    const bool left1 = scratch.Exists("KSU_Diff1.txt"), left2 = scratch.Exists("KSU_Diff2.txt");
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(left1);
    EXPECT_FALSE(left2);
}

}  // namespace
}  // namespace kor::upgrader
