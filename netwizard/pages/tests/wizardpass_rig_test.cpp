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

struct WebServers { static constexpr const char* kServers = "ftp,http,https,smtp"; };
class WizardPassRigTest : public testrig::RigTest<WebServers> {
protected:
    void SetUp() override {
        testrig::RigTest<WebServers>::SetUp();
        ::setenv("KOR_CA_FILE", rig().Get("HTTPS_CERT").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KOR_CA_FILE"); }
    // The host's values: the shop's FTP account and web site (on the TLS port when
    // secure), and a CGI-BIN address long enough for the introduction to keep them.
    void HostValues(NetworkSettings& record, bool secure = false) {
        test::UseAccount(record, rig(), "SITE");
        if (secure) record.m_strWebSiteUrl = "https://" + test::Local(rig().Port("HTTPS")) + "/";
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
    // Every page before it proved the host's values and passed by itself.
    EXPECT_EQ(stops, std::vector<int>{223});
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
    HostValues(w.secure, true);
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
    w.Type(mail, CMailPage::IDC_EMAIL, "shop@example.com");
    // The test message goes out through the rig's mail server, which wants a login.
    const std::string smtp = test::Local(rig().Port("SMTP"));
    w.Type(mail, CMailPage::IDC_SMTP_SERVER, smtp);
    mail.Control(CMailPage::IDC_AUTH_REQUIRED)->checked = true;
    mail.OnControlChanged(CMailPage::IDC_AUTH_REQUIRED);
    w.Type(mail, CMailPage::IDC_SMTP_USER, rig().Get("SMTP_USER"));
    w.Type(mail, CMailPage::IDC_SMTP_PASSWORD, rig().Get("SMTP_PASSWORD"));
    w.sheet->PressNext();
    ASSERT_EQ(w.Current(), 139) << sandbox.Log();
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.main.m_nCgiScriptId, 42);
    EXPECT_EQ(w.main.m_strEmailAddress, "shop@example.com");
    EXPECT_EQ(w.main.m_nVendorMailFlag, 1);
    EXPECT_EQ(w.main.m_strFtpPathToCgiBin, "/public_html/cgi-bin/") << "derived on the secure record, mirrored";
    w.sheet->PressBack();
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.secure.m_strSmtpServerAddress, smtp);
}

}  // namespace
}  // namespace kor::netwizard
