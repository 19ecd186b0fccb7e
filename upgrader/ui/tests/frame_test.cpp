// The main window's saved layout and list settings, the options dialog, the
// progress windows and the list control's cut cells.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "framefixture.h"
#include "platform/registry.h"
#include "upgrader/ui/diffoptionsdlg.h"
#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/progresswindows.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {
namespace {

using test::FrameFixture;

// Deletes the program's whole settings key for the current user so the next window opens as on a
// first start; the application object is made first, and the outcome of the delete is discarded,
// so a run with no key yet goes on as well.
void ClearSettings() {
    test::EnsureApp();
    reg::Hive hive;
    (void)hive.DeleteKey(reg::Root::CurrentUser, "Software\\Korvane\\KorSiteUpgrader7");
}

// Closing the window is what writes the layout here: the stored left and top equal the fixture's
// geometry of 10, 10, and each size value and both bar states, the main one and the one under the
// Templates subkey, must exist.
TEST(MainFrameTest, FirstStartUsesTheDefaultsAndClosingStoresTheLayout) {
    ClearSettings();
    FrameFixture f;
    f.CloseFrame();
    reg::Hive hive;
    // Reads a stored value with 12345 as the fallback, so an EXPECT_NE against 12345 only checks
    // that the value was written, not what it is.
    const auto dw = [&](const char* name) {
        return hive.GetDwordOr(reg::Root::CurrentUser, SettingsKey(), name, 12345);
    };
    EXPECT_EQ(dw("WndLeft"), 10u);
    EXPECT_EQ(dw("WndTop"), 10u);
    EXPECT_EQ(dw("WndMinimised"), 0u);
    EXPECT_NE(dw("SiteViewHeight"), 12345u);
    EXPECT_NE(dw("TmplViewHeight"), 12345u);
    EXPECT_NE(dw("SimpleViewWidth"), 12345u);
    EXPECT_NE(dw("UpdateViewWidth"), 12345u);
    EXPECT_EQ(dw("SimpleViewShows"), 0u);
    EXPECT_FALSE(ReadBarState(SettingsKey()).empty());
    EXPECT_FALSE(ReadBarState(SettingsKey() + "\\Templates").empty());
}

TEST(MainFrameTest, PlacementStatesAreStoredAsTheyWere) {
    struct Case {
        const char* name;
        Qt::WindowStates states;
        uint32_t minimised, maximised;
    };
    // The third case minimises a window that is already maximised; both flags must then be stored
    // as 1.
    const Case cases[] = {
        {"normal", Qt::WindowNoState, 0, 0},
        {"maximised", Qt::WindowMaximized, 0, 1},
        {"minimised from maximised", Qt::WindowMaximized, 1, 1},
    };
    for (const Case& c : cases) {
        ClearSettings();
        FrameFixture f;
        f.frame->setWindowState(c.states);
        // Minimised is added on top of the maximised state rather than set alone, so the maximised
        // flag stays in the window state.
        if (c.minimised)
            f.frame->setWindowState(c.states | Qt::WindowMinimized);
        QApplication::processEvents();
        f.CloseFrame();
        // The fallback 9 is neither 0 nor 1, so a value that was never written fails both checks.
        EXPECT_EQ(ReadSetting("WndMinimised", 9), c.minimised) << c.name;
        EXPECT_EQ(ReadSetting("WndMaximised", 9), c.maximised) << c.name;
        f.OpenFrame();  // the fixture shows it normal again; the stored states were read
    }
}

TEST(MainFrameTest, SortOrderAndColumnWidthsComeBackAfterARestart) {
    ClearSettings();
    FrameFixture f;
    CSiteView* site = f.frame->SiteView();
    // First run: columns sized to their headers.
    EXPECT_EQ(site->List()->columnWidth(2), site->List()->HeaderWidth(2));
    QHeaderView* header = site->List()->header();
    // Clicks five pixels into the header of column 1; the test expects two clicks on the same
    // header to end in descending order on that column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(1) + 5, 5));
    EXPECT_EQ(site->SortColumn(), 1);
    EXPECT_TRUE(site->SortDescending());
    site->List()->setColumnWidth(2, 333);
    // Shows all files for this run, 4 rows instead of the 3 awaiting approval, to check after the
    // restart that this toggle, unlike the sort and the widths, is not brought back.
    f.frame->SendCommand(ID_ALL_FILES);
    EXPECT_TRUE(site->ShowAll());
    EXPECT_EQ(site->List()->topLevelItemCount(), 4);
    f.CloseFrame();

    f.OpenFrame();
    site = f.frame->SiteView();
    EXPECT_EQ(site->SortColumn(), 1);
    EXPECT_TRUE(site->SortDescending());
    EXPECT_EQ(site->List()->columnWidth(2), 333);
    EXPECT_FALSE(site->ShowAll());  // every start lists only the files awaiting approval
    ASSERT_EQ(site->List()->topLevelItemCount(), 3);
    // Descending by name in column 1: readonly.txt first, then page.html, and notes.txt last;
    // copied.txt, the settled item, is the one left out.
    EXPECT_EQ(site->List()->topLevelItem(0)->text(1), QString("readonly.txt"));
    EXPECT_EQ(site->List()->topLevelItem(2)->text(1), QString("notes.txt"));
}

TEST(MainFrameTest, AStoredNegativeSortColumnCountsAsZero) {
    ClearSettings();
    // -3 cast to uint32_t is stored as 4294967293; the frame must read that back as column 0
    // instead of an out-of-range column.
    WriteSetting("SiteViewSortCol", static_cast<uint32_t>(-3));
    FrameFixture f;
    EXPECT_EQ(f.frame->SiteView()->SortColumn(), 0);
}

TEST(MainFrameTest, LastColumnIsNeverNarrowerThanTwelvePixels) {
    ClearSettings();
    FrameFixture f;
    COwnerDrawListCtrl* list = f.frame->SiteView()->List();
    const int last = list->columnCount() - 1;
    // Asking for a width of 0 on the last section must leave it at the 12-pixel floor.
    list->header()->resizeSection(last, 0);
    EXPECT_EQ(list->columnWidth(last), 12);
}

TEST(ListControlTest, LongCellsAreCutWithDotsAndShownWholeAsToolTip) {
    test::EnsureApp();
    const QFontMetrics fm(QApplication::font());
    const QString longName = "a_really_long_template_file_name_that_does_not_fit.html";
    // Cut must end a too-long text in three dots and leave at least 6 of the 80 pixels free, while
    // a text that fits, such as "short" at 200 pixels, comes back unchanged.
    const QString cut = CEllipsisDelegate::Cut(longName, fm, 80);
    EXPECT_TRUE(cut.endsWith("...")) << cut.toStdString();
    EXPECT_LE(fm.horizontalAdvance(cut), 80 - 6);
    EXPECT_EQ(CEllipsisDelegate::Cut("short", fm, 200), QString("short"));

    COwnerDrawListCtrl list;
    list.setHeaderLabels({"Status", "File"});
    list.setColumnWidth(1, 80);
    auto* row = new QTreeWidgetItem(&list);
    row->setText(1, longName);
    list.resize(300, 200);
    list.show();
    QApplication::processEvents();
    const QRect cell = list.visualItemRect(row);
    // Ten pixels into the narrow File column on the row's line, a tooltip help event sent to the
    // viewport must show the whole name.
    const QPoint at(list.header()->sectionViewportPosition(1) + 10, cell.center().y());
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), longName);
}

TEST(MainFrameTest, ScreenshotsAreSavedForEachVersionAndToggle) {
    ClearSettings();
    FrameFixture f;
    const std::string dir = f.s.Path("shots");
    // A file with conflicts too, for the pictures of the conflict.
    auto conflict = test::MakeItem(f.s, "c.txt", "a\nb\n", "a\nmine\n", "a\ntheirs\n", 9);
    conflict->m_strName = "c.txt";
    CTemplateUpgrade* c = conflict.get();
    f.doc->m_items.push_back(std::move(conflict));
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    auto files = SaveScreenshots(*f.frame, dir);
    ASSERT_TRUE(files) << files.error().message;
    std::vector<std::string> names;
    for (const std::string& file : *files)
        names.push_back(file.substr(dir.size() + 1));
    EXPECT_EQ(names, (std::vector<std::string>{"mainframe.png", "original-theme.png", "original-site.png",
                                               "new-theme.png", "upgraded-site.png", "chunks-removed-toggled.png",
                                               "all-files.png", "review-merged.png", "review-conflict.png",
                                               "review-use-my-version.png", "narrow-800.png", "preparation.png"}));
    // The pictures decide nothing: the conflict is as it was.
    EXPECT_EQ(test::States(*c), (std::vector<int>{0, kStateConflict, kStateConflict}));
    for (const std::string& file : *files)
        EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull()) << file;
    EXPECT_FALSE(f.frame->SiteView()->ShowAll());  // toggles are put back
    // The pane sizes are checked after the pictures, so any resizing done for them, such as the
    // narrow 800 one, must have been undone.
    EXPECT_GT(f.frame->TemplatePane()->height(), 100);
    EXPECT_GT(f.frame->SiteView()->height(), 50);
    EXPECT_GT(f.frame->TemplatePane()->MergedView()->width(), 100);
}

TEST(MainFrameTest, PrintSetupOpensThePrinterDialog) {
    FrameFixture f;
    EXPECT_TRUE(f.frame->CommandState(ID_FILE_PRINT_SETUP).bEnabled);
    bool shown = false;
    // The print dialog runs its own modal loop inside SendCommand, so this timer fires while it is
    // open, records whether the modal widget is a QPrintDialog and rejects it so SendCommand can
    // return.
    QTimer::singleShot(50, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        shown = dlg != nullptr;
        if (QWidget* w = QApplication::activeModalWidget())
            static_cast<QDialog*>(w)->reject();
    });
    f.frame->SendCommand(ID_FILE_PRINT_SETUP);
    EXPECT_TRUE(shown);
}

TEST(DiffOptionsTest, WithoutACurrentItemOnlyCancelWorks) {
    FrameFixture f;
    f.doc->SetCurrentItem(nullptr);
    CDiffOptionsDlg dlg(*f.doc);
    // The dialog's option boxes have the ids 1005 to 1008; with no current item all four and OK
    // stay disabled.
    for (int id = 1005; id <= 1008; ++id)
        EXPECT_FALSE(dlg.Box(id)->isEnabled()) << id;
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
}

TEST(DiffOptionsTest, TickingAllSpacesComparesTheFileAgainWithEleven) {
    FrameFixture f;
    CTemplateUpgrade* item = f.Item("page.html");
    f.doc->SetCurrentItem(item);
    // The item's comparison options start at 9 and the dialog shows 1005 and 1008 ticked; ticking
    // 1007 and pressing OK must store 11 on the item.
    ASSERT_EQ(item->m_nDiffOptions, 9);
    CDiffOptionsDlg dlg(*f.doc);
    EXPECT_TRUE(dlg.Box(1005)->isChecked());
    EXPECT_TRUE(dlg.Box(1008)->isChecked());
    dlg.Box(1007)->setChecked(true);
    dlg.OkButton()->click();
    EXPECT_EQ(item->m_nDiffOptions, 11);
}

TEST(ProgressWindowTest, SmallWindowShowsPercentCancelAndDisablesItsOwner) {
    test::EnsureApp();
    QWidget owner;
    owner.show();
    {
        // While the small window lives its owner is disabled; leaving this scope destroys it and
        // the owner must be enabled again.
        CSmallProgressWnd w("Saving...", true, &owner);
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_EQ(w.PercentText(), QString(" 0 %"));
        EXPECT_EQ(w.windowTitle(), QString("Saving..."));
        w.SetPercent(40);
        EXPECT_EQ(w.PercentText(), QString("40%"));
        EXPECT_FALSE(w.IsCancelled());
        QTest::mouseClick(w.findChild<QPushButton*>(), Qt::LeftButton);
        EXPECT_TRUE(w.IsCancelled());
        EXPECT_FALSE(w.IsCancelled());  // asking clears the flag
    }
    EXPECT_TRUE(owner.isEnabled());
    CPrepareProgressWnd large(&owner);
    large.SetPercent(7);
    large.SetText("Welcome!");
    EXPECT_EQ(large.PercentText(), QString("7%"));
    EXPECT_EQ(large.StageText(), QString("Welcome!"));
    EXPECT_FALSE(large.IsCancelled());
    CUpgraderQtPort port;
    // OpenProgress gives the large preparation window for the first call and the small one for the
    // second; the two calls differ in title and in the flag.
    EXPECT_NE(dynamic_cast<CPrepareProgressWnd*>(port.OpenProgress("Preparing Site Files Upgrade...", false).get()), nullptr);
    EXPECT_NE(dynamic_cast<CSmallProgressWnd*>(port.OpenProgress("Loading...", true).get()), nullptr);
}

}  // namespace
}  // namespace kor::upgrader::views
