// The wizard's pages driven headless through the sheet's logic: page orders and
// record bindings per mode, the introduction's choices, the SSL usage page, the CGI
// script id page and the help texts of every control.
#include "netwizard/pages/wizardpages.h"

#include <gtest/gtest.h>

#include "netwizard/frame/contexthelp.h"
#include "netwizard/frame/tests/frametestsupport.h"
#include "netwizard/frame/tests/recordfields.h"
#include "netwizard/pages/tests/pagesrig.h"

namespace kor::netwizard {
namespace {

using test::ScriptedUi;

// The library's records and a sheet over every page, as CWDoModal builds them.
struct Wizard {
    // The constructor only stores the mode and the brochure flag. Nothing is arranged until Start,
    // so a test can first fill main and secure with the host's values, and the pages and the sheet
    // then see them.
    explicit Wizard(int sslMode, bool brochureOnly = false) {
        options.sslMode = sslMode;
        options.brochureOnly = brochureOnly;
    }
    // The order matters. Arrange chooses the pages and binds each one to a record before the
    // controller is built over that order. The view is attached before Start so that it records
    // the buttons the first page sets.
    void Start() {
        order = pages.Arrange(options.sslMode, options.brochureOnly, main, secure);
        sheet = std::make_unique<WizardController>(options, main, secure, order);
        sheet->SetView(&view);
        sheet->Start();
    }
    int Current() const { return sheet->Current()->PageId(); }
    // Gives the page ids in the arranged order, so that a whole order can be compared with one
    // table.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (CVerificationPage* page : order) ids.push_back(page->PageId());
        return ids;
    }
    // Sets the box and then notifies the page, as a real click would. Without OnControlChanged the
    // page would not react and the sheet's buttons and records would stay as they were.
    void Click(CVerificationPage& page, int controlId, bool checked) {
        page.Control(controlId)->checked = checked;
        page.OnControlChanged(controlId);
    }
    // Acts as a radio button does: every radio in the chosen control's group is unticked, the
    // chosen one is ticked, and then the page is notified once.
    void Choose(CVerificationPage& page, int controlId) {
        const int group = page.Control(controlId)->radioGroup;
        for (PageControl& c : page.Controls())
            if (c.kind == ControlKind::Radio && c.radioGroup == group) c.checked = (c.id == controlId);
        page.OnControlChanged(controlId);
    }

    NetworkSettings main;
    NetworkSettings secure;
    WizardOptions options;
    WizardPages pages;
    std::vector<CVerificationPage*> order;
    test::RecordingSheet view;
    // Built only in Start, so it is null before Start and calling Current or Ids then is not
    // valid.
    std::unique_ptr<WizardController> sheet;
};

// Modes 0 and 2 give the same twelve pages. Mode 1 puts an SSL page after the introduction (224)
// and after each of several pages, for 18 in all. The brochure flag drops 135, 136, 138, 223 and
// 137 even in mode 1.
TEST(WizardPagesOrder, PagesPerSslModeAndBrochureState) {
    const struct {
        const char* name;
        int sslMode;
        bool brochure;
        std::vector<int> ids;
    } cases[] = {
        {"no SSL", 0, false, {129, 130, 131, 132, 133, 134, 135, 136, 138, 223, 137, 139}},
        {"SSL for part of the site", 1, false,
         {129, 224, 130, 131, 132, 225, 133, 229, 134, 226, 135, 227, 136, 138, 228, 223, 137, 139}},
        {"the whole site under SSL", 2, false, {129, 130, 131, 132, 133, 134, 135, 136, 138, 223, 137, 139}},
        {"brochure only", 1, true, {129, 130, 131, 132, 133, 134, 139}},
    };
    for (const auto& c : cases) {
        Wizard w(c.sslMode, c.brochure);
        w.Start();
        EXPECT_EQ(w.Ids(), c.ids) << c.name;
        // The progress list has 10 lines in mode 1 as well as in mode 0, so the inserted SSL pages
        // add no lines. The brochure order has 5.
        EXPECT_EQ(w.sheet->Progress().Lines().size(), c.brochure ? 5u : 10u) << c.name;
    }
}

// In mode 2 the server pages are bound to the secure record, and in mode 1 to main. Proxy, ISP,
// script id and mail stay on main in both modes. The review's other record is the one its own
// binding did not take.
TEST(WizardPagesOrder, WholeSiteSslBindsTheServerPagesToTheSecureRecord) {
    for (int mode : {1, 2}) {
        Wizard w(mode);
        w.Start();
        WizardPages& p = w.pages;
        NetworkSettings* server = mode == 2 ? &w.secure : &w.main;
        // The casts give the braced list one element type, so it can be deduced as a list of base
        // pointers.
        for (CVerificationPage* page : {static_cast<CVerificationPage*>(&p.ftpServer), static_cast<CVerificationPage*>(&p.webSite),
                                        static_cast<CVerificationPage*>(&p.ftpPaths), static_cast<CVerificationPage*>(&p.cgiBinUrl),
                                        static_cast<CVerificationPage*>(&p.catalogPath), static_cast<CVerificationPage*>(&p.perl),
                                        static_cast<CVerificationPage*>(&p.review)})
            EXPECT_EQ(&page->Settings(), server) << mode << " " << page->Caption();
        for (CVerificationPage* page : {static_cast<CVerificationPage*>(&p.proxy), static_cast<CVerificationPage*>(&p.isp),
                                        static_cast<CVerificationPage*>(&p.cgiScriptId), static_cast<CVerificationPage*>(&p.mail)})
            EXPECT_EQ(&page->Settings(), &w.main) << mode << " " << page->Caption();
        EXPECT_EQ(p.review.OtherSettings(), mode == 2 ? &w.main : &w.secure);
        EXPECT_EQ(&p.sslFtpServer.Settings(), &w.secure);
        EXPECT_EQ(p.sslFtpServer.OtherSettings(), &w.main);
    }
}

// Builds the pages without a sheet and checks the rule both ways: a control that takes input never
// gets kNoHelpTopic, and one that takes none always gets it.
TEST(WizardPagesHelp, EveryInputControlHasItsOwnHelpText) {
    WizardPages p;
    for (CVerificationPage* page : std::initializer_list<CVerificationPage*>{
             &p.introduction, &p.sslUsage, &p.proxy, &p.isp, &p.ftpServer, &p.sslFtpServer, &p.webSite, &p.sslWebSite,
             &p.ftpPaths, &p.sslFtpPaths, &p.cgiBinUrl, &p.sslCgiBinUrl, &p.perl, &p.catalogPath, &p.sslCatalogPath,
             &p.cgiScriptId, &p.mail, &p.review}) {
        for (const PageControl& control : page->Controls()) {
            const std::string text = ContextHelpText(page->PageId(), control);
            if (control.TakesInput())
                EXPECT_NE(text, kNoHelpTopic) << page->Caption() << " control " << control.id;
            else
                EXPECT_EQ(text, kNoHelpTopic) << page->Caption() << " control " << control.id;
        }
    }
}

TEST(IntroductionPage, TheConfigureChoiceIsAppliedAtTheFirstNextAndAfterEachClick) {
    test::PageSandbox sandbox;
    // With no servers the pass cannot go further, so each Back from here returns straight to the
    // introduction, 129.
    test::SetTestServers({}, {});  // the pass stops on the proxy page at once
    Wizard w(0);
    w.main.m_strWebSiteUrl = "http://host/";
    w.main.m_strCgiBinUrl = "http://host/cgi-bin/";  // 8 characters or more: start from the host's values
    w.main.m_nCgiScriptId = 12;
    w.Start();
    CIntroductionPage& intro = w.pages.introduction;
    // The box is unticked because the stored CGI-BIN address, 20 characters long, is long enough
    // to keep the host's values.
    EXPECT_FALSE(intro.Control(CIntroductionPage::IDC_CONFIGURE_NEW)->checked);
    EXPECT_EQ(w.view.buttons, kWizNext) << "the introduction offers Next only";

    w.main.m_strWebSiteUrl = "http://changed/";  // a page changed it
    // The first Next applies the unticked choice, which restores the host's values that were
    // present at Start and overwrites the change.
    w.sheet->PressNext();
    EXPECT_EQ(w.main.m_strWebSiteUrl, "http://host/") << "unticked: the host's values come back";

    w.sheet->PressBack();
    ASSERT_EQ(w.Current(), 129);
    w.main.m_strWebSiteUrl = "http://kept/";
    // No click has happened since the last Next, so nothing is reapplied and the page's change
    // survives.
    w.sheet->PressNext();
    EXPECT_EQ(w.main.m_strWebSiteUrl, "http://kept/") << "no click since the last Next: nothing applied";

    w.sheet->PressBack();
    // Ticking makes the next Next reset the record. The web site address becomes empty while the
    // script id of 12 is kept.
    w.Click(intro, CIntroductionPage::IDC_CONFIGURE_NEW, true);
    w.sheet->PressNext();
    EXPECT_EQ(w.main.m_strWebSiteUrl, "") << "ticked: a fresh start";
    EXPECT_EQ(w.main.m_nCgiScriptId, 12);
    EXPECT_TRUE(w.sheet->ConfigureNewSettings());
}

TEST(IntroductionPage, AShortCgiBinAddressStartsWithConfigureNewTicked) {
    Wizard w(0);
    w.main.m_strCgiBinUrl = "http://";
    w.Start();
    EXPECT_TRUE(w.pages.introduction.Control(CIntroductionPage::IDC_CONFIGURE_NEW)->checked);
}

TEST(SslUsagePage, TheFirstNextAlwaysStopsThereAndNextWaitsForTheConfirmation) {
    ScriptedUi ui;
    Wizard w(1);
    // Turns off confirmEachDefault so that the confirmation box, and not that option, decides when
    // Next is offered.
    w.options.confirmEachDefault = false;
    w.Start();
    w.sheet->PressNext();
    ASSERT_EQ(w.Current(), 224);
    CSslUsagePage& page = w.pages.sslUsage;
    EXPECT_EQ(w.view.buttons, kWizBack) << "Next waits for the confirmation box";
    // Next is refused while the box is unticked, and the page stays at 224.
    w.sheet->PressNext();
    EXPECT_EQ(w.Current(), 224);
    w.Click(page, CSslUsagePage::IDC_CONFIRM, true);
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    w.Click(page, CSslUsagePage::IDC_CONFIRM, false);
    EXPECT_EQ(w.view.buttons, kWizBack);
    w.Click(page, CSslUsagePage::IDC_CONFIRM, true);
    w.sheet->PressNext();
    EXPECT_EQ(w.Current(), 130);
    w.sheet->PressBack();
    ASSERT_EQ(w.Current(), 224);
    EXPECT_TRUE(page.Control(CSslUsagePage::IDC_CONFIRM)->checked) << "the tick stays while the sheet lives";
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    // Even when confirmed, a silent pass does not step over this page.
    EXPECT_FALSE(page.VerifySilently()) << "a pass always stops on the page";
}

TEST(SslUsagePage, PresetsComeFromTheHostsSecureSettings) {
    const struct {
        const char* name;
        // A lambda without captures converts to this plain function pointer, which lets each case
        // change the secure record its own way.
        void (*secure)(NetworkSettings&);
        int separateFtp;
        int separateCgiBin;
    } cases[] = {
        {"same account", [](NetworkSettings& s) { s.m_strFtpServerAddress = "ftp.example.com"; }, 0, 0},
        {"only passive mode differs",
         [](NetworkSettings& s) {
             s.m_strFtpServerAddress = "ftp.example.com";
             s.m_bPassiveFtp = true;
         },
         1, 0},
        {"no secure FTP host keeps the box as it was", [](NetworkSettings& s) { s.m_strFtpUserName = "other"; }, 0, 0},
        {"own cgi-bin paths",
         [](NetworkSettings& s) {
             s.m_strCgiPathFromCgiBinToCatalog = "../secure/kcatalog/";
             s.m_strFtpPathToCgiBin = "cgi-bin/";
         },
         0, 1},
    };
    for (const auto& c : cases) {
        ScriptedUi ui;
        Wizard w(1);
        w.main.m_strFtpServerAddress = "ftp.example.com";
        w.main.m_strFtpPathToCgiBin = "cgi-bin/";
        w.main.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";  // start from the host's values
        // Applied before Start, so the page takes its presets from these values when the sheet
        // reaches it.
        c.secure(w.secure);
        w.Start();
        w.sheet->PressNext();
        ASSERT_EQ(w.Current(), 224) << c.name;
        EXPECT_EQ(w.pages.sslUsage.Control(CSslUsagePage::IDC_DIFFERENT_FTP)->checked, c.separateFtp == 1) << c.name;
        EXPECT_EQ(w.pages.sslUsage.Control(CSslUsagePage::IDC_DIFFERENT_CGI_BIN)->checked, c.separateCgiBin == 1)
            << c.name;
        // The FTP preset is also written into the secure record as 0 or 1.
        EXPECT_EQ(w.secure.m_nSslSeparateFtp, c.separateFtp) << c.name;
    }
}

TEST(SslUsagePage, ChoicesGoIntoBothRecords) {
    ScriptedUi ui;
    Wizard w(1);
    w.main.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";
    w.main.m_strFtpServerAddress = "ftp.example.com";
    w.main.m_bPassiveFtp = true;
    w.Start();
    w.sheet->PressNext();
    CSslUsagePage& page = w.pages.sslUsage;
    // Ticking the FTP box copies main's FTP account, including passive mode, into the secure
    // record.
    w.Click(page, CSslUsagePage::IDC_DIFFERENT_FTP, true);
    // Separate servers grey out both boxes. The separate-server flag goes into both records.
    w.Choose(page, CSslUsagePage::IDC_DIFFERENT_SERVERS);
    EXPECT_FALSE(page.Control(CSslUsagePage::IDC_DIFFERENT_CGI_BIN)->enabled);
    EXPECT_FALSE(page.Control(CSslUsagePage::IDC_DIFFERENT_FTP)->enabled);
    EXPECT_TRUE(page.Control(CSslUsagePage::IDC_DIFFERENT_FTP)->checked) << "a greyed box keeps its tick";
    EXPECT_EQ(w.main.m_nSslSeparateServer, 1);
    EXPECT_EQ(w.secure.m_nSslSeparateServer, 1);
    EXPECT_EQ(w.secure.m_strFtpServerAddress, "ftp.example.com") << "the FTP box copied the account";
    EXPECT_TRUE(w.secure.m_bPassiveFtp);
    // Going back to the same server enables the boxes again. The separate-FTP value of 1 from the
    // earlier tick stays.
    w.Choose(page, CSslUsagePage::IDC_SAME_SERVER);
    EXPECT_TRUE(page.Control(CSslUsagePage::IDC_DIFFERENT_FTP)->enabled);
    EXPECT_EQ(w.secure.m_nSslSeparateServer, 0);
    EXPECT_EQ(w.secure.m_nSslSeparateFtp, 1);

    // The secure address is cleared before each click. This shows that ticking and unticking both
    // write the https form of main's CGI-BIN address.
    for (bool tick : {true, false}) {
        w.secure.m_strCgiBinUrl.clear();
        w.Click(page, CSslUsagePage::IDC_DIFFERENT_CGI_BIN, tick);
        EXPECT_EQ(w.secure.m_strCgiBinUrl, "https://www.example.com/cgi-bin/") << tick;
    }
}

TEST(CgiScriptIdPage, TheNumberIsStoredThenCheckedAgainstItsRange) {
    const struct {
        const char* typed;
        bool passes;
        int stored;
    } cases[] = {
        {"32767", true, 32767}, {"0", true, 0},           {"", true, 0},  {"32768", false, 32768},
        {"99999", false, 99999}, {" 12abc", true, 12},    {"-1", false, -1},
    };
    for (const auto& c : cases) {
        ScriptedUi ui;
        Wizard w(0);
        w.Start();
        CCgiScriptIdPage& page = w.pages.cgiScriptId;
        page.Control(CCgiScriptIdPage::IDC_SCRIPT_ID)->value = c.typed;
        // Moves the typed text into the record before Verify checks it. This is why a failing
        // number is still stored.
        page.UpdateData(true);
        EXPECT_EQ(page.Verify(false), c.passes) << c.typed;
        EXPECT_EQ(w.main.m_nCgiScriptId, c.stored) << c.typed;
        // The scripted UI logs the text of each message box, so a failure can be detected from the
        // log.
        const bool boxShown = ui.Log().find("The CGI Script Id value is not in the range of 0 - 32767.") != std::string::npos;
        EXPECT_EQ(boxShown, !c.passes) << c.typed;
        // Focus moves to the field only on failure; 0 means no control was focused.
        EXPECT_EQ(page.FocusControl(), c.passes ? 0 : static_cast<int>(CCgiScriptIdPage::IDC_SCRIPT_ID)) << c.typed;
    }
}

}  // namespace
}  // namespace kor::netwizard
