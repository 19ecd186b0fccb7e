// The wizard's windows offscreen: the SSL usage page's boxes and Next, the script id
// field and its range, the review text per mode, pasting into a validating field, the
// progress window over its owner, context help, the About box and the sheet's end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "netwizard/frame/contexthelp.h"
#include "netwizard/frame/tests/frametestsupport.h"
#include "netwizard/pages/tests/pagesrig.h"
#include "netwizard/ui/aboutbox.h"
#include "netwizard/ui/directorytreeview.h"
#include "netwizard/ui/filterededit.h"
#include "netwizard/ui/helppopup.h"
#include "netwizard/ui/pageview.h"
#include "netwizard/ui/waitdialogwnd.h"
#include "netwizard/ui/wizardsheet.h"

namespace kor::netwizard::views {
namespace {

using test::ScriptedUi;

// This is one application for the whole test program, made on the first call and never deleted,
// since a process holds a single QApplication and every test needs it.
QApplication& App() {
    static int argc = 1;
    static char name[] = "netwizard_ui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);  // lives until the test program ends
    return *app;
}

// Clicks a check box or radio button on its indicator (its middle may lie beyond its text).
void Click(QAbstractButton* button) {
    ASSERT_TRUE(button);
    // Clicking 6 pixels in from the left at mid-height hits the indicator; a click at the widget's
    // centre could land on empty space past the text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A sheet over fresh records, shown and active so that focus and clicks work.
struct Sheet {
    // prepare fills both records before the sheet reads them. The sheet is shown and activated
    // because, offscreen, nothing makes it active, and focus checks and key clicks need an active
    // window.
    explicit Sheet(int sslMode, bool brochure = false, void (*prepare)(NetworkSettings&, NetworkSettings&) = nullptr) {
        App();
        if (prepare) prepare(main, secure);
        WizardOptions options;
        options.sslMode = sslMode;
        options.brochureOnly = brochure;
        options.dataDirectory = test::HostDataDirectory();  // the applet files of the directories page
        window = std::make_unique<CWizardSheet>(options, main, secure);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
    }
    void Next() { QTest::mouseClick(window->NextButton(), Qt::LeftButton); }
    int Current() const { return window->Controller().Current()->PageId(); }
    void NextUntil(int pageId) {
        // The loop stops after 20 clicks so that a page which refuses Next cannot loop forever;
        // callers then assert the page was reached.
        for (int i = 0; i < 20 && Current() != pageId; ++i) Next();
    }
    template <class W>
    W* Field(const char* name) {
        // This returns null both when no control has the name and when its widget is not a W.
        return qobject_cast<W*>(window->CurrentView()->WidgetByName(name));
    }

    NetworkSettings main;
    NetworkSettings secure;
    std::unique_ptr<CWizardSheet> window;
};

TEST(SheetWindow, SslUsageBoxesAndTheNextButton) {
    ScriptedUi ui;
    // SSL mode 1 is the part-of-the-site mode, the only one that shows this page's boxes.
    Sheet s(1);
    EXPECT_EQ(s.window->windowTitle(), QString("Network Wizard"));
    EXPECT_FALSE(s.window->BackButton()->isEnabled()) << "the introduction offers Next only";
    s.Next();
    ASSERT_EQ(s.Current(), 224);
    auto* confirm = s.Field<QCheckBox>("ConfirmSslUsage");
    auto* ftp = s.Field<QCheckBox>("DifferentFtp");
    ASSERT_TRUE(confirm && ftp);
    // Next stays off until the user confirms the SSL usage.
    EXPECT_FALSE(s.window->NextButton()->isEnabled());
    Click(confirm);
    EXPECT_TRUE(s.window->NextButton()->isEnabled());
    Click(ftp);
    // Choosing different servers greys the FTP and CGI-BIN boxes but keeps the FTP box ticked, and
    // the choice is written to the secure record at once.
    Click(s.Field<QRadioButton>("DifferentServers"));
    EXPECT_FALSE(ftp->isEnabled());
    EXPECT_FALSE(s.Field<QCheckBox>("DifferentCgiBin")->isEnabled());
    EXPECT_TRUE(ftp->isChecked());
    EXPECT_EQ(s.secure.m_nSslSeparateServer, 1);
    Click(s.Field<QRadioButton>("SameServer"));
    EXPECT_TRUE(ftp->isEnabled());
    // Unticking the confirmation turns Next off again.
    Click(confirm);
    EXPECT_FALSE(s.window->NextButton()->isEnabled());
}

// The shop's account on the rig's shared host, for the windows that are reached by
// passing the pages that prove their settings; its secure site is the TLS port.
struct WebServers { static constexpr const char* kServers = "ftp,http,https"; };
class SheetRigTest : public testrig::RigTest<WebServers> {
protected:
    // The prepare callbacks are plain function pointers and cannot capture, so Shop and SecureShop
    // reach the current rig through this static.
    static inline const testrig::Rig* s_current = nullptr;
    void SetUp() override {
        testrig::RigTest<WebServers>::SetUp();
        ::setenv("KOR_CA_FILE", rig().Get("HTTPS_CERT").c_str(), 1);
        s_current = &rig();
    }
    void TearDown() override { ::unsetenv("KOR_CA_FILE"); }
    // The host's values: the shop's FTP account and web site; a CGI-BIN address of 8
    // characters or more keeps them.
    static void Shop(NetworkSettings& record) {
        test::UseAccount(record, *s_current, "SITE");
        // The CGI-BIN address is the web site address plus "cgi-bin/".
        record.m_strCgiBinUrl = record.m_strWebSiteUrl + "cgi-bin/";
    }
    static void SecureShop(NetworkSettings& record) {
        Shop(record);
        // The secure site is the rig's HTTPS port on the local host, with its CGI-BIN under it.
        record.m_strWebSiteUrl = "https://" + test::Local(s_current->Port("HTTPS")) + "/";
        record.m_strCgiBinUrl = record.m_strWebSiteUrl + "cgi-bin/";
    }
};

TEST_F(SheetRigTest, ScriptIdFieldTakesDigitsAndNextChecksTheRange) {
    test::PageSandbox ui;
    test::TestServersOnTheRig(rig());
    Sheet s(0, false, [](NetworkSettings& main, NetworkSettings&) { Shop(main); });
    s.NextUntil(223);
    ASSERT_EQ(s.Current(), 223) << ui.Log();
    auto* field = s.Field<CFilteredEdit>("CgiScriptId");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString("0"));
    field->selectAll();
    // In "9x9999", the letter is refused with one beep and the five digits are kept.
    QTest::keyClicks(field, "9x9999");
    EXPECT_EQ(field->text(), QString("99999"));
    EXPECT_EQ(field->BeepCount(), 1) << "the letter was refused";
    // The field takes at most five characters, so a sixth digit is dropped.
    QTest::keyClicks(field, "1");
    EXPECT_EQ(field->text(), QString("99999")) << "five characters at most";
    // 99999 is above 32767, so Next stays on the page, logs the range message, and FocusControl
    // puts focus on the field with its text selected.
    s.Next();
    EXPECT_EQ(s.Current(), 223);
    EXPECT_NE(ui.Log().find("The CGI Script Id value is not in the range of 0 - 32767."), std::string::npos);
    EXPECT_EQ(s.window->focusWidget(), field);
    EXPECT_EQ(field->selectedText(), QString("99999"));
    // Because the old text is selected, typing replaces it rather than appending.
    QTest::keyClicks(field, "32767");
    s.Next();
    EXPECT_EQ(s.Current(), 137);
    EXPECT_EQ(s.main.m_nCgiScriptId, 32767);
    // Going back shows the stored value again, as Refresh copies the record into the field.
    QTest::mouseClick(s.window->BackButton(), Qt::LeftButton);
    EXPECT_EQ(s.Field<CFilteredEdit>("CgiScriptId")->text(), QString("32767"));
}

TEST_F(SheetRigTest, ReviewTextPerMode) {
    // The shop's account in the main record and its secure site in the secure one; in
    // whole-site SSL the main record names another server, which the mirror replaces.
    auto host = [](NetworkSettings& main, NetworkSettings& secure) {
        Shop(main);
        SecureShop(secure);
    };
    auto wholeSite = [](NetworkSettings& main, NetworkSettings& secure) {
        SecureShop(secure);
        main.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";
        main.m_strFtpServerAddress = "ftp.example.com";
    };
    // The expected lines are built from the rig's ports, with the double tabs the review text uses
    // to align its columns.
    const std::string server = "FTP Server:\t\t" + test::Local(rig().Port("FTP"));
    const std::string cgi = "CGI-BIN URL:\t\thttp://" + test::Local(rig().Port("HTTP")) + "/cgi-bin/";
    const std::string secureCgi = "https://" + test::Local(rig().Port("HTTPS")) + "/cgi-bin/";
    const std::string password = rig().Get("SITE_PASSWORD");
    // Each case lists strings that must appear in the review text and strings that must not, such
    // as the real password, which is shown only as asterisks.
    const struct {
        const char* name;
        int mode;
        bool brochure;
        void (*prepare)(NetworkSettings&, NetworkSettings&);
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"no SSL", 0, false, host, {server, cgi, "******"}, {"Secure Server Settings", password, "Mail Server:"}},
        {"SSL for part of the site", 1, false, host, {server, "Secure Server Settings", secureCgi}, {password}},
        {"the whole site under SSL", 2, false, wholeSite, {server, "CGI-BIN URL:\t\t" + secureCgi},
         {"Secure Server Settings", "ftp.example.com", cgi}},
        {"brochure only", 0, true, host, {"Path to the Brochure Directory:"},
         {"CGI-BIN URL:", "Perl Location:", "Mail Server:"}},
    };
    for (const auto& c : cases) {
        test::PageSandbox ui;
        test::TestServersOnTheRig(rig());
        Sheet s(c.mode, c.brochure, c.prepare);
        s.Next();
        // In mode 1, the SSL usage page must be answered before Next moves on, as in the first SSL
        // usage check.
        if (c.mode == 1) {
            // The secure site listens on a port of its own: another server to the wizard.
            Click(s.Field<QRadioButton>("DifferentServers"));
            Click(s.Field<QCheckBox>("ConfirmSslUsage"));
            s.Next();
        }
        s.NextUntil(139);
        ASSERT_EQ(s.Current(), 139) << c.name << "\n" << ui.Log();
        // On the review page Next is hidden and Finish is enabled, in every mode.
        EXPECT_FALSE(s.window->NextButton()->isVisible()) << c.name;
        EXPECT_TRUE(s.window->FinishButton()->isEnabled()) << c.name;
        const std::string text = s.Field<QPlainTextEdit>("ReviewText")->toPlainText().toStdString();
        for (const std::string& p : c.present)
            EXPECT_NE(text.find(p), std::string::npos) << c.name << ": " << p << "\n" << text;
        for (const std::string& a : c.absent) EXPECT_EQ(text.find(a), std::string::npos) << c.name << ": " << a;
    }
}

// The directories page's tree: expanding a folder lists it over FTP, choosing one
// offers ">>", which copies its path into the field.
TEST_F(SheetRigTest, TheFolderTreeListsOnExpansionAndCopiesTheChosenPath) {
    test::PageSandbox ui;
    Sheet s(0, false, [](NetworkSettings& main, NetworkSettings&) {
        test::UseAccount(main, *s_current, "WWW");
        main.m_bPassiveFtp = true;
    });
    CFtpPathsPage& page = s.window->Pages().ftpPaths;
    s.window->ShowPage(page);
    page.EnsureInitialised();
    page.OnSetActive();
    auto* tree = qobject_cast<CDirectoryTreeView*>(s.window->View(CFtpPathsPage::IDD)->WidgetByName("FtpDirectoryTree"));
    ASSERT_TRUE(tree);
    QApplication::processEvents();
    QTreeWidgetItem* account = tree->RowOf(page.Tree().Selected()->parent);
    ASSERT_TRUE(account) << ui.Log();
    EXPECT_EQ(account->text(0), QString("wwwuser"));
    account->setExpanded(false);
    account->setExpanded(true);
    QApplication::processEvents();
    account = tree->RowOf(page.Tree().Selected()->parent);
    ASSERT_TRUE(account);
    ASSERT_EQ(account->childCount(), 2);
    QTreeWidgetItem* cgiBin = account->child(1);
    EXPECT_EQ(cgiBin->text(0), QString("cgi-bin"));
    tree->setCurrentItem(cgiBin);
    auto* copy = qobject_cast<QPushButton*>(s.window->View(CFtpPathsPage::IDD)->WidgetByName("CopyCgiBinPath"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEnabled());
    QTest::mouseClick(copy, Qt::LeftButton);
    auto* field = qobject_cast<CFilteredEdit*>(s.window->View(CFtpPathsPage::IDD)->WidgetByName("FtpPathToCgiBin"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QString("/home/wwwuser/cgi-bin"));
}

TEST(FilteredEditWindow, PasteKeepsWhatTheFieldAllows) {
    const struct {
        const char* name;
        FieldTraits field;
        const char* before;
        const char* clipboard;
        const char* after;
        int beeps;
        const char* message;  // "" none
    } cases[] = {
        {"a line break ends the pasted text", {kFieldPlain, 0}, "", "abc\r\ndef", "abc", 0, ""},
        {"digits among letters", {kFieldDigits, 0}, "", "1a2b3", "123", 1, ""},
        {"nothing allowed", {kFieldDigits, 0}, "7", "abc", "7", 0, "All of the text that you pasted was ignored"},
        {"not enough room", {kFieldPlain, 6}, "ab", "cdefghij", "abcdef", 0, "not enough room for some of the"},
        {"no room at all", {kFieldPlain, 2}, "ab", "cd", "ab", 0, "not enough room for all the"},
        {"a server address copied as a URL", {kFieldHostAndPort, 255}, "", "smtp://mail.example.com:587/",
         "mail.example.com:587", 1, ""},
    };
    App();
    for (const auto& c : cases) {
        ScriptedUi ui;
        CFilteredEdit edit(c.field);
        edit.show();
        edit.setText(c.before);
        // The cursor is placed at the end, so the paste appends to the text already there.
        edit.setCursorPosition(edit.text().size());
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit.text().toStdString(), c.after) << c.name;
        EXPECT_EQ(edit.BeepCount(), c.beeps) << c.name;
        const std::string log = ui.Log();
        // An empty message means no box may appear; the check looks for no "box\t" entry in the
        // log.
        if (*c.message)
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        else
            EXPECT_EQ(log.find("box\t"), std::string::npos) << c.name << "\n" << log;
    }
    CFilteredEdit host({kFieldHostName, 255});
    // Text set by program goes through the same filter: the underscore and the port are removed
    // with a single beep.
    host.SetTextByProgram("mail_server:25");
    EXPECT_EQ(host.text(), QString("mailserver")) << "the port has a field of its own";
    EXPECT_EQ(host.BeepCount(), 1);
}

// The owner's enabled state is its widget's, so the test can see the progress window disable and
// re-enable it.
struct OwnerWidget : QWidget, WaitDialogOwner {
    void EnableOwnerWindow(bool enable) override { setEnabled(enable); }
};

TEST(ProgressWindow, LinesBarsAndCancelOverADisabledOwner) {
    ScriptedUi ui;
    App();
    OwnerWidget owner;
    owner.show();
    // The window is a child of owner and is deleted with it; the inner scope ends the dialog
    // before owner goes.
    auto* window = new CWaitDialogWnd(&owner);  // owned by `owner`
    {
        CWaitDialog dialog(&owner, window);
        window->Attach(&dialog);
        dialog.AddLine(1, -1, "Proxy Setup...", 5);
        dialog.AddLine(2, -1, "Download ISP Configuration File...", 3);
        dialog.Layout("Analyzing Web Site...", true);
        EXPECT_TRUE(window->LineText(1)->isVisibleTo(window));
        // Of the two lines added, only the first is visible after Layout, and the second bar stays
        // hidden until ShowSecondBar.
        EXPECT_FALSE(window->LineText(2)->isVisibleTo(window)) << "no empty lines";
        EXPECT_FALSE(window->Bar(1)->isVisibleTo(window));
        dialog.Show();
        // Show is called twice, and the single Hide at the end still re-enables the owner.
        dialog.Show();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->windowTitle(), QString("Analyzing Web Site..."));
        dialog.StartGroup(1);
        dialog.SetStatus("Checking proxy setup", 0);
        dialog.SetProgress(2, 0);
        EXPECT_EQ(window->StatusText(0)->text(), QString("Checking proxy setup"));
        // 40 is consistent with 2 of the 5 steps given to the first line.
        EXPECT_EQ(window->Bar(0)->value(), 40);
        EXPECT_TRUE(window->LineText(0)->isEnabled());
        dialog.EndGroup(1);
        EXPECT_TRUE(window->LineIcon(0)->isVisibleTo(window));
        dialog.ShowSecondBar();
        EXPECT_TRUE(window->Bar(1)->isVisibleTo(window));
        // Cancel works because the progress window stays enabled while its owner is disabled.
        QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(dialog.IsCancelled()) << "Cancel works while the owner is disabled";
        EXPECT_FALSE(window->CancelButton()->isEnabled());
        EXPECT_TRUE(window->isVisible()) << "the window stays after Cancel";
        // Rearm turns Cancel back on so that the next pass can be cancelled.
        dialog.Rearm();
        EXPECT_TRUE(window->CancelButton()->isEnabled());
        dialog.Hide();
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(window->isVisible());
    }
}

TEST(SheetWindow, APassLeavesTheSheetUsableAndTheProgressWindowHidden) {
    test::PageSandbox ui;
    test::SetTestServers({}, {});  // no way out: the pass stops on the proxy page
    Sheet s(0);
    s.Next();
    EXPECT_EQ(s.Current(), 130);
    // After a pass stops, the sheet is enabled again and the progress window is hidden.
    EXPECT_TRUE(s.window->isEnabled());
    EXPECT_FALSE(s.window->ProgressWindow().isVisible());
    EXPECT_TRUE(s.window->ProgressWindow().LineText(0)->isEnabled()) << "the proxy group was started";
}

TEST(SheetWindow, ContextHelpShowsTheControlsTextOrSaysThereIsNone) {
    test::PageSandbox ui;
    test::SetTestServers({}, {});  // no way out: the pass stops on the proxy page
    Sheet s(0);
    s.Next();
    ASSERT_EQ(s.Current(), 130);
    CPageView* view = s.window->CurrentView();
    QWidget* server = view->WidgetByName("HttpProxyServerAddress");
    QWidget* description = view->WidgetByName("Description");
    ASSERT_TRUE(server && description);
    for (QWidget* w : {server, description}) {
        // The help event goes straight to the widget, and the view's event filter shows the popup
        // for it.
        QHelpEvent help(QEvent::WhatsThis, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &help);
        QLabel* popup = CurrentHelpPopup();
        ASSERT_TRUE(popup);
        // The server field has the help topic of control 1360 on page 130; the description has
        // none.
        const QString expected = w == server ? QString::fromStdString(HelpTopicText(HelpContextId(130, 1360)))
                                             : QString(kNoHelpTopic);
        EXPECT_EQ(popup->text(), expected);
        EXPECT_EQ(popup->palette().color(QPalette::Window), QColor(255, 255, 208));
        // Each popup is closed before the next widget's help is asked for.
        popup->close();
    }
    server->setFocus();
    s.window->ShowHelpForFocus();  // Shift+F1
    ASSERT_TRUE(CurrentHelpPopup());
    EXPECT_TRUE(CurrentHelpPopup()->text().startsWith("The host name or address of the HTTP proxy"));
    CurrentHelpPopup()->close();
}

TEST(SheetWindow, ContextMenuOffersTheAboutBox) {
    ScriptedUi ui;
    Sheet s(1);
    QString entry;
    // The menu runs its own event loop, so a zero-delay timer reads and closes it from inside that
    // loop; otherwise ShowContextMenu would not return.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            entry = menu->actions().value(0)->text();
            menu->close();
        }
    });
    s.window->ShowContextMenu(s.window->mapToGlobal(QPoint(40, 40)));
    EXPECT_EQ(entry, QString("&About..."));

    // The records change after the sheet is made, and the About summary, read here, reflects them.
    s.main.m_strFtpServerAddress = "ftp.example.com";
    s.secure.m_strFtpServerAddress = "ftp.secure.example.com";
    CAboutBox box(s.window->Controller().AboutSummary(), s.window.get());
    EXPECT_EQ(box.findChild<QLabel*>("ConfigFileVersion")->text(), QString("unknown"));
    const QString summary = box.findChild<QPlainTextEdit*>("Summary")->toPlainText();
    EXPECT_TRUE(summary.contains("ftp.example.com"));
    EXPECT_TRUE(summary.contains("Secure Server Settings"));
}

TEST(SheetWindow, EndingAfterAFatalErrorReturnsFive) {
    ScriptedUi ui;
    Sheet s(0);
    // EndWithError is called from inside exec's event loop so that it can end the modal run.
    QTimer::singleShot(0, [&] { s.window->Controller().EndWithError(); });
    EXPECT_EQ(s.window->exec(), kWizardResultError);
    Sheet cancelled(0);
    // Escape closes the sheet as Cancel.
    QTimer::singleShot(0, [&] { QTest::keyClick(cancelled.window.get(), Qt::Key_Escape); });
    EXPECT_EQ(cancelled.window->exec(), kWizardResultCancel);
}

}  // namespace
}  // namespace kor::netwizard::views
