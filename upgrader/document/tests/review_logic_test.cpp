// The review logic without windows: runs of changes and stepping through them,
// choosing the user's or the theme's version of a run, undo and redo of chunk runs,
// what is left to review, line counts and each file's outcome.
#include <gtest/gtest.h>

#include <cmath>

#include "enginetestutil.h"
#include "upgrader/merge/chunkalignment.h"
#include "upgrader/document/chunkchoice.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/chunkhunks.h"
#include "upgrader/document/edithistory.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/document/reviewcounts.h"
#include "upgrader/document/scriptupgrade.h"

namespace kor::upgrader {
namespace {

using test::Scratch;

// A list of one-line chunks with the given states and texts "c0", "c1", ...
ChunkList Chunks(const std::vector<int>& states) {
    ChunkList list;
    for (size_t i = 0; i < states.size(); ++i) {
        CTemplateChunk* c = CTemplateFile::AddChunk(list, "c" + std::to_string(i), 0, 0, 0, kKindPlainLine, "\n");
        c->m_nState = states[i];
    }
    return list;
}

std::string Texts(const ChunkList& list) {
    std::string out;
    for (const auto& c : list)
        out += std::to_string(c->m_nState) + ":" + c->m_strText + (c->m_bEndOfLine ? "|" : "") + " ";
    return out;
}

class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
        test::ScriptAnswers("", s.Path("ui.log"));
    }
    void TearDown() override {
        unsetenv("KOR_UI_ANSWERS");
        g_nUserChoice = kChoiceNotAsked;
    }
    std::unique_ptr<CTemplateUpgrade> Item(const std::string& orig, const std::string& user, const std::string& neu,
                                           const std::string& ext = ".txt") {
        auto item = std::make_unique<CTemplateUpgrade>();
        EXPECT_TRUE(item->Init(7, s.Write("user" + ext, user), s.Write("orig" + ext, orig), s.Path("site" + ext),
                               s.Write("new" + ext, neu)))
            << item->LastError();
        return item;
    }
    // The user and the theme changed the same line: the merge shows both sides as
    // Conflict chunks, the user's first.
    std::unique_ptr<CTemplateUpgrade> ConflictItem() {
        auto item = Item("a\nb\nc\n", "a\nmine\nc\n", "a\ntheirs\nc\n");
        EXPECT_EQ(Texts(item->m_pUpgradedFile->m_chunks), "0:a| 1024:mine| 1024:theirs| 0:c| ");
        return item;
    }
    // A conflict as documents of older versions hold it: the log says so, but the
    // proposal has the theme's line in place of the user's and no Conflict chunks.
    std::unique_ptr<CTemplateUpgrade> OlderDocumentConflict() {
        auto item = ConflictItem();
        CTemplateFile& f = *item->m_pUpgradedFile;
        f.m_chunks.erase(f.m_chunks.begin() + 1);
        f.m_chunks[1]->m_nState = kStateNewTheme;
        f.m_proposed.clear();
        f.KeepProposed();
        EXPECT_EQ(item->m_log.back(), kMsgConflicts);
        return item;
    }
    // The item as a document holds it: what only the merge in memory knew is gone.
    static std::unique_ptr<CTemplateUpgrade> ReadBack(CTemplateUpgrade& item) {
        archive::Archive out;
        out.WriteObject(&item);
        archive::Archive in(out.Buffer(), {&CTemplateUpgrade::kClass, &CTemplateFile::kClass, &CTemplateChunk::kClass});
        return in.ReadObject<CTemplateUpgrade>();
    }

    Scratch s;
    test::StatusRecorder rec;
};

TEST(ChunkHunksTest, RunsOfOneStateAndSteppingThroughThem) {
    // 0   1   2   3   4     5     6   7    8    9
    const std::vector<int> states{0, 2, 2, 4, 0, 1024, 1024, 8, 256, 1024};
    const CChunkHunks hunks(Chunks(states));
    const std::vector<ChunkHunk> expected{{1, 2, 2}, {3, 3, 4}, {5, 6, 1024}, {8, 8, 256}, {9, 9, 1024}};
    EXPECT_EQ(hunks.All(), expected);
    EXPECT_EQ(hunks.ChangeCount(), 5);
    EXPECT_EQ(hunks.ConflictCount(), 2);
    const struct {
        const char* name;
        int chunk;
        bool conflicts;
        int next, previous;
    } rows[] = {
        {"from common text before the first change", 0, false, 0, -1},
        {"from inside a run: the run's neighbours", 2, false, 1, -1},
        {"from common text between runs", 4, false, 2, 1},
        {"the last run has no next", 9, false, -1, 3},
        {"conflicts only, from the start", 0, true, 2, -1},
        {"conflicts only, inside the first conflict", 6, true, 4, -1},
        {"conflicts only, from the end", 9, true, -1, 2},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(hunks.Next(r.chunk, r.conflicts), r.next) << r.name;
        EXPECT_EQ(hunks.Previous(r.chunk, r.conflicts), r.previous) << r.name;
    }
    EXPECT_EQ(hunks.IndexOf(7), -1);
    EXPECT_EQ(hunks.IndexOf(6), 2);
}

TEST_F(ReviewTest, EachChoiceOnAConflictTakesTheRightSides) {
    // One line changed by both; a line the user deleted and the theme turned into
    // a copy of the next; both inserting at one place, with lines that repeat around
    // it. Comparing the merged file with each version matched the repeated lines
    // with the wrong copies: the user's deletion came back, a "</p>" was doubled.
    const struct {
        const char* name;
        const char *orig, *user, *neu;
        const char* merged;
        const char *theme, *mine, *mineFirst, *themeFirst;
    } rows[] = {
        {"one line", "a\nb\nc\n", "a\nmine\nc\n", "a\ntheirs\nc\n", "0:a| 1024:mine| 1024:theirs| 0:c| ",
         "4:theirs| ", "2:mine| ", "2:mine| 4:theirs| ", "4:theirs| 2:mine| "},
        {"deleted against a repeat", "old\n<hr>\nend\n", "<hr>\nend\n", "<hr>\n<hr>\nend\n",
         "1024:<hr>| 0:<hr>| 0:end| ", "4:<hr>| ", "", "4:<hr>| ", "4:<hr>| "},
        {"insertions among repeats", "a\n</p>\n</p>\na\n", "a\nx\n</p>\nb\n</p>\n</p>\na\n",
         "a\nx\n</p>\n</p>\na\n", "0:a| 1024:x| 1024:</p>| 1024:b| 1024:x| 0:</p>| 0:</p>| 0:a| ", "4:x| ",
         "2:x| 2:</p>| 2:b| ", "2:x| 2:</p>| 2:b| 4:x| ", "4:x| 2:x| 2:</p>| 2:b| "},
    };
    for (const auto& r : rows) {
        auto fresh = Item(r.orig, r.user, r.neu);
        ASSERT_EQ(Texts(fresh->m_pUpgradedFile->m_chunks), r.merged) << r.name;
        // Right after the merge, and read back from a document (the conflicts are
        // then worked out again from the versions).
        auto read = ReadBack(*fresh);
        ASSERT_TRUE(read) << r.name;
        for (const CTemplateUpgrade* item : {fresh.get(), read.get()}) {
            const ChunkHunk conflict = CChunkHunks(item->m_pUpgradedFile->m_chunks).All().front();
            ASSERT_TRUE(conflict.IsConflict()) << r.name;
            const std::pair<ChunkChoice, const char*> choices[] = {{ChunkChoice::kTheme, r.theme},
                                                                   {ChunkChoice::kMine, r.mine},
                                                                   {ChunkChoice::kMineFirst, r.mineFirst},
                                                                   {ChunkChoice::kThemeFirst, r.themeFirst}};
            for (const auto& [choice, result] : choices) {
                Result<ChunkList> out = ChooseVersion(*item, conflict.first, conflict.last, choice, "/usr/bin/diff");
                ASSERT_TRUE(out) << r.name << ": " << out.error().message;
                EXPECT_EQ(Texts(*out), result) << r.name << ", " << ChunkChoiceText(choice)
                                               << (item == read.get() ? ", read back" : "");
            }
        }
    }
}

TEST_F(ReviewTest, AChosenThemeVersionTakesTheUsersLineEnds) {
    // The user's file ends its lines with CR LF, the themes with LF.
    auto item = Item("a\nb\nc\nd\n", "a\r\nmine\r\nc\r\nd2\r\n", "a\ntheirs\nc\nd\n");
    ASSERT_EQ(Texts(item->m_pUpgradedFile->m_chunks), "0:a| 1024:mine| 1024:theirs| 0:c| 2:d2| ");
    for (const auto& [first, last] : {std::pair{1, 2}, std::pair{4, 4}}) {
        Result<ChunkList> out = ChooseVersion(*item, first, last, ChunkChoice::kTheme, "/usr/bin/diff");
        ASSERT_TRUE(out && out->size() == 1) << first;
        EXPECT_EQ(out->front()->LineEnd(), "\r\n") << first;
    }
}

TEST_F(ReviewTest, ChoicesOnRunsThatAreNotConflicts) {
    // The user deleted "b", changed "d"; the theme changed "f" and added "h".
    auto item = Item("a\nb\nc\nd\ne\nf\ng\n", "a\nc\nd2\ne\nf\ng\n", "a\nb\nc\nd\ne\nf2\ng\nh\n");
    const ChunkList& merged = item->m_pUpgradedFile->m_chunks;
    ASSERT_EQ(Texts(merged), "0:a| 256:b| 0:c| 2:d2| 0:e| 4:f2| 0:g| 4:h| ");
    const struct {
        const char* name;
        int first, last;
        ChunkChoice choice;
        const char* result;
    } rows[] = {
        {"the theme keeps what the user deleted", 1, 1, ChunkChoice::kTheme, "4:b| "},
        {"the user's version of a deleted line is nothing", 1, 1, ChunkChoice::kMine, ""},
        {"the theme's version of the user's line", 3, 3, ChunkChoice::kTheme, "4:d| "},
        {"both versions of the user's line", 3, 3, ChunkChoice::kMineFirst, "2:d2| 4:d| "},
        {"the user's version of the theme's change", 5, 5, ChunkChoice::kMine, "2:f| "},
        {"the user has nothing where the theme added a line", 7, 7, ChunkChoice::kMine, ""},
    };
    for (const auto& r : rows) {
        Result<ChunkList> out = ChooseVersion(*item, r.first, r.last, r.choice, "/usr/bin/diff");
        ASSERT_TRUE(out) << r.name << ": " << out.error().message;
        EXPECT_EQ(Texts(*out), r.result) << r.name;
    }
    EXPECT_FALSE(ChooseVersion(*item, 5, 99, ChunkChoice::kMine, "/usr/bin/diff"));
    SetUseDiffTool(true);  // only the comparison tool can fail
    EXPECT_FALSE(ChooseVersion(*item, 1, 1, ChunkChoice::kMine, "/nonexistent/diff"));
    SetUseDiffTool(false);
}

TEST_F(ReviewTest, AUsersLastLineWithoutLineBreakGetsOneInTheMiddle) {
    // The theme gave "b" a line break and added a line: a conflict with the user's "b2".
    auto item = Item("a\nb", "a\nb2", "a\nb\nc\n");
    ASSERT_EQ(Texts(item->m_pUpgradedFile->m_chunks), "0:a| 1024:b2| 1024:b| 1024:c| ");
    const struct {
        ChunkChoice choice;
        const char* result;
    } rows[] = {
        {ChunkChoice::kMine, "2:b2 "},  // still the file's end: as the user left it
        {ChunkChoice::kMineFirst, "2:b2| 4:b| 4:c| "},
        {ChunkChoice::kThemeFirst, "4:b| 4:c| 2:b2 "},
    };
    for (const auto& r : rows) {
        Result<ChunkList> out = ChooseVersion(*item, 1, 3, r.choice, "/usr/bin/diff");
        ASSERT_TRUE(out);
        EXPECT_EQ(Texts(*out), r.result) << ChunkChoiceText(r.choice);
    }
}

TEST(ChunkAlignmentTest, CommonChunksPairAndDifferencesShowBesideTheirPlace) {
    const auto list = [](std::initializer_list<const char*> texts) {
        ChunkList l;
        for (const char* t : texts)
            CTemplateFile::AddChunk(l, t, 0, 0, 0, kKindPlainLine, "\n");
        return l;
    };
    const ChunkList left = list({"a", "x", "b", "c", "d"});
    const ChunkList right = list({"a", "b", "y", "z", "d", "e"});
    CChunkAlignment al;
    ASSERT_TRUE(al.Build(left, right, "/usr/bin/diff"));
    EXPECT_EQ(al.ToRight(0), 0);
    EXPECT_EQ(al.ToRight(1), 1);  // removed on the right: beside what follows
    EXPECT_EQ(al.ToRight(2), 1);
    EXPECT_EQ(al.ToRight(3), 2);  // changed: beside the first changed chunk
    EXPECT_EQ(al.ToLeft(4), 4);
    EXPECT_EQ(al.ToLeft(5), 4);   // added at the end: beside the last left chunk
    EXPECT_EQ(al.RightRangeOf(3, 3), (ChunkRange{2, 3}));
    EXPECT_EQ(al.RightRangeOf(1, 1), (ChunkRange{1, 0}));
    EXPECT_EQ(al.RightRangeOf(0, 4), (ChunkRange{0, 4}));
}

TEST(EditHistoryTest, UndoAndRedoBringTextAndStatesBackTogether) {
    ChunkList list = Chunks({0, 0, 0});
    CEditHistory history;
    // Step 1: chunk 1 becomes two chunks typed by the user.
    ChunkList before = CopyChunks(list, 1, 2);
    ChunkList fresh = Chunks({512, 512});
    fresh[0]->m_strText = "x";
    fresh[1]->m_strText = "y";
    ChunkList after = CopyChunks(fresh, 0, 2);
    list.erase(list.begin() + 1);
    list.insert(list.begin() + 1, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    history.Record(1, std::move(before), std::move(after), false);
    const std::string edited = Texts(list);
    ASSERT_EQ(edited, "0:c0| 512:x| 512:y| 0:c2| ");

    auto change = history.Undo(list);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->first, 1);
    EXPECT_EQ(change->removed, 2);
    EXPECT_EQ(change->inserted, 1);
    EXPECT_EQ(Texts(list), "0:c0| 0:c1| 0:c2| ");
    EXPECT_FALSE(history.Undo(list));
    ASSERT_TRUE(history.Redo(list));
    EXPECT_EQ(Texts(list), edited);
}

TEST(EditHistoryTest, TypingJoinsAndTheOldestStepsGoBeyondTheLimit) {
    ChunkList list = Chunks({0, 0});
    CEditHistory history(100);
    // Three letters typed into chunk 0, one step each: one undo takes them back.
    for (const char* text : {"c0a", "c0ab", "c0abc"}) {
        ChunkList before = CopyChunks(list, 0, 1);
        list[0]->m_strText = text;
        list[0]->m_nState = kStateNewUser;
        history.Record(0, std::move(before), CopyChunks(list, 0, 1), true);
    }
    EXPECT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo(list));
    EXPECT_EQ(Texts(list), "0:c0| 0:c1| ");
    // 150 separate steps: the last 100 can be undone.
    history.Clear();
    for (int i = 0; i < 150; ++i) {
        ChunkList before = CopyChunks(list, 1, 2);
        list[1]->m_strText = "v" + std::to_string(i);
        history.Record(1, std::move(before), CopyChunks(list, 1, 2), false);
    }
    EXPECT_EQ(history.UndoCount(), 100u);
    while (history.Undo(list)) {
    }
    EXPECT_EQ(list[1]->m_strText, "v49");
}

TEST_F(ReviewTest, CountsForTheFileAndTheSite) {
    ItemPtrList items;
    items.push_back(ConflictItem());
    items.push_back(Item("a\nb\nc\n", "a\nb2\nc\n", "a\nb\nc\nd\n"));  // merged, two changes
    items.push_back(OlderDocumentConflict());
    items.push_back(Item("a\n", "a\n", "b\n"));                      // settled
    items[0]->m_strName = "conflict.txt";
    items[2]->m_strName = "hidden.txt";
    EXPECT_EQ(FileReviewText(CountFile(*items[0])), "1 conflict, 1 change");
    EXPECT_EQ(FileReviewText(CountFile(*items[1])), "0 conflicts, 2 changes");
    EXPECT_TRUE(HasHiddenConflict(*items[2]));
    EXPECT_EQ(FileReviewText(CountFile(*items[2])), "1 conflict, 1 change");
    EXPECT_EQ(SiteReviewText(CountSite(items)), "2 files with conflicts, 3 to review");
    EXPECT_EQ(FilesWithConflicts(items), (std::vector<std::string>{"conflict.txt", "hidden.txt"}));
    // Settling the conflict leaves none.
    items[0]->m_pUpgradedFile->m_chunks[1]->m_nState = kStateUserModified;
    items[0]->m_pUpgradedFile->m_chunks.erase(items[0]->m_pUpgradedFile->m_chunks.begin() + 2);
    EXPECT_FALSE(HasConflicts(*items[0]));
    EXPECT_EQ(SiteReviewText(CountSite(items)), "1 file with conflicts, 3 to review");
}

TEST_F(ReviewTest, LineCountsOfTheMergedFile) {
    // Deleted "b", user's "d2", theme's "f2" and "h"; "x" typed by the user.
    auto item = Item("a\nb\nc\nd\ne\nf\ng\n", "a\nc\nd2\ne\nf\ng\n", "a\nb\nc\nd\ne\nf2\ng\nh\n");
    item->m_pUpgradedFile->m_chunks[0]->m_strText = "ax";
    item->m_pUpgradedFile->m_chunks[0]->m_nState = kStateNewUser;
    EXPECT_EQ(CountLines(*item), (LineCounts{8, 1, 3}));
    auto markup = Item("<p>a</p>\n", "<p>a</p>\n<!-- one\ntwo -->\n", "<p>b</p>\n", ".html");
    EXPECT_EQ(CountLines(*markup), (LineCounts{3, 0, 1}));
    CScriptUpgrade script;
    EXPECT_FALSE(CountLines(script));
}

TEST(LineEndTest, NamesTheFilesLineEnds) {
    const struct {
        const char* name;
        std::vector<const char*> eols;
        const char* expected;
    } rows[] = {
        {"windows", {"\r\n", "\r\n"}, "CRLF"}, {"unix", {"\n"}, "LF"},         {"old mac", {"\r"}, "CR"},
        {"both", {"\r\n", "\n"}, "Mixed"},     {"no line end", {""}, ""},
    };
    for (const auto& r : rows) {
        CTemplateFile f;
        for (const char* e : r.eols) {
            CTemplateChunk* c = CTemplateFile::AddChunk(f.m_chunks, "x", 0, 0, 0, kKindPlainLine, e);
            c->m_bEndOfLine = *e != '\0';
        }
        EXPECT_EQ(LineEndName(f), r.expected) << r.name;
    }
}

TEST_F(ReviewTest, OutcomesNeverCallAReplacedEditUpgraded) {
    auto merged = Item("a\nb\nc\n", "a\nb2\nc\n", "a\nb\nc\nd\n");
    EXPECT_EQ(OutcomeOf(*merged).kind, ItemOutcome::Kind::kMerged);
    EXPECT_EQ(OutcomeOf(*ConflictItem()).kind, ItemOutcome::Kind::kConflict);
    auto kept = Item("a\n", "a\n", "b\n");
    EXPECT_EQ(OutcomeOf(*kept).kind, ItemOutcome::Kind::kSettled);
    EXPECT_FALSE(OutcomeOf(*kept).bEditReplaced);
    g_nUserChoice = kChoiceUseNew;
    auto replaced = Item("a\nb\nc\n", "a\nb2\nc\n", "a\nb\nc\nd\n");
    EXPECT_EQ(OutcomeOf(*replaced).kind, ItemOutcome::Kind::kSettled);
    EXPECT_TRUE(OutcomeOf(*replaced).bEditReplaced);
    CScriptUpgrade script;
    ASSERT_TRUE(script.Init(8, s.Write("user.pl", "print 1;\nprint 2;\n"), s.Write("orig.pl", "print 1;\n"),
                            s.Path("site.pl"), s.Write("new.pl", "print 3;\n")));
    EXPECT_TRUE(OutcomeOf(script).bEditReplaced);
    EXPECT_STREQ(OutcomeName(ItemOutcome::Kind::kConflict), "conflict");
}

// The contrast of a colour against white, as accessibility guidelines measure it.
double ContrastOnWhite(const Rgb& c) {
    const auto lin = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    return 1.05 / (l + 0.05);
}

TEST(DefaultColoursTest, EveryChunkColourReadsOnWhite) {
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    for (size_t i = 0; i < doc.m_colors.size(); ++i)
        EXPECT_GE(ContrastOnWhite(doc.m_colors[i]), 4.5) << "colour " << i;
    EXPECT_LT(ContrastOnWhite(Rgb{255, 0, 0}), 4.5);  // the measure itself: plain red does not
}

TEST(SourceStatesTest, EachVersionShowsWhatChangedInIt) {
    const int present = kRoleOld | kRoleUser | kRoleNew;
    const struct {
        const char* name;
        int role, bits, state;
    } rows[] = {
        {"common text", kRoleUser, present, kStateStandard},
        {"never compared", kRoleUser, 0, kStateStandard},
        {"the user's change in the user's file", kRoleUser, present | ChangedAgainst(kRoleOld), kStateUserModified},
        {"the user's addition", kRoleUser, kRoleUser, kStateUserModified},
        {"the theme's change in the new theme", kRoleNew, present | ChangedAgainst(kRoleOld), kStateNewTheme},
        {"the original of a line only the user changed", kRoleOld, present | ChangedAgainst(kRoleUser), kStateUserModified},
        {"the original of a line both changed", kRoleOld, present | ChangedAgainst(kRoleUser) | ChangedAgainst(kRoleNew),
         kStateConflict},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SourceChunkState(r.role, r.bits), r.state) << r.name;
}

}  // namespace
}  // namespace kor::upgrader
