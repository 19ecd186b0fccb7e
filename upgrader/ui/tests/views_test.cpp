// The review views over a real document: typing, undo, keys, "Chunks removed",
// read-only items, the status line, colours from the colour menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include "framefixture.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/ui/colorbar.h"
#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/reviewfontdlg.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {
namespace {

using test::FrameFixture;

// The merged edit control of the frame's template pane, which most tests type into and read
// colours from.
CMergedEditCtrl* Merged(FrameFixture& f) { return f.frame->TemplatePane()->MergedView()->MergedControl(); }

using test::States;

using test::ColourAt;
using test::PutCaret;

TEST(MergedViewTest, TypingALetterMakesThatChunkNewUserAndLeavesTheOthers) {
    FrameFixture f;
    CTemplateUpgrade* item = f.Item("notes.txt");
    CMergedEditCtrl* edit = Merged(f);
    const std::vector<int> before = States(*item);
    ASSERT_EQ(before[3], kStateUserModified);
    ASSERT_EQ(before.back(), kStateNewTheme);
    // Chunk 3 is the user's own change, drawn blue; it is checked again after typing to show an
    // edit elsewhere leaves it alone.
    EXPECT_EQ(ColourAt(edit, item->m_pUpgradedFile->At(3)->m_nStart), QColor(0, 0, 255));

    PutCaret(edit, 10, 2);
    QTest::keyClick(edit, Qt::Key_Z);
    std::vector<int> expected = before;
    expected[10] = kStateNewUser;
    EXPECT_EQ(States(*item), expected);
    EXPECT_TRUE(item->m_bModified);
    EXPECT_EQ(item->m_pUpgradedFile->At(10)->m_strText, "lizne 10");
    // The typed chunk takes colour slot 4, while the untouched chunk 11 stays black, so only the
    // edited chunk is recoloured.
    EXPECT_EQ(ColourAt(edit, item->m_pUpgradedFile->At(10)->m_nStart), ToQColor(f.doc->m_colors[4]));
    EXPECT_EQ(ColourAt(edit, item->m_pUpgradedFile->At(3)->m_nStart), QColor(0, 0, 255));
    EXPECT_EQ(ColourAt(edit, item->m_pUpgradedFile->At(11)->m_nStart), QColor(0, 0, 0));

    // Undo restores the text and every proposed state.
    f.frame->SendCommand(ID_EDIT_UNDO);
    EXPECT_EQ(States(*item), before);
    EXPECT_EQ(item->m_pUpgradedFile->At(10)->m_strText, "line 10");
    EXPECT_EQ(ColourAt(edit, item->m_pUpgradedFile->At(10)->m_nStart), QColor(0, 0, 0));
}

TEST(MergedViewTest, EveryKindOfChangeMarksTheItemModified) {
    struct Key {
        const char* name;
        Qt::Key key;
        QString text;
    };
    // Keys with empty text are sent as plain key clicks; tilde and é carry explicit text because
    // Key_unknown has no text of its own.
    const Key keys[] = {
        {"Delete", Qt::Key_Delete, {}},   {"Backspace", Qt::Key_Backspace, {}}, {"Enter", Qt::Key_Return, {}},
        {"Tab", Qt::Key_Tab, {}},         {"tilde", Qt::Key_AsciiTilde, "~"},   {"non-ASCII letter", Qt::Key_unknown, QString::fromUtf8("\xc3\xa9")},
    };
    for (const Key& k : keys) {
        // A fresh fixture for each key, so one key's modification cannot hide another key doing
        // nothing.
        FrameFixture f;
        CTemplateUpgrade* item = f.Item("notes.txt");
        CMergedEditCtrl* edit = Merged(f);
        PutCaret(edit, 20, 2);
        if (k.text.isEmpty())
            QTest::keyClick(edit, k.key);
        else
            QTest::sendKeyEvent(QTest::Click, edit, k.key, k.text, Qt::NoModifier);
        EXPECT_TRUE(item->m_bModified) << k.name;
        int users = 0;
        // At least one chunk, not exactly one, because Enter, Delete and Backspace can split or
        // join lines and so change the chunk count.
        for (int st : States(*item))
            users += st == kStateNewUser;
        EXPECT_GE(users, 1) << k.name;
    }
}

TEST(MergedViewTest, DeletingALineInPlainTextMarksTheLineBefore) {
    FrameFixture f;
    CTemplateUpgrade* item = f.Item("notes.txt");
    CMergedEditCtrl* edit = Merged(f);
    QTextCursor c(edit->document()->findBlockByNumber(30));
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(item->m_pUpgradedFile->At(29)->m_nState, kStateNewUser);
    EXPECT_EQ(item->m_pUpgradedFile->At(30)->m_strText, "line 31");
    EXPECT_EQ(item->m_pUpgradedFile->At(30)->m_nState, kStateStandard);
}

TEST(MergedViewTest, ChunksRemovedHidesAndShowsDeletedChunksStruckThrough) {
    FrameFixture f;
    // The user deleted "b", which the new theme keeps.
    auto item = test::MakeItem(f.s, "del.txt", "a\nb\nc\nd\nx\n", "a\nc\ndd\nx\n", "a\nb\nc\nd\nx\ne\n", 9);
    item->m_strName = "del.txt";
    CTemplateUpgrade* p = item.get();
    f.doc->m_items.push_back(std::move(item));
    f.doc->SetCurrentItem(p);
    CMergedEditCtrl* edit = Merged(f);
    EXPECT_EQ(edit->toPlainText(), QString("a\nb\nc\ndd\nx\ne\n"));
    bool strike = false;
    EXPECT_EQ(ColourAt(edit, 2, &strike), ToQColor(f.doc->m_colors[3]));
    EXPECT_TRUE(strike);
    // The first toggle unchecks the command and hides the struck chunk, showing the text as it
    // will be written; the second brings it back.
    f.frame->SendCommand(ID_CHUNKS_REMOVED);
    EXPECT_FALSE(f.frame->CommandState(ID_CHUNKS_REMOVED).bChecked);
    EXPECT_EQ(edit->toPlainText(), QString("a\nc\ndd\nx\ne\n"));  // as the file is written
    f.frame->SendCommand(ID_CHUNKS_REMOVED);
    EXPECT_TRUE(f.frame->CommandState(ID_CHUNKS_REMOVED).bChecked);
    EXPECT_EQ(edit->toPlainText(), QString("a\nb\nc\ndd\nx\ne\n"));
}

TEST(MergedViewTest, AFileReplacedWithoutComparisonIsReadOnly) {
    FrameFixture f;
    CTemplateUpgrade* ro = f.Item("readonly.txt");
    f.doc->SetCurrentItem(ro);
    CMergedEditCtrl* edit = Merged(f);
    EXPECT_TRUE(edit->isReadOnly());
    const QString before = edit->toPlainText();
    // Cut, paste and a typed key must each leave the text as it was, and Cut must report itself
    // disabled.
    edit->selectAll();
    f.frame->SendCommand(ID_EDIT_CUT);
    f.frame->SendCommand(ID_EDIT_PASTE);
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(edit->toPlainText(), before);
    EXPECT_FALSE(f.frame->CommandState(ID_EDIT_CUT).bEnabled);
}

TEST(MergedViewTest, StatusLineShowsNameLineAndColumnAndAComparisonFailure) {
    FrameFixture f;
    CTemplateView* view = f.frame->TemplatePane()->MergedView();
    PutCaret(Merged(f), 4, 3);
    EXPECT_EQ(view->StatusLine(), QString(" notes.txt - Line 5, Column 4"));
    // The tool path is saved and put back, and the tool is switched on only around the key click,
    // so later tests compare as before.
    const std::string tool = CTemplateUpgrade::DiffToolPathInUse();
    CTemplateUpgrade::SetDiffToolPath("/nonexistent/diff");
    SetUseDiffTool(true);  // only the comparison tool can fail
    QTest::keyClick(Merged(f), Qt::Key_K);
    SetUseDiffTool(false);
    CTemplateUpgrade::SetDiffToolPath(tool);
    EXPECT_TRUE(view->StatusLine().contains("Comparison failed")) << view->StatusLine().toStdString();
    // A failed comparison must not mark any chunk deleted, and the typed line is still marked as
    // the user's.
    for (int st : States(*f.Item("notes.txt")))
        EXPECT_NE(st, kStateDeleted);
    EXPECT_EQ(f.Item("notes.txt")->m_pUpgradedFile->At(4)->m_nState, kStateNewUser);
}

// Clicks a colour button of the bar and chooses `colour` from the menu it opens.
void ChooseColour(CColorBar* bar, int nButton, const QString& colour) {
    // Armed before the click so it fires while the menu opened by the click is up; a failed ASSERT
    // returns from this lambda only. It checks the menu has 17 entries, triggers the one whose
    // text matches and closes the menu.
    QTimer::singleShot(50, [colour] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 17);
        for (QAction* a : menu->actions())
            if (a->text() == colour)
                a->trigger();
        menu->close();
    });
    QTest::mouseClick(bar->Button(nButton), Qt::LeftButton);
}

TEST(ColorBarTest, ChoosingRedForUserModifiedRecoloursTheUsersChunks) {
    FrameFixture f;
    CTemplateUpgrade* item = f.Item("notes.txt");
    CColorBar* bar = f.frame->TemplatePane()->ColorBar();
    // Red for user-modified goes to colour slot 1 as 255,0,0, and chunk 3, the user's change, is
    // redrawn in it.
    ChooseColour(bar, ID_COLOR_USER_MODIFIED, "Red");
    EXPECT_EQ(bar->ColorIndex(), 1);
    EXPECT_EQ(f.doc->m_colors[1], (Rgb{255, 0, 0}));
    EXPECT_EQ(ColourAt(Merged(f), item->m_pUpgradedFile->At(3)->m_nStart), QColor(255, 0, 0));
    EXPECT_EQ(CColorMenu::ColorOf(ID_COLOR_LAST), QApplication::palette().color(QPalette::WindowText));
}

TEST(ColorBarTest, ConflictChunksHaveTheirOwnColourAndButton) {
    FrameFixture f;
    // Original b, user mine, theme theirs on the same line: both sides are kept as two conflict
    // chunks between standard ones, drawn in slot 5.
    auto conflict = test::MakeItem(f.s, "both.txt", "a\nb\nc\n", "a\nmine\nc\n", "a\ntheirs\nc\n", 9);
    CTemplateUpgrade* both = conflict.get();
    f.doc->m_items.push_back(std::move(conflict));
    f.doc->SetCurrentItem(both);
    ASSERT_EQ(States(*both), (std::vector<int>{kStateStandard, kStateConflict, kStateConflict, kStateStandard}));
    CColorBar* bar = f.frame->TemplatePane()->ColorBar();
    ASSERT_NE(bar->Button(ID_COLOR_CONFLICT), nullptr);
    EXPECT_EQ(bar->Button(ID_COLOR_CONFLICT)->text(), "Conflict");
    for (int i : {1, 2})  // the user's line and the theme's, in the Conflict colour
        EXPECT_EQ(ColourAt(Merged(f), both->m_pUpgradedFile->At(i)->m_nStart), ToQColor(f.doc->m_colors[5]));

    // Fuchsia lands in slot 5 as 255,0,255; chunk 0, a standard chunk, keeps slot 0's colour.
    ChooseColour(bar, ID_COLOR_CONFLICT, "Fuchsia");
    EXPECT_EQ(bar->ColorIndex(), 5);
    EXPECT_EQ(f.doc->m_colors[5], (Rgb{255, 0, 255}));
    EXPECT_EQ(ColourAt(Merged(f), both->m_pUpgradedFile->At(1)->m_nStart), QColor(255, 0, 255));
    EXPECT_EQ(ColourAt(Merged(f), both->m_pUpgradedFile->At(0)->m_nStart), ToQColor(f.doc->m_colors[0]));
}

TEST(ColorBarTest, FontsOpensOnTheShownFaceAndBothViewsTakeFaceAndSizeOnly) {
    FrameFixture f;
    CTemplateUpgrade* item = f.Item("notes.txt");
    f.doc->SetCurrentItem(item);
    // Taken from QFontInfo, the face actually shown, which the dialog must open on rather than the
    // family that was requested.
    const QString shownFace = QFontInfo(Merged(f)->font()).family();
    QString openedFace;
    int openedSize = 0;
    // The dialog is modal, so this timer answers it: it records the face and size it opened with,
    // chooses DejaVu Sans, checks that 500 points is refused and 12 accepted, then accepts.
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<CReviewFontDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        openedFace = dlg->FaceBox()->currentFont().family();
        openedSize = dlg->SizeBox()->currentText().toInt();
        dlg->FaceBox()->setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
        EXPECT_FALSE(dlg->SetPointSize(500));
        EXPECT_TRUE(dlg->SetPointSize(12));
        dlg->accept();
    });
    f.frame->SendCommand(ID_FONTS);
    EXPECT_EQ(openedFace, shownFace);  // the face shown, not the family asked for
    EXPECT_EQ(openedSize, 10);
    const QFont chosen = f.frame->TemplatePane()->ReviewFont();
    EXPECT_EQ(chosen.family(), QString("DejaVu Sans"));
    EXPECT_EQ(chosen.pointSize(), 12);
    // Only face and size are taken from the dialog; bold and italic stay off, so the user's chunk
    // keeps its own bold cue from its colouring.
    EXPECT_FALSE(chosen.bold());
    EXPECT_FALSE(chosen.italic());
    for (QWidget* w : {static_cast<QWidget*>(Merged(f)),
                       static_cast<QWidget*>(f.frame->TemplatePane()->SimpleView()->TextControl())})
        EXPECT_EQ(w->font().family(), QString("DejaVu Sans"));
    // The user's change keeps its colour and its bold cue; common text stays upright.
    bool bold = false;
    EXPECT_EQ(ColourAt(Merged(f), item->m_pUpgradedFile->At(3)->m_nStart, nullptr, &bold),
              ToQColor(f.doc->m_colors[1]));
    EXPECT_TRUE(bold);
    EXPECT_FALSE(QFontInfo(Merged(f)->font()).italic());
}

TEST(SourceViewTest, VersionKeysKeepTheMergedViewsFirstLineAndAnotherFileStartsAtTheTop) {
    FrameFixture f;
    CSimpleTemplateView* src = f.frame->TemplatePane()->SimpleView();
    CMergedEditCtrl* edit = Merged(f);
    // Scrolls the merged view off the top so that keeping the first line in the source view can be
    // seen.
    edit->ScrollToLine(30);
    const int first = edit->FirstVisibleLine();
    ASSERT_GT(first, 0);
    // Activated so the Ctrl shortcuts reach the frame; the wait's result is ignored, as the key
    // checks below show any failure.
    f.frame->activateWindow();
    (void)QTest::qWaitForWindowActive(f.frame.get(), 1000);
    for (int i = 0; i < 4; ++i) {
        // Ctrl+1 to Ctrl+4 choose source modes 0 to 3; each mode must keep the merged view's first
        // line and caption its version name.
        QTest::keyClick(f.frame.get(), static_cast<Qt::Key>(Qt::Key_1 + i), Qt::ControlModifier);
        EXPECT_EQ(src->Mode(), i);
        EXPECT_EQ(src->FirstVisibleLine(), first) << "Ctrl+" << i + 1;
        EXPECT_EQ(src->Caption()->text(), QString(" ") + CSimpleTemplateView::VersionName(i));
    }
    f.doc->SetCurrentItem(f.Item("page.html"));
    EXPECT_EQ(src->FirstVisibleLine(), 0);
}

TEST(SourceViewTest, ScrollingOneViewScrollsTheOtherWithoutEcho) {
    FrameFixture f;
    CSimpleTemplateView* src = f.frame->TemplatePane()->SimpleView();
    CMergedEditCtrl* edit = Merged(f);
    // Each view's scroll bar value must carry over to the other, in both directions.
    src->TextControl()->verticalScrollBar()->setValue(120);
    EXPECT_EQ(edit->verticalScrollBar()->value(), 120);
    edit->verticalScrollBar()->setValue(40);
    EXPECT_EQ(src->TextControl()->verticalScrollBar()->value(), 40);
}

TEST(SiteViewTest, UpgradeTemplateWritesTheFileAndUpdatesTheRow) {
    FrameFixture f;
    CSiteView* site = f.frame->SiteView();
    // Three rows, because a settled file gets no row.
    ASSERT_EQ(site->List()->topLevelItemCount(), 3);  // the settled file is not listed
    CTemplateUpgrade* item = f.Item("notes.txt");
    const int row = site->RowOf(item);
    ASSERT_GE(row, 0);
    PutCaret(Merged(f), 0, 0);
    QTest::keyClicks(Merged(f), "X");
    f.frame->activateWindow();
    (void)QTest::qWaitForWindowActive(f.frame.get(), 1000);
    QTest::keyClick(f.frame.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(item->m_nStatus, kStatusSameOrAccepted);
    std::string expected = test::Lines(80) + "added\n";
    expected.replace(expected.find("line 3\n"), 7, "mine 3\n");
    expected.insert(0, "X");
    EXPECT_EQ(f.s.Read("site_notes.txt"), expected);
    QTreeWidgetItem* r = site->List()->topLevelItem(row);
    EXPECT_EQ(r->text(3), QString(kMsgUpgradedByUser));
    // The row's message and its icon, status image 2, both change in place.
    EXPECT_EQ(r->icon(0).pixmap(32, 16).toImage(), CSiteView::StatusImage(2).pixmap(32, 16).toImage());
    EXPECT_EQ(site->List()->topLevelItemCount(), 3);  // the row stays until the list is rebuilt
}

}  // namespace
}  // namespace kor::upgrader::views
