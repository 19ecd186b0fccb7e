// Working in the review window: a readable file list, finding the changes and
// conflicts, deciding per chunk, undo and redo, the conflict question, fonts,
// encodings, finding text, narrow windows and the preparation window.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "framefixture.h"
#include "platform/uiport.h"
#include "upgrader/ui/colorbar.h"
#include "upgrader/ui/findbar.h"
#include "upgrader/ui/overviewstrip.h"
#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/progresswindows.h"
#include "upgrader/ui/reviewfontdlg.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"
#include "upgrader/ui/toolicons.h"

namespace kor::upgrader::views {
namespace {

using test::ColourAt;
using test::FrameFixture;
using test::Lines;
using test::PutCaret;

using test::States;

// The fixture's document with two more files: "conflict.txt", where the user and
// the theme changed line 20 (shown as a conflict) and the theme changed line 50,
// and a file with a long name whose first change is at line 60.
class ReviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string user = Lines(80), neu = Lines(80);
        user.replace(user.find("line 20\n"), 8, "mine 20\n");
        neu.replace(neu.find("line 20\n"), 8, "theirs 20\n");
        neu.replace(neu.find("line 50\n"), 8, "theirs 50\n");
        auto conflict = test::MakeItem(f.s, "conflict.txt", Lines(80), user, neu, 5);
        conflict->m_strName = "conflict.txt";
        std::string late = Lines(80);
        late.replace(late.find("line 60\n"), 8, "mine 60\n");
        auto longName = test::MakeItem(f.s, "late.txt", Lines(80), late, Lines(80) + "end\n", 6);
        // The long name checks that list columns are wide enough to show whole names.
        longName->m_strName = "a_template_file_with_a_really_long_descriptive_name_for_the_shop.html";
        conflictItem = conflict.get();
        lateItem = longName.get();
        f.doc->m_items.push_back(std::move(conflict));
        f.doc->m_items.push_back(std::move(longName));
        // The list hint makes the site view show the two added files.
        f.doc->UpdateAllViews(kHintItemList, nullptr);
    }
    CTemplateView* View() { return f.frame->TemplatePane()->MergedView(); }
    CMergedEditCtrl* Edit() { return View()->MergedControl(); }
    // The merged chunk the caret is on.
    int Caret() { return Edit()->Model().ChunkAt(Edit()->textCursor().position()); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Activates the frame and waits up to one second; the wait's result is ignored and the key
        // is sent either way.
        f.frame->activateWindow();
        (void)QTest::qWaitForWindowActive(f.frame.get(), 1000);
        QTest::keyClick(Edit(), static_cast<Qt::Key>(key), mods);
    }

    FrameFixture f;
    CTemplateUpgrade* conflictItem = nullptr;
    CTemplateUpgrade* lateItem = nullptr;
};

TEST_F(ReviewTest, TheListShowsWholeNamesAndConditionsInAStableOrderAndKeepsTheCurrentFile) {
    CSiteView* site = f.frame->SiteView();
    COwnerDrawListCtrl* list = site->List();
    const QFontMetrics fm = list->fontMetrics();
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        for (int col : {1, 3}) {
            const QString text = list->topLevelItem(row)->text(col);
            // Cut returns its input unchanged when the text fits the width, so equality means
            // columns 1 and 3 show every name and condition in full.
            EXPECT_EQ(CEllipsisDelegate::Cut(text, fm, list->columnWidth(col)), text) << text.toStdString();
        }
    // The badges have a legend, the conflict's its own.
    const int conflictRow = site->RowOf(conflictItem);
    ASSERT_GE(conflictRow, 0);
    EXPECT_EQ(list->topLevelItem(conflictRow)->toolTip(0), CSiteView::StatusLegend(0, true));
    // The conflict's status picture must differ pixel for pixel from the ordinary picture for the
    // same status.
    EXPECT_NE(CSiteView::StatusImage(0, true).pixmap(32, 16).toImage(), CSiteView::StatusImage(0).pixmap(32, 16).toImage());
    EXPECT_TRUE(list->headerItem()->toolTip(0).contains("Conflict"));
    // Sorted by status, files of one status by name.
    site->SortBy(0);
    ASSERT_EQ(site->SortColumn(), 0);
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(1);
    // Files are grouped by status and sorted by name within each group; here the long name comes
    // first.
    EXPECT_EQ(names, (QStringList{"a_template_file_with_a_really_long_descriptive_name_for_the_shop.html",
                                  "conflict.txt", "notes.txt", "page.html", "readonly.txt"}));
    // "All Files" on and off keeps the current file.
    f.doc->SetCurrentItem(f.Item("page.html"));
    // Sends the command twice, switching "All Files" on and then off, and checks the current file
    // after each.
    for (int i = 0; i < 2; ++i) {
        f.frame->SendCommand(ID_ALL_FILES);
        EXPECT_EQ(f.doc->m_pCurrent, f.Item("page.html")) << i;
        EXPECT_EQ(list->currentItem()->text(1), QString("page.html")) << i;
    }
    // The line counts of the merged file: 81 lines, one of them new.
    const QTreeWidgetItem* notes = list->topLevelItem(site->RowOf(f.Item("notes.txt")));
    // Columns 4, 5 and 6 hold total, deleted and new lines: 80 lines plus the one line the theme
    // added gives 81, with 1 new.
    EXPECT_EQ(notes->text(4), QString("81"));
    EXPECT_EQ(notes->text(5), QString("0"));
    EXPECT_EQ(notes->text(6), QString("1"));
}

TEST_F(ReviewTest, AFileOpensAtItsFirstChangeAndTheKeysStepThroughChangesAndConflicts) {
    f.doc->SetCurrentItem(lateItem);
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 60);
    EXPECT_GT(Edit()->FirstVisibleLine(), 50);  // scrolled to it, a few lines above on screen

    f.doc->SetCurrentItem(conflictItem);
    const std::vector<ChunkHunk> hunks = View()->Hunks().All();
    // "mine 20" and "theirs 20" (the conflict), then "theirs 50".
    ASSERT_EQ(hunks.size(), 2u);
    EXPECT_TRUE(hunks[0].IsConflict());
    // Opening a file puts the caret on the first chunk of its first hunk.
    EXPECT_EQ(Caret(), hunks[0].first);
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        int hunk;  // expected hunk under the caret afterwards
    } steps[] = {
        {"F8: next change", Qt::Key_F8, Qt::NoModifier, 1},
        {"F8 at the last change stays", Qt::Key_F8, Qt::NoModifier, 1},
        {"Alt+Up: previous change", Qt::Key_Up, Qt::AltModifier, 0},
        {"Alt+Down: next change", Qt::Key_Down, Qt::AltModifier, 1},
        {"Ctrl+Shift+F8: previous conflict", Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier, 0},
        {"Ctrl+F8: no conflict after the only one", Qt::Key_F8, Qt::ControlModifier, 0},
        {"Shift+F8: no change before the first", Qt::Key_F8, Qt::ShiftModifier, 0},
    };
    // The steps run in order, and each starts where the previous one left the caret, so the
    // expected hunk depends on the rows above it.
    for (const auto& s : steps) {
        Key(s.key, s.mods);
        EXPECT_EQ(Caret(), hunks[static_cast<size_t>(s.hunk)].first) << s.name;
    }
    // The counts on the status bar, for the file and the site.
    EXPECT_EQ(f.frame->FileCountsText(), QString("1 conflict, 2 changes"));
    // "readonly.txt" (replaced without comparison) has one too.
    EXPECT_EQ(f.frame->SiteCountsText(), QString("2 files with conflicts, 5 to review"));
    // The conflict's two sides are told apart: each under its label (lines 20 and
    // 22), the user's in bold, and named.
    EXPECT_EQ(f.frame->StateText(), QString("Conflict: your version"));
    EXPECT_EQ(Edit()->document()->findBlockByNumber(20).text(), QString("=== Conflict: your version ==="));
    EXPECT_EQ(Edit()->document()->findBlockByNumber(22).text(), QString("=== Conflict: the theme's version ==="));
    // The user's side, under the first label, is bold and the theme's is not. isBold starts at the
    // opposite value, so a call that never sets it makes the check fail.
    for (const auto& [line, bold] : {std::pair{21, true}, std::pair{23, false}}) {
        bool isBold = !bold;
        const int pos = Edit()->document()->findBlockByNumber(line).position();
        EXPECT_EQ(ColourAt(Edit(), pos, nullptr, &isBold), ConflictColour(*f.doc)) << line;
        EXPECT_EQ(isBold, bold) << line;
    }
    PutCaret(Edit(), 23);
    EXPECT_EQ(f.frame->StateText(), QString("Conflict: the theme's version"));
    // The overview strip marks both and takes the view to a line on a click.
    const auto& marks = View()->Overview()->Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_TRUE(marks[0].bConflict);
    EXPECT_EQ(marks[1].firstLine, 54);  // line 51 below the conflict's three label lines
    // Emitting the signal directly stands in for a mouse click on the strip.
    emit View()->Overview()->lineClicked(70);
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 70);
}

// Each row starts from the unresolved conflict, because every row ends with Ctrl+Z.
TEST_F(ReviewTest, EachChoiceIsOneStepThatUndoAndRedoTakeBackWithTheColours) {
    f.doc->SetCurrentItem(conflictItem);
    const std::vector<int> before = States(*conflictItem);
    const QString shown = Edit()->toPlainText();
    const struct {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* line20;  // the merged text at line 20 afterwards
        int state;           // its chunk's state
    } rows[] = {
        {"Alt+M: my version", Qt::Key_M, Qt::AltModifier, "mine 20", kStateUserModified},
        {"Alt+T: the theme's version", Qt::Key_T, Qt::AltModifier, "theirs 20", kStateNewTheme},
        {"Alt+B: both, mine first", Qt::Key_B, Qt::AltModifier, "mine 20", kStateUserModified},
        {"Alt+Shift+B: both, theme first", Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier, "theirs 20", kStateNewTheme},
    };
    for (const auto& r : rows) {
        PutCaret(Edit(), 20);
        Key(r.key, r.mods);
        // The chunk looked up with 20 must hold the chosen side's text and state after the key.
        const CTemplateChunk* c = conflictItem->m_pUpgradedFile->At(20);
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->m_strText, r.line20) << r.name;
        EXPECT_EQ(c->m_nState, r.state) << r.name;
        EXPECT_EQ(ColourAt(Edit(), c->m_nStart), FormatOfState(*f.doc, r.state, Qt::black).foreground().color()) << r.name;
        // Any of the four choices resolves the file's only conflict.
        EXPECT_EQ(View()->Hunks().ConflictCount(), 0) << r.name;
        EXPECT_TRUE(conflictItem->m_bModified) << r.name;
        // One Ctrl+Z must undo the whole choice in a single step: the states, the shown text and
        // the conflict colour all return.
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(States(*conflictItem), before) << r.name;
        EXPECT_EQ(Edit()->toPlainText(), shown) << r.name;
        EXPECT_EQ(ColourAt(Edit(), conflictItem->m_pUpgradedFile->At(20)->m_nStart), ConflictColour(*f.doc)) << r.name;
    }
    // Redo brings the last choice back.
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(conflictItem->m_pUpgradedFile->At(20)->m_strText, "theirs 20");
    EXPECT_EQ(conflictItem->m_pUpgradedFile->At(21)->m_strText, "mine 20");
    // The choices need a changed chunk under the caret.
    PutCaret(Edit(), 5);
    // The caret is on a line with no changed chunk, so the choice command is disabled there.
    EXPECT_FALSE(f.frame->CommandState(ID_USE_MINE).bEnabled);
    PutCaret(Edit(), 51);  // "theirs 50", one line lower now
    EXPECT_TRUE(f.frame->CommandState(ID_USE_MINE).bEnabled);
}

TEST_F(ReviewTest, AHundredEditsComeBackOneByOneWithTheirStates) {
    f.doc->SetCurrentItem(f.Item("notes.txt"));
    CTemplateUpgrade* item = f.Item("notes.txt");
    const QString shown = Edit()->toPlainText();
    const std::vector<int> before = States(*item);
    std::vector<QString> texts;
    for (int i = 0; i < 100; ++i) {
        PutCaret(Edit(), i % 80);  // a new line each time: separate steps
        QTest::keyClick(Edit(), Qt::Key_Q);
        texts.push_back(Edit()->toPlainText());
    }
    f.frame->UpdateCommandUI();
    EXPECT_TRUE(f.frame->isWindowModified());
    // Before each undo the text must match the snapshot taken right after that edit. After 100
    // undos the original text is back.
    for (int i = 99; i >= 0; --i) {
        ASSERT_EQ(Edit()->toPlainText(), texts[static_cast<size_t>(i)]) << i;
        f.frame->SendCommand(ID_EDIT_UNDO);
    }
    EXPECT_EQ(Edit()->toPlainText(), shown);
    EXPECT_EQ(States(*item), before);
    // The restored chunk must also get back the colour at index 1 of the document's colours, not
    // just its text.
    EXPECT_EQ(ColourAt(Edit(), item->m_pUpgradedFile->At(3)->m_nStart), ToQColor(f.doc->m_colors[1]));
    f.frame->SendCommand(ID_EDIT_REDO);
    EXPECT_EQ(Edit()->toPlainText(), texts[0]);
}

TEST_F(ReviewTest, UpgradeOnAFileWithConflictsAsksAndByDefaultWritesNothing) {
    test::Scratch logs;
    setenv("KOR_UI_ANSWERS", "", 1);  // nobody answers: every box takes its default
    setenv("KOR_UI_LOG", logs.Path("ui.log").c_str(), 1);
    f.doc->SetCurrentItem(conflictItem);
    f.frame->SendCommand(ID_UPGRADE_TEMPLATE);
    // Only the answers variable is cleared here; KOR_UI_LOG stays set.
    unsetenv("KOR_UI_ANSWERS");
    EXPECT_NE(logs.Read("ui.log").find("The file 'conflict.txt' still has conflicts"), std::string::npos)
        << logs.Read("ui.log");
    // The log records that the question was answered with its default.
    EXPECT_NE(logs.Read("ui.log").find("\tdefault"), std::string::npos);
    EXPECT_EQ(conflictItem->m_nStatus, kStatusAwaitingApproval);
    // Declining leaves the file awaiting approval, and no site file is written.
    EXPECT_FALSE(fs::Exists(f.s.Path("site_conflict.txt")));
}

TEST_F(ReviewTest, FontsWithOkAndNoChangeKeepsTheFontAndTabsStayFourCharacters) {
    const QFont before = f.frame->TemplatePane()->ReviewFont();
    const QFont editFont = Edit()->font();
    // ID_FONTS opens a modal dialog. This timer fires inside the dialog's event loop and presses
    // OK without any change.
    QTimer::singleShot(50, [] {
        if (auto* dlg = qobject_cast<CReviewFontDlg*>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    f.frame->SendCommand(ID_FONTS);
    EXPECT_EQ(f.frame->TemplatePane()->ReviewFont(), before);
    EXPECT_EQ(Edit()->font(), editFont);
    // A tab stop must span four space advances of the edit's own font.
    EXPECT_DOUBLE_EQ(Edit()->tabStopDistance(), QFontMetricsF(Edit()->font()).horizontalAdvance(' ') * 4);
    f.frame->SendCommand(ID_TAB_WIDTH_8);
    EXPECT_DOUBLE_EQ(Edit()->tabStopDistance(), QFontMetricsF(Edit()->font()).horizontalAdvance(' ') * 8);
    // Sets the tab width back to four after the check of eight.
    f.frame->SendCommand(ID_TAB_WIDTH_4);
}

TEST_F(ReviewTest, AWindows1252EuroShowsAsEuroAndIsWrittenBackAsOneByte) {
    // The user's version holds the single byte 0x80, which is not valid UTF-8.
    auto item = test::MakeItem(f.s, "euro.txt", "price\nx\n", "price 10 \x80\nx\n", "price\nx\ny\n", 7);
    item->m_strName = "euro.txt";
    CTemplateUpgrade* p = item.get();
    f.doc->m_items.push_back(std::move(item));
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    f.doc->SetCurrentItem(p);
    // Read as Windows-1252, byte 0x80 is the euro sign, U+20AC, whose UTF-8 bytes are E2 82 AC.
    EXPECT_EQ(Edit()->document()->findBlockByNumber(0).text(), QString::fromUtf8("price 10 \xe2\x82\xac"));
    EXPECT_EQ(f.frame->EncodingText(), QString("Windows-1252, LF"));
    EXPECT_FALSE(f.frame->CommandState(ID_ENCODING_UTF8).bEnabled);  // the bytes are not UTF-8
    EXPECT_TRUE(f.frame->CommandState(ID_ENCODING_WINDOWS1252).bChecked);
    PutCaret(Edit(), 1, 1);
    QTest::sendKeyEvent(QTest::Click, Edit(), Qt::Key_unknown, QString::fromUtf8("\xe2\x82\xac"), Qt::NoModifier);
    f.frame->SendCommand(ID_UPGRADE_TEMPLATE);
    // The typed euro is written back as the single byte 0x80, and the theme's new "y" line is
    // merged in.
    EXPECT_EQ(f.s.Read("site_euro.txt"), "price 10 \x80\nx\x80\ny\n");
    // Latin-1 shows the same byte as what it is there.
    f.frame->SendCommand(ID_ENCODING_LATIN1);
    // Latin-1 maps byte 0x80 to the control character U+0080.
    EXPECT_EQ(Edit()->document()->findBlockByNumber(0).text(), QString("price 10 ") + QChar(0x80));
}

TEST_F(ReviewTest, FindGoesToTheTextAndRoundTheEnd) {
    f.doc->SetCurrentItem(f.Item("notes.txt"));
    f.frame->SendCommand(ID_EDIT_FIND);
    CFindBar* bar = f.frame->TemplatePane()->FindBar();
    ASSERT_TRUE(bar->isVisible());
    bar->Field()->setText("line 7");
    QTest::keyClick(bar->Field(), Qt::Key_Return);
    EXPECT_EQ(Edit()->textCursor().selectedText(), QString("line 7"));
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 7);
    f.frame->SendCommand(ID_EDIT_REPEAT);  // "line 70"
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 70);
    f.frame->SendCommand(ID_EDIT_REPEAT);  // .. 79, then round the end
    for (int i = 0; i < 9; ++i)
        f.frame->SendCommand(ID_EDIT_REPEAT);
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 7);
    f.frame->SendCommand(ID_FIND_PREVIOUS);
    EXPECT_EQ(Edit()->textCursor().blockNumber(), 79);
}

TEST_F(ReviewTest, TheSourceViewFollowsChunksNotPixels) {
    // The new theme added twenty lines at the top.
    std::string neu;
    for (int i = 0; i < 20; ++i)
        neu += "new " + std::to_string(i) + "\n";
    std::string user = Lines(80);
    user.replace(user.find("line 3\n"), 7, "mine 3\n");
    auto item = test::MakeItem(f.s, "shift.txt", Lines(80), user, neu + Lines(80), 8);
    item->m_strName = "shift.txt";
    CTemplateUpgrade* p = item.get();
    f.doc->m_items.push_back(std::move(item));
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    f.doc->SetCurrentItem(p);
    f.frame->SendCommand(ID_ORIGINAL_SITE);
    CSimpleTemplateView* src = f.frame->TemplatePane()->SimpleView();
    Edit()->ScrollToLine(40);  // "line 20" in the merged file
    EXPECT_EQ(src->FirstVisibleLine(), 20);
    ScrollToLineOf(src->TextControl(), 30);  // and back: "line 30" is merged line 50
    EXPECT_EQ(Edit()->FirstVisibleLine(), 50);
    Edit()->ScrollToLine(5);  // inside the lines only the theme has: beside the place they go
    EXPECT_EQ(src->FirstVisibleLine(), 0);
}

TEST_F(ReviewTest, At800And640PixelsEveryToolStaysReachable) {
    CTemplateFrmWnd* pane = f.frame->TemplatePane();
    for (const int width : {800, 640}) {
        f.frame->resize(width, 600);
        QApplication::processEvents();
        EXPECT_EQ(f.frame->width(), width);
        // The colour buttons stand three to a row.
        EXPECT_TRUE(pane->ColorBar()->IsCompact()) << width;
        for (QToolBar* bar : f.frame->findChildren<QToolBar*>()) {
            if (!bar->isVisible())
                continue;
            for (QAction* a : bar->actions()) {
                QWidget* w = bar->widgetForAction(a);
                if (!w || a->isSeparator())
                    continue;
                // The widget's rectangle, in frame coordinates, must lie wholly inside the frame
                // for its tool to count as reachable.
                const QRect r(w->mapTo(f.frame.get(), QPoint(0, 0)), w->size());
                EXPECT_TRUE(w->isVisible() && f.frame->rect().contains(r))
                    << width << " " << bar->objectName().toStdString() << " " << a->text().toStdString();
            }
        }
        // Walks the colour command ids from standard to conflict, checking that each button lies
        // inside the frame.
        for (int id = ID_COLOR_STANDARD; id <= ID_COLOR_CONFLICT; ++id) {
            QWidget* b = pane->ColorBar()->Button(id);
            EXPECT_TRUE(f.frame->rect().contains(QRect(b->mapTo(f.frame.get(), QPoint(0, 0)), b->size())))
                << width << " " << id;
        }
    }
    f.frame->resize(1400, 700);  // room for both bars, the six colour buttons included
    QApplication::processEvents();
    EXPECT_TRUE(pane->BarsShareARow());
    EXPECT_FALSE(pane->ColorBar()->IsCompact());
}

// The height given to the list pane must survive closing and reopening the frame.
TEST_F(ReviewTest, TheListPaneTakesAnyHeightAndKeepsIt) {
    f.frame->resize(1000, 700);
    QApplication::processEvents();
    // Gives the list pane 460 pixels and the pane below it 120.
    f.frame->Splitter()->setSizes({460, 120});
    QApplication::processEvents();
    const int site = f.frame->SiteView()->height();
    EXPECT_GE(site, 440);
    f.CloseFrame();
    f.OpenFrame();
    f.frame->resize(1000, 700);
    QApplication::processEvents();
    // Allows 10 pixels of difference after the reopen.
    EXPECT_NEAR(f.frame->SiteView()->height(), site, 10);
}

TEST(ToldApartTest, StatesDifferWithoutTheirColoursAndToolsHaveTheirOwnPictures) {
    test::EnsureApp();
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    // Everything a state's text looks like, its colour aside.
    const auto look = [&](int state) {
        // The text's look without its foreground colour: weight, italic, underline style,
        // strike-out and background colour.
        const QTextCharFormat f = FormatOfState(doc, state, Qt::black);
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(f.fontWeight())
            .arg(f.fontItalic())
            .arg(static_cast<int>(f.underlineStyle()))
            .arg(f.fontStrikeOut())
            .arg(f.background().color().name());
    };
    const int states[] = {kStateStandard, kStateUserModified, kStateNewTheme, kStateDeleted, kStateNewUser, kStateConflict};
    // Checks each unordered pair of states once, so every pair must differ in something other than
    // colour.
    for (int a : states) {
        for (int b : states) {
            if (a < b) {
                EXPECT_NE(look(a), look(b)) << a << " and " << b;
            }
        }
    }
    // Computes the contrast of the conflict colour against white, using sRGB linearisation and
    // relative luminance. For example, pure red has luminance 0.2126 and gives 1.05 / 0.2626,
    // about 4.0, below the 4.5 required.
    const double contrast = [](const QColor& c) {
        const auto lin = [](double s) { return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
        return 1.05 / (0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF()) + 0.05);
    }(ConflictColour(doc));
    EXPECT_GE(contrast, 4.5);
    const int tools[] = {ID_EDIT_CUT,  ID_FILE_PRINT,   ID_ORIGINAL_THEME, ID_ORIGINAL_SITE,
                         ID_NEW_THEME, ID_UPGRADED_SITE, ID_UPGRADE_SITE};
    // Every pair of listed tools must have different 16-pixel pictures.
    for (int a : tools) {
        for (int b : tools) {
            if (a < b) {
                EXPECT_NE(CommandIcon(a).pixmap(16, 16).toImage(), CommandIcon(b).pixmap(16, 16).toImage()) << a << " " << b;
            }
        }
    }
}

TEST(PrepareWindowTest, HasATitleAndACancelThatIsReportedOnce) {
    test::EnsureApp();
    CPrepareProgressWnd w(nullptr);
    EXPECT_EQ(w.windowTitle(), QString("Preparing Site Files Upgrade..."));
    EXPECT_FALSE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.IsCancelled());
    QTest::mouseClick(w.CancelButton(), Qt::LeftButton);
    // Reading the cancellation clears it, so a second call reports false.
    EXPECT_TRUE(w.IsCancelled());
    EXPECT_FALSE(w.IsCancelled());
}

}  // namespace
}  // namespace kor::upgrader::views
