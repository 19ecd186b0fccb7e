// The upgrade item: the decision table over real files and GNU diff, the merge's
// chunk states, accepting a merge, and the item's archive form.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "enginetestutil.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {
namespace {

using test::Scratch;
using test::StatusRecorder;

// Sentinel text that Run and the copy-failure test read as "leave this source unwritten". It
// starts with a control byte, so no row's real content equals it.
constexpr const char* kMissing = "\x01missing";

// Each test starts with no answer recorded in the global choice, the system diff at a fixed path,
// and an empty answer script whose questions go to ui.log. TearDown clears the KOR_UI_ANSWERS
// environment variable after each test.
class UpgradeItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // g_nUserChoice is global and outlives an item: AnswerNoSettlesLaterFilesWithoutAsking
        // shows a second item reusing the first answer. So every test must start from
        // kChoiceNotAsked.
        g_nUserChoice = kChoiceNotAsked;
        // The tool path is static state that AFailedComparisonSettlesNothing points at a missing
        // program, so each test sets it back here.
        CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
        test::ScriptAnswers("", s.Path("ui.log"));
    }
    void TearDown() override { unsetenv("KOR_UI_ANSWERS"); }

    // Writes the sources (kMissing: not written) and runs Init with upgraded = site.html.
    bool Run(CTemplateUpgrade& item, const std::string& orig, const std::string& user, const std::string& fresh,
             const std::string& ext = ".html") {
        // For kMissing, put returns the path without creating the file, so Init sees an absent
        // source. Otherwise it returns the path that Write produced.
        const auto put = [&](const std::string& name, const std::string& text) {
            return text == kMissing ? s.Path(name + ext) : s.Write(name + ext, text);
        };
        const std::string o = put("orig", orig), u = put("user", user), n = put("new", fresh);
        // Init takes the user file before the original and the upgraded path before the new theme,
        // an order unlike Run's parameters. ID 42 is the id the status checks expect in
        // rec.writes.
        return item.Init(42, u, o, s.Path("site" + ext), n);
    }
    std::string UiLog() { return s.Read("ui.log"); }

    // Per-test scratch folder, which holds every source, the site file and ui.log.
    Scratch s;
    // Collects the (id, status) pairs written for items; tests clear it before each Init or
    // Upgrade they check.
    StatusRecorder rec;
};

// A, B and C use CRLF line ends and differ only in their middle line, so any two form a one-line
// edit.
const std::string A = "<p>\r\none\r\n</p>\r\n";
const std::string B = "<p>\r\ntwo\r\n</p>\r\n";
const std::string C = "<p>\r\nthree\r\n</p>\r\n";

// Each row runs Init once on fresh files. A successful row checks the status, the last log
// message, the single status write, the site file and whether the question was asked. A failing
// row checks that nothing was written and that an error was given.
TEST_F(UpgradeItemTest, DecisionTable) {
    struct Row {
        const char* name;
        std::string orig, user, fresh;
        // The raw value placed in the global before Init; rows that must not ask set it so the
        // question is already settled.
        int choice;            // g_nUserChoice before Init
        const char* answers;   // scripted answers to the question
        bool ok;
        // Unused when ok is false; those rows expect no status write at all.
        int status;
        const char* lastLog;
        std::optional<std::string> site;  // nullopt: site file must not exist
        bool asked;
    } rows[] = {
        {"all three identical", A, A, A, -1, "", true, 2, kMsgSameFile, A, false},
        {"user never edited, theme changed", A, A, B, -1, "", true, 1, kMsgNoUserChanges, B, false},
        {"new theme equals the user file", A, B, B, -1, "", true, 1, kMsgNewEqualsSite, B, false},
        {"theme did not change", A, B, A, -1, "", true, 1, kMsgThemeUnchanged, B, false},
        {"original theme missing", kMissing, B, C, -1, "", true, 3, kMsgNewFileCopied, C, false},
        {"user file missing", A, kMissing, C, -1, "", true, 1, kMsgMissingInSite, C, false},
        {"all differ, No given before", A, B, C, 7, "", true, 1, kMsgCopiedOnRequest, C, false},
        {"all differ, answer No", A, B, C, -1, "no", true, 1, kMsgCopiedOnRequest, C, true},
        {"all differ, answer Yes", A, B, C, -1, "yes", true, 0, kMsgConflicts, std::nullopt, true},
        {"all differ, Yes given before", A, B, C, 6, "", true, 0, kMsgConflicts, std::nullopt, false},
        {"all differ, answer Cancel", A, B, C, -1, "cancel", false, -1, nullptr, std::nullopt, true},
        {"new theme missing, others present", A, B, kMissing, 6, "", false, -1, nullptr, std::nullopt, false},
        {"new theme missing, user unchanged", A, A, kMissing, 6, "", false, -1, nullptr, std::nullopt, false},
        {"new and original missing", kMissing, B, kMissing, 6, "", false, -1, nullptr, std::nullopt, false},
        {"only line ends differ is no change", A, "<p>\none\n</p>\n", B, -1, "", true, 1, kMsgNoUserChanges, B,
         false},
        {"content after a NUL byte counts", std::string("<p>\0a</p>\r\n", 11), std::string("<p>\0b</p>\r\n", 11),
         std::string("<p>\0a</p>\r\n", 11), -1, "", true, 1, kMsgThemeUnchanged, std::string("<p>\0b</p>\r\n", 11),
         false},
    };
    // Every row removes all five files first, so nothing left by one row reaches the next. In the
    // first row the files do not exist yet, so the assertion relies on RemoveFile succeeding for
    // an absent file.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (const char* name : {"orig.html", "user.html", "new.html", "site.html", "ui.log"})
            ASSERT_TRUE(fs::RemoveFile(s.Path(name)));
        // Scripted afresh per row, so each row's ui.log holds only its own question, if any.
        test::ScriptAnswers(r.answers, s.Path("ui.log"));
        rec.writes.clear();
        g_nUserChoice = r.choice;
        CTemplateUpgrade item;
        // On failure, LastError is printed so the row's mismatch names its cause.
        EXPECT_EQ(Run(item, r.orig, r.user, r.fresh), r.ok) << item.LastError();
        if (r.ok) {
            EXPECT_EQ(item.m_nStatus, r.status);
            ASSERT_FALSE(item.m_log.empty());
            EXPECT_EQ(item.m_log.back(), r.lastLog);
            // A successful Init writes exactly one status: the item's id with the row's status.
            // For example, "all differ, answer Yes" writes {42, 0}.
            EXPECT_EQ(rec.writes, (std::vector<std::pair<long, long>>{{42, r.status}}));
            // rfind with position 0 only matches at the start, making this a prefix check on the
            // first log entry.
            EXPECT_EQ(item.m_log.front().rfind("Time generated: ", 0), 0u);
        } else {
            EXPECT_TRUE(rec.writes.empty());
            EXPECT_FALSE(item.LastError().empty());
        }
        // Rows ending in a conflict or a failure expect no site file. The conflict rows leave the
        // merge as a proposal only, until Upgrade writes it.
        if (r.site)
            EXPECT_EQ(s.Read("site.html"), *r.site);
        else
            EXPECT_FALSE(s.Exists("site.html"));
        // The question counts as asked only when its wording reaches the UI log.
        EXPECT_EQ(UiLog().find("manually amended") != std::string::npos, r.asked) << UiLog();
        // m_strName holds the upgraded file's name without its folder.
        EXPECT_EQ(item.m_strName, "site.html");
    }
}

// Answering No once sets the global to kChoiceUseNew. A later item with a different user edit is
// then copied on request without a second question.
TEST_F(UpgradeItemTest, AnswerNoSettlesLaterFilesWithoutAsking) {
    test::ScriptAnswers("no", s.Path("ui.log"));
    CTemplateUpgrade first, second;
    ASSERT_TRUE(Run(first, A, B, C));
    EXPECT_EQ(g_nUserChoice, kChoiceUseNew);
    ASSERT_TRUE(Run(second, A, "<p>\r\nmine\r\n</p>\r\n", C));
    EXPECT_EQ(second.m_log.back(), kMsgCopiedOnRequest);
    const std::string log = UiLog();
    // find equals rfind when the wording occurs once: the first Run must have asked, and the
    // second did not.
    EXPECT_EQ(log.find("manually amended"), log.rfind("manually amended"));  // asked once
}

// Every cause of a lost or damaged edit, each with the smallest triple that showed
// it: the merge keeps the edit, or says conflict and holds both sides.
TEST_F(UpgradeItemTest, EditsAreNeverLostSilently) {
    // Three identical lines, so an edit to the middle one can only stay in place if the alignment
    // keeps the lines apart.
    const std::string links = "<a href=\"#\">Link</a>\n<a href=\"#\">Link</a>\n<a href=\"#\">Link</a>\n";
    const std::string paras = "<p>1</p>\n<p>2</p>\n<p>3</p>\n<p>4</p>\n";
    const std::string hello = "<p>Hello</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n";
    struct Row {
        const char* name;
        // Diff option bits set on the item before Init. The same case-only kind of edit conflicts
        // under 1 in one row and merges under 9 in others.
        int options;
        std::string orig, user, fresh;
        const char* lastLog;
        // For conflict rows, both sides appear with the user's line first, as in "a case-only edit
        // of what the theme changed": HELLO, then Hello there.
        std::string site;  // the proposed merge as Upgrade writes it, or the settled file
    } rows[] = {
        {"deletion against an attribute change", 9, "<ul>\n<li class=\"active\">Shop</li>\n<li>Cart</li>\n</ul>\n",
         "<ul>\n<li>Cart</li>\n</ul>\n", "<ul>\n<li class=\"nav-item active\">Shop</li>\n<li>Cart</li>\n</ul>\n",
         kMsgConflicts, "<ul>\n<li class=\"nav-item active\">Shop</li>\n<li>Cart</li>\n</ul>\n"},
        {"a file emptied by the user", 9, "<p>a</p>\n<p>b</p>\n", "", "<p>a</p>\n<p>B</p>\n", kMsgConflicts,
         "<p>a</p>\n<p>B</p>\n"},
        {"a deleted block the theme inserted into", 9, "<div>\n<p>one</p>\n<p>two</p>\n</div>\n<p>end</p>\n",
         "<p>end</p>\n", "<div>\n<p>one</p>\n<p>new</p>\n<p>two</p>\n</div>\n<p>end</p>\n", kMsgConflicts,
         "<div>\n<p>one</p>\n<p>new</p>\n<p>two</p>\n</div>\n<p>end</p>\n"},
        {"both delete a line, the theme inserts elsewhere", 9, paras, "<p>1</p>\n<p>3</p>\n<p>4</p>\n",
         "<p>1</p>\n<p>3</p>\n<p>4</p>\n<p>5</p>\n", kMsgMerged, "<p>1</p>\n<p>3</p>\n<p>4</p>\n<p>5</p>\n"},
        // The comparison aligns the move as three changed numbers, one of them in
        // the paragraph the theme deleted: not decidable, so a conflict that keeps all.
        {"a moved line deleted by the theme", 9, paras, "<p>1</p>\n<p>3</p>\n<p>4</p>\n<p>2</p>\n",
         "<p>1</p>\n<p>3</p>\n<p>4</p>\n", kMsgConflicts, "<p>1</p>\n<p>3</p>\n<p>4</p>\n<p>2</p>\n"},
        {"a case-only edit far from a theme change", 9, hello, "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p>Hello</p>\n<p>x</p>\n<p>y</p>\n<p>Earth</p>\n", kMsgMerged,
         "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>Earth</p>\n"},
        {"a case-only edit next to a theme change", 9, hello, "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p class=\"a\">Hello</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n", kMsgMerged,
         "<p class=\"a\">HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n"},
        {"a case-only edit of what the theme changed", 9, hello, "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p>Hello there</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n", kMsgConflicts,
         "<p>HELLO</p>\n<p>Hello there</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n"},
        {"a case-only theme change", 9, hello, "<p>Hi</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p>Hello</p>\n<p>x</p>\n<p>y</p>\n<p>WORLD</p>\n", kMsgMerged,
         "<p>Hi</p>\n<p>x</p>\n<p>y</p>\n<p>WORLD</p>\n"},
        {"a case-only edit is a modified file", 1, hello, "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p>Hello</p>\n<p>x</p>\n<p>y</p>\n<p>Earth</p>\n", kMsgMerged,
         "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>Earth</p>\n"},
        {"a case-only theme change is a changed theme", 1, hello, "<p>Hi</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n",
         "<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n", kMsgConflicts,
         "<p>Hi</p>\n<p>HELLO</p>\n<p>x</p>\n<p>y</p>\n<p>World</p>\n"},
        {"a blanks-only edit is a modified file", 2 | 4, "<p>a b</p>\n<p>c</p>\n", "<p>a  b</p>\n<p>c</p>\n",
         "<p>a b</p>\n<p>C!</p>\n", kMsgMerged, "<p>a  b</p>\n<p>C!</p>\n"},
        {"an insertion inside one of several identical links", 9, links,
         "<a href=\"#\">Link</a>\n<a href=\"#\">Link<b>new</b></a>\n<a href=\"#\">Link</a>\n",
         "<a href=\"/home\">Link</a>\n<a href=\"#\">Link</a>\n<a href=\"#\">Link</a>\n", kMsgMerged,
         "<a href=\"/home\">Link</a>\n<a href=\"#\">Link<b>new</b></a>\n<a href=\"#\">Link</a>\n"},
        {"closing tags kept by all versions stay", 9, "<li><a>A</a></li>\n<li><a>B</a></li>\n",
         "<li><a>A</a></li>\n<li><a>B2</a></li>\n", "<li><a>A</a></li>\n<li><a>B</a></li>\n<li><a>C</a></li>\n",
         kMsgMerged, "<li><a>A</a></li>\n<li><a>B2</a></li>\n<li><a>C</a></li>\n"},
        {"a deleted line takes its line end and indentation along", 9, "<ul>\n  <li>a</li>\n  <li>b</li>\n</ul>\n",
         "<ul>\n  <li>b</li>\n</ul>\n", "<ul class=\"n\">\n  <li>a</li>\n  <li>b</li>\n</ul>\n", kMsgMerged,
         "<ul class=\"n\">\n  <li>b</li>\n</ul>\n"},
        {"the merge takes the user file's line ends", 9, "<p>a</p>\n<p>b</p>\n", "<p>A!</p>\r\n<p>b</p>\r\n",
         "<p>a</p>\n<p>b</p>\n<a\nhref=\"c\">c</a>\n", kMsgMerged,
         "<p>A!</p>\r\n<p>b</p>\r\n<a\r\nhref=\"c\">c</a>\r\n"},
        {"a mixed user file keeps its own line ends", 9, "<p>a</p>\n<p>b</p>\n<p>c</p>\n",
         "<p>A!</p>\r\n<p>b</p>\n<p>c</p>\r\n", "<p>a</p>\n<p>b</p>\n<p>c</p>\n<p>d</p>\n", kMsgMerged,
         "<p>A!</p>\r\n<p>b</p>\n<p>c</p>\r\n<p>d</p>\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Set beforehand so triples where all three differ go straight to the merge without a
        // question.
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade item;
        item.m_nDiffOptions = r.options;
        // The fixture's files are not cleared between these rows; each Init rewrites the three
        // sources, and settled rows rewrite site.html.
        ASSERT_TRUE(Run(item, r.orig, r.user, r.fresh)) << item.LastError();
        EXPECT_EQ(item.m_log.back(), r.lastLog) << test::Describe(item.m_pUpgradedFile->m_chunks);
        std::string text = s.Read("site.html");
        // An item awaiting approval leaves site.html untouched, so the proposed text comes from
        // GetText and replaces whatever the read returned.
        if (item.m_nStatus == kStatusAwaitingApproval)
            item.m_pUpgradedFile->GetText(text, kTextForSite);
        EXPECT_EQ(text, r.site) << test::Describe(item.m_pUpgradedFile->m_chunks);
        // The chunk states and the log must agree: a conflict chunk exists if and only if the item
        // reports conflicts.
        const bool conflictChunks = std::any_of(item.m_pUpgradedFile->m_chunks.begin(),
                                                item.m_pUpgradedFile->m_chunks.end(),
                                                [](const auto& c) { return c->m_nState == kStateConflict; });
        EXPECT_EQ(conflictChunks, r.lastLog == kMsgConflicts);
    }
}

// One item gets Init three times; each call must settle from its own files. With case ignored, the
// user's upper-case tags are still an edit, so the stored choice copies the theme rather than
// reporting no user changes.
TEST_F(UpgradeItemTest, OptionsNeverMakeAnEditedFileUnmodified) {
    CTemplateUpgrade item;
    item.m_nDiffOptions = kDiffIgnoreCase;
    g_nUserChoice = kChoiceUseNew;
    ASSERT_TRUE(Run(item, A, "<P>\r\none\r\n</P>\r\n", B));
    EXPECT_EQ(item.m_log.back(), kMsgCopiedOnRequest);  // asked about, not settled as unmodified
    ASSERT_TRUE(Run(item, A, "<P>\r\none\r\n</P>\r\n", "<p>\r\nONE\r\n</p>\r\n"));
    EXPECT_EQ(item.m_log.back(), kMsgCopiedOnRequest);  // nor the theme's case change as no change
    // A user file that differs from A only by LF line ends counts as unedited, so the theme is
    // copied as kMsgNoUserChanges.
    ASSERT_TRUE(Run(item, A, "<p>\none\n</p>\n", B));
    EXPECT_EQ(item.m_log.back(), kMsgNoUserChanges);  // line ends alone change nothing
}

TEST_F(UpgradeItemTest, AFailedComparisonSettlesNothing) {
    // The comparison is forced through an external program that does not exist, so comparing the
    // files cannot succeed.
    CTemplateUpgrade::SetDiffToolPath(s.Path("no-such-diff"));
    SetUseDiffTool(true);
    CTemplateUpgrade item;
    s.Write("site.html", "previous");
    const bool ok = Run(item, A, A, B);
    // The diff-tool switch is not reset by SetUp, so it is turned back off as soon as Run returns.
    SetUseDiffTool(false);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(rec.writes.empty());
    // The site file keeps its earlier content: the failed comparison copied nothing over it.
    EXPECT_EQ(s.Read("site.html"), "previous");
    EXPECT_NE(item.m_nStatus, kStatusCopied);
}

// A folder at the user path exists but cannot be read as a file. Treated as missing, it would copy
// the new theme with kMsgMissingInSite, as in the table. Instead Init must fail and name that
// path.
TEST_F(UpgradeItemTest, UnreadableSourceFailsInsteadOfCountingAsMissing) {
    ASSERT_EQ(mkdir(s.Path("user.html").c_str(), 0755), 0);
    CTemplateUpgrade item;
    s.Write("orig.html", A);
    s.Write("new.html", C);
    EXPECT_FALSE(item.Init(1, s.Path("user.html"), s.Path("orig.html"), s.Path("site.html"), s.Path("new.html")));
    EXPECT_TRUE(rec.writes.empty());
    EXPECT_FALSE(s.Exists("site.html"));
    EXPECT_EQ(item.FailedFile(), s.Path("user.html"));
}

// Every rule that settles by copying, with a site file that cannot be written (its
// folder is a file): the item fails, names the site file and writes no status, so
// nothing claims a copy or a proposed merge that never happened.
TEST_F(UpgradeItemTest, AFailedCopyWritesNoStatusAndNamesTheSiteFile) {
    struct Row {
        const char* name;
        std::string orig, user, fresh;
        int choice;
    } const rows[] = {
        {"original theme missing", kMissing, A, B, kChoiceNotAsked},
        {"user's file missing", A, kMissing, B, kChoiceNotAsked},
        {"same in all versions", A, A, A, kChoiceNotAsked},
        {"no user changes", A, A, B, kChoiceNotAsked},
        {"new theme equals the user's file", A, B, B, kChoiceNotAsked},
        {"theme unchanged", A, B, A, kChoiceNotAsked},
        {"user chose the new files", A, B, C, kChoiceUseNew},
    };
    // A regular file at the place of the site's folder makes blocker/site.html impossible to
    // create, so every copy rule fails at the write.
    s.Write("blocker", "a file where the site folder should be");
    const std::string site = s.Path("blocker/site.html");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        g_nUserChoice = r.choice;
        rec.writes.clear();
        // Unlike Run's helper, this one uses the bare names and removes any earlier file first,
        // ignoring the result. A missing source then stays absent.
        const auto put = [&](const std::string& name, const std::string& text) {
            (void)fs::RemoveFile(s.Path(name));
            return text == kMissing ? s.Path(name) : s.Write(name, text);
        };
        CTemplateUpgrade item;
        // Init must fail before writing any status, and FailedFile must name the site path, not a
        // source.
        EXPECT_FALSE(item.Init(7, put("user.html", r.user), put("orig.html", r.orig), site, put("new.html", r.fresh)));
        EXPECT_TRUE(rec.writes.empty());
        EXPECT_EQ(item.FailedFile(), site) << item.LastError();
    }
}

// The user file and the upgraded file are one path here, so the copy reads and writes the same
// file. Its content must still be B afterwards.
TEST_F(UpgradeItemTest, CopyOntoItselfKeepsTheFile) {
    CTemplateUpgrade item;
    const std::string user = s.Write("site.html", B);
    s.Write("orig.html", A);
    s.Write("new.html", B);
    ASSERT_TRUE(item.Init(1, user, s.Path("orig.html"), user, s.Path("new.html")));
    EXPECT_EQ(item.m_log.back(), kMsgNewEqualsSite);
    EXPECT_EQ(s.Read("site.html"), B);
    // With the original passed as the new theme, the theme is unchanged, so the user's B stays as
    // it is.
    ASSERT_TRUE(item.Init(1, user, s.Path("orig.html"), user, s.Path("orig.html")));  // theme unchanged
    EXPECT_EQ(s.Read("site.html"), B);
}

// The merge's chunk states for the edits the review window must show.
TEST_F(UpgradeItemTest, MergeStates) {
    // Five one-line chunks that every row edits against.
    const std::string base = "l1\nl2\nl3\nl4\nl5\n";
    struct Row {
        const char* name;
        std::string user, fresh;
        // Describe prints one "state:text$" line per chunk. In the user-deleted row, l2 is still a
        // chunk, yet it is missing from the site text.
        std::string states;  // the merged chunks as Describe() prints them
        bool conflict;
        std::string site;    // the text Upgrade writes
    } rows[] = {
        {"user edit where the theme is unchanged", "l1\nMINE\nl3\nl4\nl5\n", "l1\nl2\nl3\nl4\nNEW\n",
         "0:l1$\n2:MINE$\n0:l3$\n0:l4$\n4:NEW$\n", false, "l1\nMINE\nl3\nl4\nNEW\n"},
        {"user and theme edit the same line: both kept", "l1\nMINE\nl3\nl4\nl5\n", "l1\nTHEIRS\nl3\nl4\nl5x\n",
         "0:l1$\n1024:MINE$\n1024:THEIRS$\n0:l3$\n0:l4$\n4:l5x$\n", true, "l1\nMINE\nTHEIRS\nl3\nl4\nl5x\n"},
        {"user deleted a line the theme kept", "l1\nl3\nl4\nl5\n", "l1\nl2\nl3\nl4\nl5x\n",
         "0:l1$\n256:l2$\n0:l3$\n0:l4$\n4:l5x$\n", false, "l1\nl3\nl4\nl5x\n"},
        {"both made the same change", "l1\nSAME\nl3\nl4\nl5\n", "l1\nSAME\nl3\nl4\nl5x\n",
         "0:l1$\n2:SAME$\n0:l3$\n0:l4$\n4:l5x$\n", false, "l1\nSAME\nl3\nl4\nl5x\n"},
        {"user added lines between unchanged lines", "l1\nl2\nA1\nA2\nl3\nl4\nl5\n", "l1\nl2\nl3\nl4\nl5x\n",
         "0:l1$\n0:l2$\n2:A1$\n2:A2$\n0:l3$\n0:l4$\n4:l5x$\n", false, "l1\nl2\nA1\nA2\nl3\nl4\nl5x\n"},
        {"user added lines at the end", "l1\nl2\nl3\nl4\nl5\nEND\n", "l0\nl1\nl2\nl3\nl4\nl5\n",
         "4:l0$\n0:l1$\n0:l2$\n0:l3$\n0:l4$\n0:l5$\n2:END$\n", false, "l0\nl1\nl2\nl3\nl4\nl5\nEND\n"},
        {"last line without a line end gets one when followed", "l1\nl2\nl3\nl4\nl5\nEND",
         "l1\nl2\nl3\nl4\nl5\nNEW\n", "0:l1$\n0:l2$\n0:l3$\n0:l4$\n0:l5$\n1024:END$\n1024:NEW$\n", true,
         "l1\nl2\nl3\nl4\nl5\nEND\nNEW\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade item;
        // The .txt extension keeps these rows out of the .html handling that the other tests use.
        ASSERT_TRUE(Run(item, base, r.user, r.fresh, ".txt")) << item.LastError();
        EXPECT_EQ(test::Describe(item.m_pUpgradedFile->m_chunks), r.states);
        EXPECT_EQ(item.m_log.back() == kMsgConflicts, r.conflict);
        // The proposal holds one entry per merged chunk; GetText builds the site text from both.
        EXPECT_EQ(item.m_pUpgradedFile->m_proposed.size(), item.m_pUpgradedFile->m_chunks.size());
        std::string text;
        item.m_pUpgradedFile->GetText(text, kTextForSite);
        EXPECT_EQ(text, r.site);
    }
}

// Upgrade replaces the old site text with the merge and keeps the file's 0640 mode. It settles the
// item with status 2 under id 42 and calls the static hook once.
TEST_F(UpgradeItemTest, UpgradeWritesTheMergeAndKeepsTheMode) {
    g_nUserChoice = kChoiceReview;
    int hookRuns = 0;
    // The hook is static, so it is cleared again before the failure check below and before any
    // other test runs.
    CTemplateUpgrade::SetUpgradedHook([&] { ++hookRuns; });
    s.Write("site.html", "old site");
    ASSERT_EQ(chmod(s.Path("site.html").c_str(), 0640), 0);
    CTemplateUpgrade item;
    ASSERT_TRUE(Run(item, A, B, C));
    rec.writes.clear();
    EXPECT_TRUE(item.Upgrade());
    EXPECT_EQ(item.m_nStatus, kStatusSameOrAccepted);
    EXPECT_EQ(item.m_log.back(), kMsgUpgradedByUser);
    EXPECT_EQ(rec.writes, (std::vector<std::pair<long, long>>{{42, 2}}));
    EXPECT_EQ(hookRuns, 1);
    struct stat st {};
    ASSERT_EQ(stat(s.Path("site.html").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_NE(s.Read("site.html"), "old site");
    CTemplateUpgrade::SetUpgradedHook(nullptr);

    // A folder that cannot take the file: failure, and nothing is recorded.
    item.m_pUpgradedFile->m_strPath = s.Path("no-such-folder/site.html");
    rec.writes.clear();
    EXPECT_FALSE(item.Upgrade());
    EXPECT_TRUE(rec.writes.empty());
}

// The item is written and read back, then compared on its log, id, options, name, merged text and
// user chunks.
TEST_F(UpgradeItemTest, ArchiveRoundTrip) {
    g_nUserChoice = kChoiceReview;
    CTemplateUpgrade item;
    ASSERT_TRUE(Run(item, A, B, C));
    item.m_nDiffOptions = 5;
    item.m_bModified = true;
    archive::Archive out;
    // Writing the item clears m_bModified, checked below.
    out.WriteObject(&item);
    EXPECT_FALSE(item.m_bModified);
    // The reader gets the three classes that may appear in the buffer, so it can rebuild the item
    // and its nested files and chunks.
    archive::Archive in(out.Buffer(), {&CTemplateUpgrade::kClass, &CTemplateFile::kClass, &CTemplateChunk::kClass});
    std::unique_ptr<CTemplateUpgrade> back = in.ReadObject<CTemplateUpgrade>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_log, item.m_log);
    EXPECT_EQ(back->m_nID, 42);
    EXPECT_EQ(back->m_nDiffOptions, 5);
    EXPECT_EQ(back->m_strName, "site.html");
    std::string a, b;
    item.m_pUpgradedFile->GetText(a, kTextForSite);
    back->m_pUpgradedFile->GetText(b, kTextForSite);
    EXPECT_EQ(a, b);
    EXPECT_EQ(test::Describe(back->m_pUserFile->m_chunks), test::Describe(item.m_pUserFile->m_chunks));
}

// Ranges above 32,767 chunks: an edit near the end of a long file lands in place.
TEST_F(UpgradeItemTest, LongFilesMergeInPlace) {
    std::string base, user, fresh;
    for (int i = 0; i < 70000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        base += line;
        user += i == 69000 ? "MINE\n" : line;
        fresh += i == 100 ? "THEIRS\n" : line;
    }
    g_nUserChoice = kChoiceReview;
    CTemplateUpgrade item;
    ASSERT_TRUE(Run(item, base, user, fresh, ".txt"));
    EXPECT_EQ(item.m_log.back(), kMsgMerged);
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    ASSERT_EQ(merged.Count(), 70000);
    // Chunk text is stored without its line end, hence "MINE" rather than "MINE\n".
    EXPECT_EQ(merged.At(69000)->m_strText, "MINE");
    EXPECT_EQ(merged.At(69000)->m_nState, kStateUserModified);
    EXPECT_EQ(merged.At(100)->m_nState, kStateNewTheme);
}

}  // namespace
}  // namespace kor::upgrader
