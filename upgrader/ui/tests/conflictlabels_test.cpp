// A conflict's two sides on labelled lines of their own: in the merged text, after
// edits near the labels, and for "Use both"; the labels never reach the file.
#include <gtest/gtest.h>

#include "framefixture.h"
#include "uitestutil.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {
namespace {

using test::Describe;
using test::MakeItem;
using test::Scratch;

// The contact page of a shop: the user and the theme rewrote the same text run of
// one line; the conflict's sides are that whole line of each version.
const std::string kOld = "<html>\n<body>\n<p>Call 01234 567</p>\n<p>Open 9 to 5</p>\n</body>\n</html>\n";
const std::string kUser = "<html>\n<body>\n<p>Call 09876 543, ask for Anna</p>\n<p>Open 9 to 5</p>\n</body>\n</html>\n";
const std::string kNew = "<html>\n<body class=\"shop\">\n<p>Phone: 01234 567 (9 to 5)</p>\n<p>Open 9 to 5</p>\n</body>\n</html>\n";

const QString kLabelled = QStringLiteral(
    "=== Conflict: your version ===\n"
    "<p>Call 09876 543, ask for Anna</p>\n"
    "=== Conflict: the theme's version ===\n"
    "<p>Phone: 01234 567 (9 to 5)</p>\n"
    "=== End of conflict ===\n");

// The bytes the merged chunks give the file.
std::string Bytes(const CTemplateUpgrade& item) {
    std::string out;
    for (const auto& c : item.m_pUpgradedFile->m_chunks)
        out += std::string(std::string_view(c->m_strText)) + (c->m_bEndOfLine ? c->LineEnd() : std::string());
    return out;
}

TEST(ConflictLabelsTest, TheSidesOfAConflictShowOnLabelledLinesAndTheFileHasNoLabel) {
    Scratch s;
    auto item = MakeItem(s, "contact.html", kOld, kUser, kNew);
    CMergedText m;
    m.SetItem(item.get());
    const QString text = m.Fill(true);
    EXPECT_TRUE(text.contains(kLabelled)) << text.toStdString() << Describe(item->m_pUpgradedFile->m_chunks);
    EXPECT_EQ(Bytes(*item).find("==="), std::string::npos);
    // Every chunk still covers its own place, labels included.
    for (int i = 0; i < item->m_pUpgradedFile->Count(); ++i) {
        if (m.ShownLength(i) > 0) {
            EXPECT_EQ(m.ChunkAt(m.SpanStart(i)), i) << i;
        }
    }
}

struct LabelEdit {
    const char* name;
    QString from;       // replaced (its first place in the text) ...
    QString to;         // ... by this
    const char* bytes;  // a piece the file's bytes must hold afterwards
};

TEST(ConflictLabelsTest, EditsAtAndInsideTheLabelsNeverPutThemIntoTheFile) {
    const LabelEdit cases[] = {
        {"typing at the end of the user's side", "ask for Anna</p>\n", "ask for Anna!</p>\n", "ask for Anna!"},
        {"cutting into a label", "=== Conflict: the theme's", "=== Con", "Anna"},
        {"removing a whole label line", "=== End of conflict ===\n", "", "(9 to 5)"},
        {"deleting the conflict and its labels", kLabelled, "<p>Call us</p>\n", "Call us</p>"},
    };
    for (const LabelEdit& c : cases) {
        Scratch s;
        auto item = MakeItem(s, "contact.html", kOld, kUser, kNew);
        CMergedText m;
        m.SetItem(item.get());
        QString text = m.Fill(true);
        const int at = static_cast<int>(text.indexOf(c.from));
        ASSERT_GE(at, 0) << c.name;
        const CMergedText::EditResult r = m.ApplyChange(at, static_cast<int>(c.from.size()), c.to);
        ASSERT_TRUE(r.changed) << c.name;
        const std::string bytes = Bytes(*item);
        EXPECT_EQ(bytes.find("==="), std::string::npos) << c.name << "\n" << bytes;
        EXPECT_NE(bytes.find(c.bytes), std::string::npos) << c.name << "\n" << bytes;
        // The shown text is the chunks' text with labels wherever a conflict is left.
        text.replace(at, static_cast<int>(c.from.size()), c.to);
        if (r.relabel)
            text.replace(r.relabel->pos, r.relabel->removed, r.relabel->text);
        EXPECT_EQ(text, m.Text()) << c.name;
        CMergedText again;
        again.SetItem(item.get());
        EXPECT_EQ(again.Fill(true), m.Text()) << c.name;
        // Undo brings the conflict back, labelled as before.
        ASSERT_TRUE(m.Undo().has_value()) << c.name;
        EXPECT_TRUE(m.Text().contains(kLabelled)) << c.name << "\n" << m.Text().toStdString();
    }
}

TEST(ConflictLabelsTest, UseBothPutsTheSidesOnLinesOfTheirOwnWithTheUsersLineEnds) {
    test::FrameFixture f;
    const auto crlf = [](std::string t) {
        for (size_t i = t.find('\n'); i != std::string::npos; i = t.find('\n', i + 2))
            t.replace(i, 1, "\r\n");
        return t;
    };
    auto owned = MakeItem(f.s, "contact.html", crlf(kOld), crlf(kUser), crlf(kNew), 9);
    owned->m_strName = "contact.html";
    CTemplateUpgrade* item = owned.get();
    f.doc->m_items.push_back(std::move(owned));
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    f.doc->SetCurrentItem(item);
    CTemplateView* view = f.frame->TemplatePane()->MergedView();
    f.frame->SendCommand(ID_UPGRADED_SITE);  // the left view shows the same file
    const auto left = [&] { return f.frame->TemplatePane()->SimpleView()->TextControl()->toPlainText(); };
    EXPECT_TRUE(left().contains(kLabelled)) << left().toStdString();
    ASSERT_TRUE(view->GoToHunk(true, true));
    ASSERT_TRUE(view->Choose(ChunkChoice::kMineFirst));
    EXPECT_TRUE(left().contains(QStringLiteral("<p>Call 09876 543, ask for Anna</p>\n<p>Phone: 01234 567 (9 to 5)</p>\n")))
        << left().toStdString();
    // The left view follows an undo and a redo of the file it shows.
    ASSERT_TRUE(view->MergedControl()->Undo());
    EXPECT_TRUE(left().contains(kLabelled)) << left().toStdString();
    ASSERT_TRUE(view->MergedControl()->Redo());
    EXPECT_FALSE(left().contains(QStringLiteral("=== Conflict"))) << left().toStdString();
    EXPECT_NE(Bytes(*item).find("<p>Call 09876 543, ask for Anna</p>\r\n<p>Phone: 01234 567 (9 to 5)</p>\r\n"),
              std::string::npos)
        << Bytes(*item);
    EXPECT_EQ(view->FileCountsText(), QString("0 conflicts, 3 changes"));
    f.frame->SendCommand(ID_UPGRADE_TEMPLATE);
    const std::string written = f.s.Read("site_contact.html");
    EXPECT_NE(written.find("Anna</p>\r\n<p>Phone"), std::string::npos) << written;
    EXPECT_EQ(written.find("==="), std::string::npos) << written;
}

}  // namespace
}  // namespace kor::upgrader::views
