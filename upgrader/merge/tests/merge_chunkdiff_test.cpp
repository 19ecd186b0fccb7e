// The in-process comparison against GNU diff: on the real theme upgrade and on
// random texts it finds edits of the same size as `diff -d` with the same options,
// and its records describe a valid edit (every line outside them is paired with an
// equal line).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>

#include "enginetestutil.h"
#include "upgrader/merge/chunkdiff.h"

namespace kor::upgrader {
namespace {

const std::string kDiff = "/usr/bin/diff";

// The records fit the two texts, in order, and every pair of lines they leave
// aligned is equal under the options. Returns "" or what is wrong.
std::string CheckRecords(const DiffList& list, std::string_view left, std::string_view right, int options) {
    const std::vector<std::string_view> a = ComparisonLines(left), b = ComparisonLines(right);
    ChunkKeys keys(options);
    const auto equal = [&](int i, int j) {
        return keys.OfLine(a[static_cast<size_t>(i)]) == keys.OfLine(b[static_cast<size_t>(j)]);
    };
    int i = 0, j = 0;
    const auto alignedTo = [&](int iEnd, int jEnd) -> std::string {
        if (iEnd - i != jEnd - j || iEnd > static_cast<int>(a.size()) || jEnd > static_cast<int>(b.size()))
            return "records do not fit";
        for (; i < iEnd; ++i, ++j)
            if (!equal(i, j))
                return "unequal lines aligned at " + std::to_string(i) + "/" + std::to_string(j);
        return "";
    };
    for (const DiffRecord& r : list) {
        const int l0 = r.nType == DiffRecord::kAdd ? r.nLeftFirst + 1 : r.nLeftFirst;
        const int l1 = r.nType == DiffRecord::kAdd ? l0 : r.nLeftLast + 1;
        const int r0 = r.nType == DiffRecord::kDelete ? r.nRightFirst + 1 : r.nRightFirst;
        const int r1 = r.nType == DiffRecord::kDelete ? r0 : r.nRightLast + 1;
        if (l0 < i || r0 < j || (l0 == l1 && r0 == r1))
            return "records out of order or empty";
        if (std::string e = alignedTo(l0, r0); !e.empty())
            return e;
        i = l1;
        j = r1;
    }
    return alignedTo(static_cast<int>(a.size()), static_cast<int>(b.size()));
}

// How many comparisons gave the very records of the tool (printed, for the record).
struct Agreement {
    int same = 0, all = 0;
    void Print(const char* what) const {
        std::cout << what << ": the tool's very records in " << same << " of " << all << " comparisons\n";
    }
};

// Compares in-process and with GNU diff; both edits are the same size and the
// in-process records are valid.
void ExpectSameAsGnuDiff(const std::string& left, const std::string& right, int options, const std::string& what,
                         Agreement* agreement = nullptr) {
    SCOPED_TRACE(what + ", options " + std::to_string(options));
    DiffList tool, ours;
    ASSERT_TRUE(RunDiff(tool, left, right, BuildDiffOptions(options), kDiff));
    ASSERT_TRUE(CompareTexts(ours, left, right, options, kDiff));
    EXPECT_EQ(EditDistance(ours), EditDistance(tool));
    EXPECT_EQ(CheckRecords(ours, left, right, options), "");
    if (agreement) {
        agreement->same += ours == tool;
        ++agreement->all;
    }
}

std::string ComparisonText(const std::string& path) {
    CTemplateFile f(kRoleOld);
    EXPECT_TRUE(f.Load(path));
    std::string text;
    f.GetText(text, kTextForDiff);
    return text;
}

TEST(InProcessComparison, EqualLinesFollowTheOptions) {
    struct Row {
        const char* name;
        int options;
        std::string a, b;
        bool equal;
    } rows[] = {
        {"exact", 0, "<p class=\"x\">", "<p class=\"x\">", true},
        {"case counts without -i", 0, "<P>", "<p>", false},
        {"case with -i", 1, "<P Class=A>", "<p class=a>", true},
        {"-i folds ASCII only", 1, "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
        {"blanks count without -w/-b", 0, "a b", "a  b", false},
        {"-w drops every blank", 2, " a\tb ", "ab", true},
        {"-b: runs of blanks are one", 4, "a \t b", "a b", true},
        {"-b: none against some differs", 4, "ab", "a b", false},
        {"-b: blanks at the end count for nothing", 4, "a b  \t", "a b", true},
        {"-b: leading blanks are a blank", 4, "  a", " a", true},
        {"line break inside a chunk is not a blank", 2, "a\nb", "ab", false},
        {"CR LF, CR and LF inside a chunk are one break", 0, "a\r\nb", "a\rb", true},
        {"a backslash n is not a line break", 0, "a\\nb", "a\nb", false},
    };
    for (const Row& r : rows) {
        ChunkKeys keys(r.options);
        EXPECT_EQ(keys.OfChunk(r.a) == keys.OfChunk(r.b), r.equal) << r.name;
        // The same answer as the tool on the chunks' comparison lines.
        std::string ta, tb;
        AppendComparisonText(ta, r.a);
        AppendComparisonText(tb, r.b);
        DiffList tool;
        ASSERT_TRUE(RunDiff(tool, ta + "\r\n", tb + "\r\n", BuildDiffOptions(r.options), kDiff)) << r.name;
        EXPECT_EQ(tool.empty(), r.equal) << r.name << " (GNU diff)";
    }
}

TEST(InProcessComparison, RecordsHaveTheToolsForm) {
    struct Row {
        const char* name;
        std::string left, right;
        DiffList expected;
    } rows[] = {
        {"identical", "a\nb\n", "a\nb\n", {}},
        {"add at the top", "b\n", "a\nb\n", {{DiffRecord::kAdd, -1, -1, 0, 0}}},
        {"delete at the end", "a\nb\n", "a\n", {{DiffRecord::kDelete, 1, 1, 0, 0}}},
        {"change", "a\nx\nc\n", "a\ny\nz\nc\n", {{DiffRecord::kChange, 1, 1, 1, 2}}},
        {"everything from nothing", "", "a\nb\n", {{DiffRecord::kAdd, -1, -1, 0, 1}}},
        // A repeated line: the inserted copy goes as far down as it can.
        {"insertion slides down", "<li>\n</li>\n", "<li>\n</li>\n<li>\n</li>\n", {{DiffRecord::kAdd, 1, 1, 2, 3}}},
    };
    for (const Row& r : rows) {
        DiffList list;
        ASSERT_TRUE(CompareTexts(list, r.left, r.right, 0, kDiff));
        EXPECT_EQ(list, r.expected) << r.name;
        ExpectSameAsGnuDiff(r.left, r.right, 0, r.name);
    }
}

TEST(InProcessComparison, SameEditSizeAsGnuDiffOnTheThemeUpgrade) {
    const char* root = std::getenv("KOR_TEST_SOURCE_DIR");
    const std::string dir = root ? path::Join(root, "../shared/corpus/adminlte") : std::string();
    if (dir.empty() || !fs::IsDirectory(path::Join(dir, "base")))
        GTEST_SKIP() << "corpus not found beside the source tree";
    int pages = 0;
    Agreement agreement;
    for (const auto& entry : std::filesystem::directory_iterator(path::Join(dir, "base"))) {
        const std::string name = entry.path().filename().string();
        const std::string user = ComparisonText(path::Join(dir, "user/" + name));
        const std::string base = ComparisonText(path::Join(dir, "base/" + name));
        const std::string fresh = ComparisonText(path::Join(dir, "new/" + name));
        for (int options : {9, 0, 6}) {
            ExpectSameAsGnuDiff(user, base, options, name + " user/base", &agreement);
            ExpectSameAsGnuDiff(base, fresh, options, name + " base/new", &agreement);
            ExpectSameAsGnuDiff(fresh, user, options, name + " new/user", &agreement);
        }
        ++pages;
    }
    EXPECT_GT(pages, 0);
    agreement.Print("theme upgrade");
}

// Random texts from a small set of lines and their variants in case and blanks,
// so that repeated and nearly equal lines are everywhere.
TEST(InProcessComparison, SameEditSizeAsGnuDiffOnRandomTexts) {
    static const char* kPieces[] = {"<li>", "</li>", "<a href=\"#\">", "</a>", "<div class=\"row\">", "</div>",
                                    "Shop", "  Home ", "home", "HOME", "\tHome", "", "<br/>", "x\\ny"};
    std::mt19937 gen(20261217);
    const auto pick = [&](size_t n) { return static_cast<size_t>(gen() % n); };
    const auto randomText = [&](size_t lines) {
        std::string t;
        for (size_t k = 0; k < lines; ++k)
            t += std::string(kPieces[pick(std::size(kPieces))]) + "\r\n";
        return t;
    };
    // An edited copy: lines deleted, inserted and replaced here and there.
    const auto edit = [&](const std::string& text) {
        std::string out;
        for (std::string_view line : ComparisonLines(text)) {
            const size_t roll = pick(10);
            if (roll == 0)
                continue;
            if (roll == 1)
                out += randomText(1 + pick(3));
            if (roll == 2)
                out += std::string(kPieces[pick(std::size(kPieces))]) + "\r\n";
            else
                out += std::string(line) + "\r\n";
        }
        return out;
    };
    static const int kOptions[] = {0, 1, 2, 4, 9, 7};
    Agreement agreement;
    // Triples as a merge compares them: an original, the user's and the theme's
    // edits of it (now and then one rewritten whole), each pair both ways round.
    for (int t = 0; t < 150; ++t) {
        const std::string base = randomText(pick(60));
        const std::string user = pick(5) == 0 ? randomText(pick(60)) : edit(base);
        const std::string fresh = edit(base);
        const int options = kOptions[pick(std::size(kOptions))];
        const std::string name = "random triple " + std::to_string(t);
        ExpectSameAsGnuDiff(user, base, options, name + " user/base", &agreement);
        ExpectSameAsGnuDiff(base, fresh, options, name + " base/new", &agreement);
        ExpectSameAsGnuDiff(fresh, user, options, name + " new/user", &agreement);
    }
    agreement.Print("random texts");
}

TEST(InProcessComparison, TheToolStaysBehindTheSetting) {
    SetUseDiffTool(true);
    DiffList list;
    const Status viaMissingTool = CompareTexts(list, "a\n", "b\n", 0, "/nonexistent/diff");
    ASSERT_TRUE(CompareTexts(list, "a\n", "b\n", 0, kDiff));
    SetUseDiffTool(false);
    EXPECT_FALSE(viaMissingTool);  // the tool was really asked
    EXPECT_EQ(list, (DiffList{{DiffRecord::kChange, 0, 0, 0, 0}}));
    DiffList inProcess;
    EXPECT_TRUE(CompareTexts(inProcess, "a\n", "b\n", 0, "/nonexistent/diff"));
    EXPECT_EQ(inProcess, list);
}

}  // namespace
}  // namespace kor::upgrader

namespace kor::upgrader {
namespace {

// Texts whose shortest edit costs far more than the comparison's bound: the
// original, and the new theme as a rewrite sharing only the common markup, the
// same lines reversed or shuffled, or random lines from a small set.
struct Pathological {
    const char* name;
    std::string left, right;
};

std::vector<Pathological> PathologicalTexts(size_t lines) {
    static const char* kMarkup[] = {"<div class=\"row\">", "</div>", "<li>", "</li>", "<td>", "</td>", "<p>", "</p>"};
    std::mt19937 gen(31);
    const auto page = [&](const char* tag) {
        std::vector<std::string> l;
        for (size_t k = 0; k < lines; ++k)
            l.push_back(gen() % 2 ? std::string(kMarkup[gen() % std::size(kMarkup)])
                                  : "<a>" + std::string(tag) + std::to_string(gen()) + "</a>");
        return l;
    };
    const auto text = [](const std::vector<std::string>& l) {
        std::string t;
        for (const std::string& s : l)
            t += s + "\r\n";
        return t;
    };
    std::vector<std::string> orig = page("a"), reversed(orig.rbegin(), orig.rend()), shuffled = orig, small, small2;
    std::shuffle(shuffled.begin(), shuffled.end(), gen);
    for (size_t k = 0; k < lines; ++k) {
        small.push_back("<td>" + std::to_string(gen() % 16) + "</td>");
        small2.push_back("<td>" + std::to_string(gen() % 16) + "</td>");
    }
    return {{"unrelated", text(orig), text(page("b"))},
            {"reversed", text(orig), text(reversed)},
            {"shuffled", text(orig), text(shuffled)},
            {"random", text(small), text(small2)}};
}

}  // namespace

// Beyond the cost bound the comparison is near-minimal: still a valid edit (every
// line it leaves aligned is equal), never shorter than GNU diff's minimal one, and
// not much longer.
TEST(InProcessComparison, ExpensiveTextsGiveAValidNearMinimalEdit) {
    for (const Pathological& p : PathologicalTexts(3000)) {
        SCOPED_TRACE(p.name);
        DiffList tool, ours;
        ASSERT_TRUE(RunDiff(tool, p.left, p.right, BuildDiffOptions(0), kDiff));
        ASSERT_TRUE(CompareTexts(ours, p.left, p.right, 0, kDiff));
        EXPECT_EQ(CheckRecords(ours, p.left, p.right, 0), "");
        EXPECT_GE(EditDistance(ours), EditDistance(tool));
        EXPECT_LE(EditDistance(ours), EditDistance(tool) * 5 / 4) << "minimal " << EditDistance(tool);
    }
}

// A long comparison tells the hook of its thread how far it got, and stops when
// the hook says so: no records, and the scratch says it was stopped.
TEST(InProcessComparison, ALongComparisonReportsProgressAndStopsWhenAsked) {
    const Pathological p = PathologicalTexts(20000)[1];
    ChunkKeys keys(0);
    std::vector<uint32_t> a, b;
    for (std::string_view line : ComparisonLines(p.left))
        a.push_back(keys.OfLine(line));
    for (std::string_view line : ComparisonLines(p.right))
        b.push_back(keys.OfLine(line));
    const DiffList unobserved = DiffKeys(a, b, keys.Count());

    std::vector<double> seen;
    DiffScratch scratch;
    {
        const CompareProgressScope scope([&](double fraction) {
            seen.push_back(fraction);
            return true;
        });
        EXPECT_EQ(DiffKeys(a, b, keys.Count(), scratch), unobserved);
    }
    EXPECT_FALSE(scratch.stopped);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 0.0);
    EXPECT_LE(seen.back(), 1.0);

    int calls = 0;
    {
        const CompareProgressScope scope([&](double) { return ++calls > 2; });
        EXPECT_TRUE(DiffKeys(a, b, keys.Count(), scratch).empty());
        EXPECT_TRUE(scratch.stopped);
        DiffList list;
        EXPECT_FALSE(CompareTexts(list, p.left, p.right, 0, kDiff));
    }
    EXPECT_EQ(calls, 2);  // each stopped at its first report
    // Out of the scope nothing observes or stops a comparison.
    EXPECT_EQ(DiffKeys(a, b, keys.Count(), scratch), unobserved);
    EXPECT_FALSE(scratch.stopped);
}

}  // namespace kor::upgrader
