// Whole passes of the sheet over the rig's shop account: the pages that prove their
// settings pass on their own, and the sheet's rules hold around them (the script id
// page always shown, the whole-site SSL mirror after every Next and Back).
#include <gtest/gtest.h>

#include "netwizard/frame/tests/recordfields.h"
#include "netwizard/pages/tests/pagesrig.h"

namespace kor::netwizard {
namespace {

using test::PageSandbox;
using test::PagesWizard;

struct WebServers { static constexpr const char* kServers = "ftp,http"; };
class WizardPassRigTest : public testrig::RigTest<WebServers> {
protected:
    // The host's values: the shop's FTP account and web site, and a CGI-BIN address
    // long enough for the introduction to keep them.
    void HostValues(NetworkSettings& record) {
        test::UseAccount(record, rig(), "SITE");
        record.m_strCgiBinUrl = record.m_strWebSiteUrl + "cgi-bin/";
    }
};

TEST_F(WizardPassRigTest, TheScriptIdPageIsAlwaysShownWithTheStoredNumberAndNextOnlyWithText) {
    PageSandbox sandbox;
    test::TestServersOnTheRig(rig());
    PagesWizard w;
    HostValues(w.main);
    w.main.m_nCgiScriptId = 99999;  // a number that failed before is shown as it is
    w.Start();
    std::vector<int> stops;
    for (int i = 0; i < 12 && w.Current() != 223; ++i) {
        w.sheet->PressNext();
        stops.push_back(w.Current());
    }
    ASSERT_EQ(w.Current(), 223) << sandbox.Log();
    // The proxy, ISP, FTP account and FTP directories pages passed by themselves.
    EXPECT_EQ(stops.front(), CWebSiteAddressPage::IDD);
    EXPECT_EQ(stops[1], CCgiBinUrlPage::IDD);
    CCgiScriptIdPage& page = w.pages->cgiScriptId;
    EXPECT_EQ(page.Control(CCgiScriptIdPage::IDC_SCRIPT_ID)->value, "99999");
    EXPECT_FALSE(page.Derive());
    page.Control(CCgiScriptIdPage::IDC_SCRIPT_ID)->value.clear();
    page.OnControlChanged(CCgiScriptIdPage::IDC_SCRIPT_ID);
    EXPECT_EQ(w.view.buttons, kWizBack);
}

TEST_F(WizardPassRigTest, WholeSiteSslMainPagesKeepWhatTheyWroteWhenTheSecureRecordIsMirrored) {
    PageSandbox sandbox;
    test::TestServersOnTheRig(rig());
    PagesWizard w(2);
    HostValues(w.main);
    HostValues(w.secure);
    w.Start();
    for (int i = 0; i < 12 && w.Current() != 137; ++i) {
        if (w.Current() == 223) w.pages->cgiScriptId.Control(CCgiScriptIdPage::IDC_SCRIPT_ID)->value = "42";
        w.sheet->PressNext();
        EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty()) << "after Next to " << w.Current();
    }
    ASSERT_EQ(w.Current(), 137) << sandbox.Log();
    CMailPage& mail = w.pages->mail;
    mail.Control(CMailPage::IDC_VENDOR_MAIL)->checked = true;
    mail.OnControlChanged(CMailPage::IDC_VENDOR_MAIL);
    mail.Control(CMailPage::IDC_EMAIL)->value = "shop@example.com";
    mail.Control(CMailPage::IDC_SMTP_SERVER)->value = "mail.example.com";
    w.sheet->PressNext();
    ASSERT_EQ(w.Current(), 139);
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.main.m_nCgiScriptId, 42);
    EXPECT_EQ(w.main.m_strEmailAddress, "shop@example.com");
    EXPECT_EQ(w.main.m_nVendorMailFlag, 1);
    EXPECT_EQ(w.main.m_strFtpPathToCgiBin, "/public_html/cgi-bin/") << "derived on the secure record, mirrored";
    w.sheet->PressBack();
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.secure.m_strSmtpServerAddress, "mail.example.com");
}

}  // namespace
}  // namespace kor::netwizard
