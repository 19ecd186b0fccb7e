// The merged text: filling, and edits taken back into chunks and compared.
#include <gtest/gtest.h>

#include "uitestutil.h"
#include "upgrader/document/chunkchoice.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/ui/mergedtext.h"

namespace kor::upgrader::views {
namespace {

using test::Describe;
using test::MakeItem;
using test::Scratch;

using test::States;

// a (standard), B (user modified), c (standard), d (new theme).
std::unique_ptr<CTemplateUpgrade> PlainItem(const Scratch& s, const std::string& eol = "\n") {
    // Joins the lines, each ended by eol, so the same item can be built with LF or CR LF ends; the
    // states are 0, 2, 0, 4 as the first test asserts.
    const auto t = [&](std::initializer_list<const char*> lines) {
        std::string out;
        for (const char* l : lines)
            out += std::string(l) + eol;
        return out;
    };
    return MakeItem(s, "notes.txt", t({"a", "b", "c"}), t({"a", "X", "c"}), t({"a", "b", "c", "d"}));
}

TEST(MergedTextTest, FillGivesOnePositionPerLineBreakAndControlPositions) {
    Scratch s;
    auto item = PlainItem(s, "\r\n");
    ASSERT_EQ(States(*item), (std::vector<int>{0, 2, 0, 4})) << Describe(item->m_pUpgradedFile->m_chunks);
    CMergedText m;
    m.SetItem(item.get());
    // CR LF ends show as one "\n" each, so every line break takes one position: "X" is at 2 and
    // its break at 3, both in chunk 1, and position 8, the end of the eight characters, is in no
    // chunk.
    EXPECT_EQ(m.Fill(true), QString("a\nX\nc\nd\n"));
    const auto& c = item->m_pUpgradedFile->m_chunks;
    EXPECT_EQ(c[1]->m_nStart, 2);
    EXPECT_EQ(c[1]->m_nEnd, 3);
    EXPECT_EQ(m.ChunkAt(2), 1);
    EXPECT_EQ(m.ChunkAt(3), 1);
    EXPECT_EQ(m.ChunkAt(8), -1);
}

struct EditCase {
    const char* name;
    QString edited;             // the control's text after the edit
    std::vector<int> states;    // expected states afterwards
};

TEST(MergedTextTest, EditsMarkTheUsersChunksAndLeaveTheOthers) {
    // The chunk that takes the edit gets 512, including a new chunk for an added line or for text
    // after the last line end; the other chunks keep their states.
    const EditCase cases[] = {
        {"letter typed into an unchanged line", "aY\nX\nc\nd\n", {512, 2, 0, 4}},
        {"deleted line marks the line before", "a\nX\nd\n", {0, 512, 4}},
        {"deleted first line", "X\nc\nd\n", {2, 0, 4}},
        {"line added", "a\nX\nnew\nc\nd\n", {0, 2, 512, 0, 4}},
        {"text after the last line end", "a\nX\nc\nd\ntail", {0, 2, 0, 4, 512}},
        {"paragraph separators of a selection", QString("a\u2029X\u2029cY\u2029d\u2029"), {0, 2, 512, 4}},
        {"enter splits a line", "a\nX\nc\nd\n\n", {0, 2, 0, 4, 512}},
    };
    // Each edit taken as the whole text, as the change the control reports, and
    // with the comparison tool as the reference comparison: the same states.
    enum Way { kWholeText, kReportedChange, kWithTheTool };
    for (const EditCase& ec : cases) {
        for (Way way : {kWholeText, kReportedChange, kWithTheTool}) {
            Scratch s;
            auto item = PlainItem(s);
            CMergedText m;
            m.SetItem(item.get());
            const QString shown = m.Fill(true);
            // The tool is switched on only for the third way and off again right after the edit,
            // since the setting outlives the loop.
            SetUseDiffTool(way == kWithTheTool);
            CMergedText::EditResult r;
            if (way == kReportedChange) {
                // The control reports the replaced span: here from the first to the
                // last character that differ.
                int pos = 0;
                // Common prefix, then common suffix, the suffix bounded so it never overlaps the
                // prefix. For the first case, shown "a\nX\nc\nd\n" (8 characters) and edited
                // "aY\nX\nc\nd\n" (9): pos is 1, tail stops at its limit 7, removed is 8 - 1 - 7 =
                // 0 and the inserted text is "Y".
                while (pos < shown.size() && pos < ec.edited.size() && shown[pos] == ec.edited[pos])
                    ++pos;
                int tail = 0;
                while (tail < shown.size() - pos && tail < ec.edited.size() - pos &&
                       shown[shown.size() - 1 - tail] == ec.edited[ec.edited.size() - 1 - tail])
                    ++tail;
                const int removed = static_cast<int>(shown.size()) - pos - tail;
                r = m.ApplyChange(pos, removed, ec.edited.mid(pos, ec.edited.size() - pos - tail));
            } else {
                r = m.ApplyEdit(ec.edited);
            }
            SetUseDiffTool(false);
            // compare being true says the edited text was compared back into chunks without
            // failing.
            EXPECT_TRUE(r.compare) << ec.name << " way " << way;
            EXPECT_TRUE(item->m_bModified) << ec.name << " way " << way;
            EXPECT_EQ(States(*item), ec.states)
                << ec.name << " way " << way << "\n" << Describe(item->m_pUpgradedFile->m_chunks);
        }
    }
}

// Typing back the text first shown, after two edits, must bring every chunk back to its proposed
// state and ask for a recolouring.
TEST(MergedTextTest, UndoingTheEditRestoresEveryProposedState) {
    Scratch s;
    auto item = PlainItem(s);
    CMergedText m;
    m.SetItem(item.get());
    const QString shown = m.Fill(true);
    m.ApplyEdit("aY\nX\nc\nd\n");
    m.ApplyEdit("aY\nX\nd\n");
    const auto r = m.ApplyEdit(shown);
    EXPECT_EQ(States(*item), (std::vector<int>{0, 2, 0, 4}));
    EXPECT_FALSE(r.recolour.empty());
}

TEST(MergedTextTest, AcceptingRewritesOnlyTheBytesTheUserChanged) {
    Scratch s;
    // Mixed line ends and a byte that is not UTF-8 (single-byte mapping).
    const std::string orig = "one\r\ntwo\ncaf\xe9\r\nlast";
    const std::string user = "one\r\n2wo\ncaf\xe9\r\nlast";
    const std::string neu = "one\r\ntwo\ncaf\xe9\r\nlast\r\nadded\r\n";
    auto item = MakeItem(s, "x.txt", orig, user, neu);
    CMergedText m;
    m.SetItem(item.get());
    EXPECT_EQ(m.Codec().kind(), TextCodec::Kind::Windows1252);
    QString t = m.Fill(true);
    t.replace("one", "onE");
    t += QString::fromUtf8("\xe2\x89\xa0");  // a character the code page has no byte for
    m.ApplyEdit(t);
    ASSERT_TRUE(item->Upgrade()) << item->LastError();
    std::string expected = "onE\r\n2wo\ncaf\xe9\r\nlast\r\nadded\r\n\xe2\x89\xa0";
    EXPECT_EQ(s.Read("site_x.txt"), expected);
}

TEST(MergedTextTest, MarkupEditKeepsTagsAndTheirBytes) {
    Scratch s;
    const std::string orig = "<html>\r\n<body>\r\n<p>Hello</p>\r\n</body>\r\n</html>\r\n";
    const std::string user = "<html>\r\n<body>\r\n<p>Hello there</p>\r\n</body>\r\n</html>\r\n";
    const std::string neu = "<html>\r\n<body class=\"x\">\r\n<p>Hello</p>\r\n</body>\r\n</html>\r\n";
    auto item = MakeItem(s, "page.html", orig, user, neu);
    CMergedText m;
    m.SetItem(item.get());
    EXPECT_EQ(m.Codec().kind(), TextCodec::Kind::Utf8);
    QString t = m.Fill(true);
    const auto before = States(*item);
    // Only the edited closing tag must get kStateNewUser; the loop counts any other chunk in that
    // state, which must be none, and the file then joins the theme's class attribute with the
    // user's text.
    t.replace("</body>", "</bodY>");
    const auto r = m.ApplyEdit(t);
    ASSERT_TRUE(r.compare);
    const auto& c = item->m_pUpgradedFile->m_chunks;
    int changed = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        if (c[i]->m_strText == "</bodY>")
            EXPECT_EQ(c[i]->m_nState, kStateNewUser);
        else if (c[i]->m_nState == kStateNewUser)
            ++changed;
    }
    EXPECT_EQ(changed, 0) << Describe(c);
    ASSERT_TRUE(item->Upgrade());
    EXPECT_EQ(s.Read("site_page.html"),
              "<html>\r\n<body class=\"x\">\r\n<p>Hello there</p>\r\n</bodY>\r\n</html>\r\n");
    (void)before;
}

TEST(MergedTextTest, FailedComparisonMarksTheChangedChunksAndReportsIt) {
    Scratch s;
    auto item = PlainItem(s);
    CMergedText m;
    m.SetItem(item.get());
    m.Fill(true);
    // Pointing the tool at a path that does not exist makes the comparison fail; the path and the
    // switch are put back before any expectation so a failed check cannot leave them set.
    const std::string tool = CTemplateUpgrade::DiffToolPathInUse();
    CTemplateUpgrade::SetDiffToolPath("/nonexistent/diff");
    SetUseDiffTool(true);  // only the tool can fail
    const auto r = m.ApplyEdit("a\nX\ncZ\nd\n");
    SetUseDiffTool(false);
    CTemplateUpgrade::SetDiffToolPath(tool);
    EXPECT_FALSE(r.compare);
    // On failure the edited chunk is still marked 512 and no chunk is marked deleted.
    EXPECT_EQ(States(*item), (std::vector<int>{0, 2, 512, 4}));
    for (int st : States(*item))
        EXPECT_NE(st, kStateDeleted);
}

// The file Upgrade writes, its line breaks as the control shows them.
QString WrittenText(CTemplateUpgrade& item) {
    std::string bytes;
    item.m_pUpgradedFile->GetText(bytes, kTextForSite);
    // Written as for the site, with CR LF turned into LF to match how the control shows breaks.
    return QString::fromStdString(bytes).replace("\r\n", "\n");
}

TEST(MergedTextTest, DeletedChunksShownStruckOrHiddenAsTheFileIsWritten) {
    Scratch s;
    // The user deleted "b", which the new theme keeps: a deleted chunk.
    auto item = MakeItem(s, "d.txt", "a\nb\nc\nd\nx\n", "a\nc\ndd\nx\n", "a\nb\nc\nd\nx\ne\n");
    const auto& c = item->m_pUpgradedFile->m_chunks;
    ASSERT_EQ(States(*item), (std::vector<int>{0, 256, 0, 2, 0, 4})) << Describe(c);
    CMergedText m;
    m.SetItem(item.get());
    // With true the deleted chunk "b" (256) is shown, with false it takes no position, which
    // matches the written file; so position 2 falls in chunk 2, "c".
    EXPECT_EQ(m.Fill(true), QString("a\nb\nc\ndd\nx\ne\n"));
    EXPECT_EQ(m.Fill(false), QString("a\nc\ndd\nx\ne\n"));
    EXPECT_EQ(m.Fill(false), WrittenText(*item));
    EXPECT_EQ(m.ChunkAt(2), 2);  // "c" follows "a" at once
    // Edits beside the hidden line, before and after it, keep the deleted chunk.
    m.ApplyEdit("aa\nc\ndd\nx\ne\n");
    m.ApplyEdit("aa\ncc\ndd\nx\ne\n");
    // Both neighbours of the hidden line take 512 while "b" stays deleted.
    EXPECT_EQ(States(*item), (std::vector<int>{512, 256, 512, 2, 0, 4})) << Describe(c);
    EXPECT_EQ(m.Text(), WrittenText(*item));
    EXPECT_EQ(m.Fill(true), QString("aa\nb\ncc\ndd\nx\ne\n"));
}

TEST(MergedTextTest, AnEditAcrossAHiddenDeletedLineKeepsEachLinesEnd) {
    Scratch s;
    // The user deleted "b"; "a" ends with CR LF, "c" with LF (the user's mix).
    auto item = MakeItem(s, "m.txt", "a\nb\nc\ne\nf\n", "a\r\nc\ne\r\nf\r\n", "a\nb\nc\ne\nf\ng\n");
    ASSERT_EQ(States(*item), (std::vector<int>{0, 256, 0, 0, 0, 4})) << Describe(item->m_pUpgradedFile->m_chunks);
    CMergedText m;
    m.SetItem(item.get());
    ASSERT_EQ(m.Fill(false), QString("a\nc\ne\nf\ng\n"));
    // The edit spans the hidden "b"; the written bytes must keep CR LF after "A", LF after "C" and
    // CR LF after the later lines.
    const auto r = m.ApplyEdit("A\nC\ne\nf\ng\n");
    ASSERT_TRUE(r.compare);
    EXPECT_EQ(m.Text(), WrittenText(*item));
    ASSERT_TRUE(item->Upgrade()) << item->LastError();
    EXPECT_EQ(s.Read("site_m.txt"), "A\r\nC\ne\r\nf\r\ng\r\n");
}

// The control's text after a change the model made.
QString Applied(QString text, const TextChange& c) { return text.replace(c.pos, c.removed, c.text); }

TEST(MergedTextTest, UndoAndRedoBringTextAndStatesBackTogether) {
    Scratch s;
    auto item = PlainItem(s);
    CMergedText m;
    m.SetItem(item.get());
    const QString shown = m.Fill(true);
    const std::vector<int> proposed = States(*item);
    const QString edits[] = {"aY\nX\nc\nd\n", "aY\nX\nd\n", "aY\nX\nd\nnew\n"};
    std::vector<std::vector<int>> states;
    for (const QString& e : edits) {
        m.ApplyEdit(e);
        states.push_back(States(*item));
    }
    QString control = edits[2];
    for (int k = 2; k >= 0; --k) {
        // Each Undo returns the change to make in the control; applying it to a copy keeps that
        // copy equal to the model's text while the states step back to those after the previous
        // edit, then to the proposed ones.
        auto c = m.Undo();
        ASSERT_TRUE(c) << k;
        control = Applied(control, *c);
        EXPECT_EQ(control, m.Text()) << k;
        EXPECT_EQ(States(*item), k > 0 ? states[static_cast<size_t>(k - 1)] : proposed) << k;
    }
    EXPECT_EQ(control, shown);
    // After three undos nothing is left to undo, and three redos replay the edits in order.
    EXPECT_FALSE(m.CanUndo());
    for (int k = 0; k < 3; ++k) {
        auto c = m.Redo();
        ASSERT_TRUE(c) << k;
        control = Applied(control, *c);
        EXPECT_EQ(control, edits[k]) << k;
        EXPECT_EQ(States(*item), states[static_cast<size_t>(k)]) << k;
    }
}

TEST(MergedTextTest, AChosenVersionIsOneStepAndTypingElsewhereKeepsIt) {
    Scratch s;
    auto item = MakeItem(s, "c.txt", "a\nb\nc\n", "a\nmine\nc\n", "a\ntheirs\nc\n");
    ASSERT_EQ(States(*item), (std::vector<int>{0, kStateConflict, kStateConflict, 0}));
    CMergedText m;
    m.SetItem(item.get());
    QString control = m.Fill(true);
    // The conflict's sides under their labels.
    const QString labelled = QString("a\n=== Conflict: your version ===\nmine\n=== Conflict: the theme's version ===\ntheirs\n=== End of conflict ===\nc\n");
    ASSERT_EQ(control, labelled);
    // Builds the chunks that settle chunks 1 and 2 with the user's side; Replace puts them in as
    // one undoable step and returns the change that swaps the whole labelled block for "mine".
    auto mine = ChooseVersion(*item, 1, 2, ChunkChoice::kMine, CTemplateUpgrade::DiffToolPathInUse());
    ASSERT_TRUE(mine);
    control = Applied(control, m.Replace(1, 2, std::move(*mine)));
    EXPECT_EQ(control, QString("a\nmine\nc\n"));
    EXPECT_EQ(States(*item), (std::vector<int>{0, 2, 0}));
    // Typing in another line leaves the settled conflict settled.
    control = "a\nmine\ncc\n";
    m.ApplyEdit(control);
    EXPECT_EQ(States(*item), (std::vector<int>{0, 2, 512})) << Describe(item->m_pUpgradedFile->m_chunks);
    // Two undos take back the typing and then the choice, which restores the labels and both
    // conflicting chunks.
    control = Applied(control, *m.Undo());
    control = Applied(control, *m.Undo());
    EXPECT_EQ(control, labelled);
    EXPECT_EQ(States(*item), (std::vector<int>{0, 1024, 1024, 0}));
}

}  // namespace
}  // namespace kor::upgrader::views
