// The catalog path page with its server directory tree, and the mail page, against the
// rig's shared host: the scripts' view of the catalog directory and its permissions,
// the tree built, browsed and cancelled, and the test message delivered through the
// rig's mail server (or refused with a wrong password). Nothing stays on the server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "netwizard/pages/tests/pagesrigsupport.h"

namespace kor::netwizard {
namespace {

using testing::Sandbox;

// The catalog directory's permission bits on the rig's disk (-1: not there).
int ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

struct WebServers { static constexpr const char* kServers = "ftp,http"; };
struct MailServers { static constexpr const char* kServers = "ftp,http,smtp"; };
class CatalogPathRigTest : public test::PagesRigTest<WebServers> {};
class MailPageRigTest : public test::PagesRigTest<MailServers> {};

// ---- Catalog path -----------------------------------------------------------------------

TEST_F(CatalogPathRigTest, DeriveLetsTheSearchScriptFindTheCatalog) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("");
    r.m_strCgiPathFromCgiBinToCatalog = "../no-catalog-here/";
    EXPECT_TRUE(Pages().catalogPath.Derive()) << box.LogText();
    EXPECT_EQ(r.m_strCgiPathFromCgiBinToCatalog, "../kcatalog/");
    EXPECT_EQ(r.m_nServerOsKind, kServerOsOther);
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << box.LogText();
}

TEST_F(CatalogPathRigTest, CatalogTheScriptCannotWriteIsOpenedUpAndTestedAgain) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("");
    r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
    const std::string catalog = rig().www() + "/kcatalog";
    ASSERT_EQ(::chmod(catalog.c_str(), 0555), 0);
    EXPECT_TRUE(Pages().catalogPath.Verify(false)) << box.LogText();
    // The scripts run as the directory's owner: 0755 is enough, nobody else may write.
    EXPECT_EQ(ModeOf(catalog), 0755);
    EXPECT_EQ(Pages().catalogPath.Control(CCatalogPathPage::IDC_MODE_NOTE)->text, "");
    EXPECT_EQ(box.LogText(), "") << "the first run is quiet, the second one passes";
    ::chmod(catalog.c_str(), 0755);
}

TEST_F(CatalogPathRigTest, TrialsThatDoNotReachTheCatalogChangeNoModes) {
    // The first trial runs with whatever the host had, here nothing: the script cannot
    // get there, which says nothing about the directory's mode.
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("");
    r.m_strCgiPathFromCgiBinToCatalog.clear();
    const std::string catalog = rig().www() + "/kcatalog";
    ASSERT_EQ(::chmod(catalog.c_str(), 0750), 0);
    EXPECT_TRUE(Pages().catalogPath.Derive()) << box.LogText();
    EXPECT_EQ(r.m_strCgiPathFromCgiBinToCatalog, "../kcatalog/");
    EXPECT_EQ(ModeOf(catalog), 0750);
    ::chmod(catalog.c_str(), 0755);
}

TEST_F(CatalogPathRigTest, FtpAccountMayCreateFoldersInTheCatalogNotTheWebRoot) {
    // The host publishes the shop into the catalog directory; a web root that only the
    // host may change is no problem.
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("cgionly");
    r.m_strCgiExtension = ".cgi";
    r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
    const std::string webRoot = test::WebRootOf(rig(), "cgionly");
    ASSERT_EQ(::chmod(webRoot.c_str(), 0555), 0);
    EXPECT_TRUE(Pages().catalogPath.Verify(false)) << box.LogText();
    ::chmod(webRoot.c_str(), 0755);
}

TEST_F(CatalogPathRigTest, TreeShowsTheScriptsViewBrowsesAndCopiesThePath) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("");
    CCatalogPathPage& page = Pages().catalogPath;
    CCgiTreeControl& tree = page.Tree();
    tree.Bind(r);
    tree.SetSheet(m_wizard.sheet.get());
    ASSERT_TRUE(tree.Build()) << box.LogText();
    // The chain down to the web root (the scripts run in its cgi-bin), the last listed.
    ASSERT_NE(tree.Selected(), nullptr);
    EXPECT_EQ(tree.ItemPath(*tree.Selected()), rig().www());
    std::vector<std::string> listed;
    for (const auto& child : tree.Selected()->children) listed.push_back(child->text);
    EXPECT_EQ(listed, (std::vector<std::string>{"cgi-bin", "kcatalog"}));
    EXPECT_EQ(testing::FilesIn(rig().www() + "/cgi-bin").size(), 1u) << "the lister stays while the tree is open";
    EXPECT_NE(tree.ScriptName().find("KorvaneDirectory_"), std::string::npos);
    // A folder made since is seen when its parent is opened again; the chain stays.
    CDirectoryTreeControl::Item& webRoot = *tree.Selected();
    ::mkdir((rig().www() + "/images").c_str(), 0755);
    tree.OnItemCollapsed(webRoot);
    tree.OnItemExpanding(webRoot);
    listed.clear();
    for (const auto& child : webRoot.children) listed.push_back(child->text);
    EXPECT_EQ(listed, (std::vector<std::string>{"cgi-bin", "images", "kcatalog"}));
    EXPECT_EQ(tree.Root()->text, "/");
    ::rmdir((rig().www() + "/images").c_str());
    // ">>" copies the selected folder.
    tree.Select(webRoot.children.back().get());
    page.OnCommand(CCatalogPathPage::IDC_COPY);
    EXPECT_EQ(page.Control(CCatalogPathPage::IDC_WEB_ROOT)->value, rig().www() + "/kcatalog");
    tree.Close();
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << box.LogText();
}

TEST_F(CatalogPathRigTest, CancelWhileTheTreeLoadsLeavesItDisabledAndTheServerClean) {
    // Polls of the status window: after opening, after the start directory, while listing.
    for (const char* poll : {"1", "2", "3"}) {
        Sandbox box;
        ::setenv("KOR_UI_PROGRESS_CANCEL", poll, 1);
        NetworkSettings& r = VerifiedAccount("");
        CCgiTreeControl& tree = Pages().catalogPath.Tree();
        tree.Bind(r);
        tree.SetSheet(m_wizard.sheet.get());
        EXPECT_FALSE(tree.Build()) << poll;
        EXPECT_FALSE(tree.IsEnabled()) << poll;
        tree.Close();
        ::unsetenv("KOR_UI_PROGRESS_CANCEL");
        EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << poll << box.LogText();
        EXPECT_EQ(test::LeftOnTheServer(rig()), std::vector<std::string>{}) << poll;
    }
}

// ---- Mail -------------------------------------------------------------------------------

class MailDelivery : public MailPageRigTest {
protected:
    NetworkSettings& MailAccount() {
        NetworkSettings& r = VerifiedAccount("");
        r.m_nVendorMailFlag = 1;
        r.m_strEmailAddress = "shop@example.com";
        r.m_strSmtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port("SMTP"));
        r.m_nSmtpAuthRequired = 1;
        r.m_strSmtpUserName = rig().Get("SMTP_USER");
        r.m_strSmtpPassword = rig().Get("SMTP_PASSWORD");
        return r;
    }
    size_t Delivered() const {
        size_t n = 0;
        for (const std::string& f : testing::FilesIn(rig().Get("MAIL_DIR"))) n += f.ends_with(".eml");
        return n;
    }
};

TEST_F(MailDelivery, TheTestMessageArrivesWithTheRightPassword) {
    Sandbox box;
    MailAccount();
    const size_t before = Delivered();
    EXPECT_TRUE(Pages().mail.Verify(false)) << box.LogText();
    EXPECT_EQ(Delivered(), before + 1);
    EXPECT_EQ(box.LogText(), "");
}

TEST_F(MailDelivery, AWrongPasswordIsReportedAndNothingIsSent) {
    Sandbox box;
    NetworkSettings& r = MailAccount();
    r.m_strSmtpPassword = "not-the-password";
    const size_t before = Delivered();
    EXPECT_FALSE(Pages().mail.Verify(false));
    EXPECT_NE(box.LogText().find("Invalid Mail Username/ Password. The response from the server was 535"),
              std::string::npos)
        << box.LogText();
    EXPECT_EQ(Delivered(), before);
}

TEST_F(MailDelivery, DeriveVerifiesWhatTheHostGave) {
    Sandbox box;
    MailAccount();
    const size_t before = Delivered();
    EXPECT_TRUE(Pages().mail.Derive()) << box.LogText();
    EXPECT_EQ(Delivered(), before + 1);
}

}  // namespace
}  // namespace kor::netwizard
