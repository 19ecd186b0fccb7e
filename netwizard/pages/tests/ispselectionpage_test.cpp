// The ISP step shown (after a cancelled pass): the remembered name, the buttons, the
// FTP account forgotten at a new choice, and the name kept in the registry.
#include <gtest/gtest.h>

#include "netwizard/pages/tests/pagesrig.h"

namespace kor::netwizard {
namespace {

using test::PageSandbox;
using test::PagesWizard;

// The registry key the wizard is pointed at; Remember writes "IspSelection" under it in
// CurrentUser, and the last-but-one test checks that leaving the page never creates it.
constexpr const char* kLocation = "Software\\Korvane\\Storlane7";

// A started wizard whose ISP page is initialised before any activation, so its controls exist;
// page() and box() reach that page and its IDC_ISP control.
struct IspWizard : PagesWizard {
    IspWizard() {
        options.registryLocation = kLocation;
        Start();
        page().EnsureInitialised();
    }
    CIspSelectionPage& page() { return pages->isp; }
    PageControl& box() { return *page().Control(CIspSelectionPage::IDC_ISP); }
    void Remember(const std::string& name) {
        // The ASSERT returns only from this helper, but it still fails the calling test when the
        // registry write fails.
        ASSERT_TRUE(reg::Hive().SetString(reg::Root::CurrentUser, kLocation, "IspSelection", name));
    }
};

// Traced from the cases: an unknown remembered name is appended, so "Example ISP" lands at index 1
// after "Other". The prefix "exa" selects "Example ISP" at index 1 despite the different case and
// adds no entry. With nothing selected, only Back is offered.
TEST(IspSelectionPage, TheRememberedNameIsSelected) {
    const struct {
        const char* name;
        const char* remembered;
        std::vector<std::string> entries;  // already in the box
        std::vector<std::string> entriesAfter;
        int selected;
        int buttons;
    } cases[] = {
        {"nothing remembered", "", {}, {}, -1, kWizBack},
        {"a new name becomes an entry", "Example ISP", {"Other"}, {"Other", "Example ISP"}, 1, kWizBack | kWizNext},
        {"the beginning of an entry selects it", "exa", {"Other", "Example ISP"}, {"Other", "Example ISP"}, 1,
         kWizBack | kWizNext},
    };
    for (const auto& c : cases) {
        PageSandbox sandbox;
        IspWizard w;
        w.page().OnSetActive();  // the first activation empties the box
        w.box().items = c.entries;
        w.Remember(c.remembered);
        // The second activation reads the name written by Remember and fills the box from it.
        w.page().OnSetActive();
        EXPECT_EQ(w.box().items, c.entriesAfter) << c.name;
        EXPECT_EQ(w.box().selected, c.selected) << c.name;
        EXPECT_EQ(w.view.buttons, c.buttons) << c.name;
    }
}

// An empty box fails Verify with the prompt. Any typed text enables Next, and Verify makes the
// typed name the box's single, selected entry.
TEST(IspSelectionPage, TypingOffersNextAndVerifyTakesTheTypedName) {
    PageSandbox sandbox;
    IspWizard w;
    w.page().OnSetActive();
    EXPECT_EQ(w.view.buttons, kWizBack);
    EXPECT_FALSE(w.page().Verify(false));
    EXPECT_NE(sandbox.Log().find("Please select an ISP from the list"), std::string::npos);
    w.Type(w.page(), CIspSelectionPage::IDC_ISP, "A");
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    w.Type(w.page(), CIspSelectionPage::IDC_ISP, "Acme Hosting");
    EXPECT_TRUE(w.page().Verify(false));
    EXPECT_EQ(w.box().items, std::vector<std::string>{"Acme Hosting"});
    EXPECT_EQ(w.box().selected, 0);
}

// A new ISP means another FTP account: the first Next forgets it, a second Next with
// the same ISP keeps what was typed since.
TEST(IspSelectionPage, AnotherIspForgetsTheFtpAccount) {
    PageSandbox sandbox;
    IspWizard w;
    w.page().OnSetActive();
    w.main.m_strFtpUserName = "merchant";
    w.main.m_strFtpPassword = "secret";
    w.Type(w.page(), CIspSelectionPage::IDC_ISP, "Acme Hosting");
    ASSERT_TRUE(w.page().Verify(false));
    EXPECT_EQ(w.main.m_strFtpUserName, "");
    EXPECT_EQ(w.main.m_strFtpPassword, "");
    // Verify with the same ISP again leaves the re-typed user name alone.
    w.main.m_strFtpUserName = "merchant";
    ASSERT_TRUE(w.page().Verify(false));
    EXPECT_EQ(w.main.m_strFtpUserName, "merchant");
    // A different name counts as a new ISP, so the account is cleared again.
    w.Type(w.page(), CIspSelectionPage::IDC_ISP, "Other Hosting");
    ASSERT_TRUE(w.page().Verify(false));
    EXPECT_EQ(w.main.m_strFtpUserName, "");
}

// OnKillActive always copies the typed name into the main record, but writes it to the registry
// only when the key already exists.
TEST(IspSelectionPage, LeavingThePageKeepsTheNameWhereTheKeyExists) {
    for (bool keyExists : {true, false}) {
        PageSandbox sandbox;
        IspWizard w;
        if (keyExists) {
            ASSERT_TRUE(reg::Hive().CreateKey(reg::Root::CurrentUser, kLocation));
        }
        w.page().OnSetActive();
        w.Type(w.page(), CIspSelectionPage::IDC_ISP, "Acme Hosting");  // typed, then Back
        EXPECT_TRUE(w.page().OnKillActive());
        EXPECT_EQ(w.main.m_strIspName, "Acme Hosting") << keyExists;
        const std::string stored =
            reg::Hive().GetStringOr(reg::Root::CurrentUser, kLocation, "IspSelection", "(none)");
        EXPECT_EQ(stored, keyExists ? "Acme Hosting" : "(none)");
        // A failed lookup counts as absent, just like a key that is not there.
        auto exists = reg::Hive().KeyExists(reg::Root::CurrentUser, kLocation);
        EXPECT_EQ(exists && *exists, keyExists) << "never created";
    }
}

// With each setting confirmed, the automatic pass accepts the step without asking and clears the
// ISP name from the record.
TEST(IspSelectionPage, ThePassTakesTheStepAsDoneAndForgetsTheName) {
    PageSandbox sandbox;
    IspWizard w;
    w.sheet->SetConfirmEachSetting(true);
    w.main.m_strIspName = "Acme Hosting";
    EXPECT_TRUE(w.page().VerifySilently());
    EXPECT_EQ(w.main.m_strIspName, "");
}

}  // namespace
}  // namespace kor::netwizard
