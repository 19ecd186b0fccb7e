// The sheet's logic driven headless: Next and its automatic pass, Back, the progress
// lines, Cancel during a pass, the records' copies and the whole-site mirror.
#include "netwizard/frame/wizardcontroller.h"

#include <gtest/gtest.h>

#include "netwizard/frame/tests/frametestsupport.h"
#include "netwizard/frame/tests/recordfields.h"

namespace kor::netwizard {
namespace {

using test::RecordFields;
using test::ScriptedUi;
using test::TestPage;
using test::TestWizard;

TEST(WizardNext, FailingVerifyKeepsThePageAndFocusesTheControlItNamed) {
    ScriptedUi ui;
    // Each pair gives a page id and its progress group. Start shows page 129 first; the tests
    // treat it as the introduction.
    TestWizard w({{130, 1}, {131, 2}});
    w.sheet->Start();
    w.sheet->PressNext();  // introduction -> 130 (its Derive gives false)
    ASSERT_EQ(w.CurrentId(), 130);
    TestPage& page = w.Page(130);
    page.verifyResult = false;
    // When Verify fails, the page names control 1000 to receive focus.
    page.focusOnFailure = 1000;
    w.sheet->PressNext();
    EXPECT_EQ(w.CurrentId(), 130);
    // A Next pressed by the user verifies with quiet false, so the page may show its own messages.
    EXPECT_TRUE(page.lastQuiet == false);
    EXPECT_EQ(w.view.focused, std::vector<int>{1000});
    // OnSetActive clears the focus control after using it, so a later activation does not move the
    // focus again.
    EXPECT_EQ(page.FocusControl(), 0) << "the focus control is used once";
    EXPECT_EQ(w.Page(131).derives, 0) << "no pass after a failed Verify";
    // Only the page the user actually left by Next is in the history.
    EXPECT_EQ(w.sheet->History(), std::vector<int>{130});
    EXPECT_TRUE(w.sheet->Progress().IsHidden());
}

TEST(WizardNext, ThePassStopsWhereThePageNeedsTheUser) {
    struct Case {
        const char* name;
        bool confirmEach;
        bool alwaysSkip;  // the second page's Derive sets the flag
        int stop;
    } cases[] = {
        {"derived pages are passed over", false, false, 132},
        {"confirm each setting stops on the derived page", true, false, 130},
        {"always-skip passes the page even with confirm each setting", true, true, 132},
    };
    // With confirm each setting, VerifySilently refuses every page unless that page's Derive set
    // always-skip. The flag wins over the confirm setting, and the confirm setting wins over
    // Derive's result.
    for (const Case& c : cases) {
        ScriptedUi ui;
        TestWizard w({{130, 1}, {131, 2}, {132, 3}});
        w.Page(130).deriveResult = true;
        w.Page(131).deriveResult = true;
        if (c.alwaysSkip) w.Page(131).onDerive = [](test::TestPage& p) { p.SetAlwaysSkip(); };
        w.sheet->SetConfirmEachSetting(c.confirmEach);
        w.sheet->Start();
        if (c.alwaysSkip) {  // pass 130 by hand first, then the pass meets 131
            w.sheet->PressNext();
            ASSERT_EQ(w.CurrentId(), 130) << c.name;
        }
        w.sheet->PressNext();
        // Page 132 keeps the default Derive, which returns false, so a pass that reaches it always
        // stops there.
        EXPECT_EQ(w.CurrentId(), c.stop) << c.name;
        EXPECT_GE(w.Page(c.stop).derives, 1) << c.name << ": the shown page was derived";
        if (c.alwaysSkip) {
            // A page is derived exactly once in a pass, even when the flag makes it pass.
            EXPECT_EQ(w.Page(131).derives, 1) << c.name;
        }
    }
}

// After Back and a changed choice, a page whose Derive skipped it before must be
// judged again: the flag of the earlier pass never accepts it.
TEST(WizardNext, AlwaysSkipOfAnEarlierPassIsNotKept) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {225, 3}, {131, 2}});
    bool sharedServer = true;
    // While sharedServer is true, Derive sets always-skip. Derive's own result stays false, so
    // once the flag is no longer set the page stops the pass.
    w.Page(225).onDerive = [&](test::TestPage& p) {
        if (sharedServer) p.SetAlwaysSkip();
    };
    w.sheet->Start();
    w.sheet->PressNext();
    ASSERT_EQ(w.CurrentId(), 130);
    w.sheet->PressNext();
    EXPECT_EQ(w.CurrentId(), 131) << "the secure page was skipped";
    w.sheet->PressBack();
    ASSERT_EQ(w.CurrentId(), 130);
    sharedServer = false;
    w.sheet->PressNext();
    // VerifySilently clears the flag before Derive. The skip from the first pass is gone, and page
    // 225 now stops the pass.
    EXPECT_EQ(w.CurrentId(), 225);
}

TEST(WizardProgress, ANormalPageAndItsSecureVariantShareOneLine) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {132, 3}, {225, 3}, {133, 4}});
    w.Page(132).SetStepCount(2);
    w.Page(225).SetSecure();
    w.Page(225).SetStepCount(4);
    // All three pages derive, so the pass should stop only at 133.
    w.Page(130).deriveResult = w.Page(132).deriveResult = w.Page(225).deriveResult = true;
    w.sheet->Start();
    const auto& lines = w.sheet->Progress().Lines();
    // Pages 132 and 225 share group 3, so they take a single line.
    ASSERT_EQ(lines.size(), 3u) << "groups 1, 3 and 4; fewer than ten lines, no empty ones";
    EXPECT_EQ(lines[1].groupId, 3);
    EXPECT_EQ(lines[1].stepCount, 4) << "the secure variant carries the whole group's steps";
    EXPECT_EQ(w.sheet->Progress().Title(), "Analyzing Web Site...");

    w.sheet->PressNext();  // the pass runs 130, 132, 225 and stops on 133
    EXPECT_EQ(w.CurrentId(), 133);
    EXPECT_TRUE(w.LineOf(3).iconShown);
    EXPECT_FALSE(w.LineOf(4).iconShown);
    // The page that stopped the pass has its line enabled, but its icon stays off until the group
    // ends.
    EXPECT_TRUE(w.LineOf(4).textEnabled) << "the page shown has its group started";
}

TEST(WizardBack, ReturnsToWhereNextWasPressedAndGreysTheGroupsBetween) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {131, 2}, {132, 3}, {133, 4}});
    // Pages 131 and 132 pass on their own, so a single Next from 130 moves across both.
    w.Page(131).deriveResult = w.Page(132).deriveResult = true;
    w.sheet->Start();
    w.sheet->PressNext();
    ASSERT_EQ(w.CurrentId(), 130);
    w.sheet->PressNext();  // passes 131 and 132, stops on 133
    ASSERT_EQ(w.CurrentId(), 133);
    ASSERT_TRUE(w.LineOf(2).iconShown);
    ASSERT_TRUE(w.LineOf(3).iconShown);

    w.sheet->PressBack();
    // Back returns to the page where Next was pressed, not to the last page the pass went over.
    EXPECT_EQ(w.CurrentId(), 130);
    for (int group : {2, 3, 4}) {
        EXPECT_FALSE(w.LineOf(group).iconShown) << group;
        EXPECT_FALSE(w.LineOf(group).textEnabled) << group;
    }
    EXPECT_TRUE(w.LineOf(1).textEnabled) << "the page returned to is started again";
    // Returning to 130 restarts its group, so the line is enabled but not marked done.
    EXPECT_FALSE(w.LineOf(1).iconShown);
    w.sheet->PressBack();
    // A second Back reaches the introduction and empties the history.
    EXPECT_EQ(w.CurrentId(), 129);
    EXPECT_TRUE(w.sheet->History().empty());
}

TEST(WizardCancel, CancelDuringThePassShowsThePageBeingVerifiedAndLeavesCancelUsable) {
    // The first progress window cancels at its first poll; the second never.
    ScriptedUi ui("", "1,-");
    TestWizard w({{130, 1}, {131, 2}, {132, 3}});
    for (int id : {130, 131, 132}) w.Page(id).deriveResult = true;
    w.sheet->Start();
    // The cancel arrives before page 131 is derived, so the pass stops and leaves 130 shown.
    w.sheet->PressNext();
    EXPECT_EQ(w.CurrentId(), 130);
    EXPECT_EQ(w.Page(131).derives, 0);
    // The controller rearms after a cancelled pass. The shared cancel state is clear again, and
    // Cancel stays usable for the next pass.
    EXPECT_TRUE(CWaitDialog::NotCancelled());
    EXPECT_TRUE(w.sheet->Progress().CancelEnabled());
    w.sheet->PressNext();  // a new pass runs to the review page
    // With no cancel this time, every page derives and the pass runs to page 139.
    EXPECT_EQ(w.CurrentId(), 139);
}

TEST(WizardEnd, AFatalErrorEndsThePassAtOnceWithResultFive) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {131, 2}, {132, 3}});
    w.Page(130).deriveResult = true;
    // EndWizard makes VerifySilently report the page accepted, because it sets always-skip. The
    // controller still ends at once instead of moving on.
    w.Page(131).onDerive = [](test::TestPage& p) { p.EndWizard(); };
    w.sheet->Start();
    w.sheet->PressNext();
    EXPECT_EQ(w.sheet->Result(), kWizardResultError);
    EXPECT_TRUE(w.sheet->HasEndedWithError());
    // The view receives the error result, 5, as the dialog's end code.
    EXPECT_EQ(w.view.ended, 5);
    EXPECT_EQ(w.Page(132).derives, 0);
    EXPECT_EQ(w.view.shown.back(), 129) << "no page is shown after the end";
}

TEST(WizardEnd, FinishAndCancelEndTheRun) {
    ScriptedUi ui;
    TestWizard w({{130, 1}});
    w.Page(130).deriveResult = true;
    w.sheet->Start();
    w.sheet->PressFinish();
    // Finish does nothing while it is not among the enabled buttons.
    EXPECT_EQ(w.sheet->Result(), 0) << "Finish is not offered on the introduction";
    w.sheet->PressNext();
    ASSERT_EQ(w.CurrentId(), 139);
    // The review page's buttons are set by hand so that Finish is offered.
    w.sheet->SetWizardButtons(kWizBack | kWizFinish);
    w.sheet->PressFinish();
    EXPECT_EQ(w.view.ended, kWizardResultFinish);

    TestWizard cancelled({{130, 1}});
    cancelled.sheet->Start();
    cancelled.sheet->PressCancel();
    // Cancel ends even from the introduction, with the cancel result.
    EXPECT_EQ(cancelled.view.ended, kWizardResultCancel);
}

TEST(WizardWarnings, AWarningFromServerTextIsShownAsItStands) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {131, 2}});
    w.Page(130).deriveResult = true;
    // The warning carries format directives and markup that must not be interpreted.
    w.Page(130).onDerive = [](test::TestPage& p) { p.SetWarning("disk 100%s full %n <b>x</b>"); };
    w.sheet->Start();
    w.sheet->PressNext();
    // FillText inserts the warning as a value, so "%s", "%n" and the tags appear unchanged after
    // the fixed prefix. The log escapes CR LF as \r\n.
    EXPECT_NE(ui.Log().find("box\tNetwork Wizard\tWarning !\\r\\n\\r\\ndisk 100%s full %n <b>x</b>\tok"),
              std::string::npos)
        << ui.Log();
}

TEST(WizardRecords, StartFreshKeepsExactlyTheHostValuesAFreshStartNeeds) {
    ScriptedUi ui;
    TestWizard w({{130, 1}});
    test::FillRecord(w.main, 1);
    test::FillRecord(w.secure, 2);
    const NetworkSettings hostMain = w.main;
    const NetworkSettings hostSecure = w.secure;
    // A new controller is built over the filled records, so StartFresh acts on values known to
    // differ from the defaults.
    w.sheet = std::make_unique<WizardController>(WizardOptions{}, w.main, w.secure,
                                                 std::vector<CVerificationPage*>{w.pages[0].get(), w.pages[1].get()});
    w.sheet->StartFresh();
    const std::vector<std::string> kept = {"CgiScriptId",  "SmtpServerAddress", "EmailAddress",
                                           "CustomerAccounts", "IspFileName",   "IspFileIsTest",
                                           "SmtpAuthRequired", "SmtpUserName",  "SmtpPassword"};
    // Each field of both records must equal the host's value if listed in kept, and the default
    // value otherwise.
    for (auto [record, host] : {std::pair{&w.main, &hostMain}, std::pair{&w.secure, &hostSecure}}) {
        const NetworkSettings defaults;
        for (const auto& f : RecordFields()) {
            const bool keep = std::find(kept.begin(), kept.end(), f.name) != kept.end();
            EXPECT_EQ(test::FieldValue(*record, f), test::FieldValue(keep ? *host : defaults, f)) << f.name;
        }
    }
    w.main.m_strWebSiteUrl = "http://changed/";
    // RestoreHostSettings brings back every field of both records, undoing the fresh start and the
    // edit to WebSiteUrl.
    w.sheet->RestoreHostSettings();
    EXPECT_TRUE(test::DifferentFields(w.main, hostMain).empty());
    EXPECT_TRUE(test::DifferentFields(w.secure, hostSecure).empty());
}

TEST(WizardRecords, WholeSiteSslMirrorsTheSecureRecordAfterEveryNextAndBack) {
    ScriptedUi ui;
    TestWizard w({{130, 1}, {132, 3}, {133, 4}}, 2);
    // 130 stands for a page on the main record, 132 for one on the secure record.
    w.Page(130).record = &w.main;
    w.Page(130).field = &NetworkSettings::m_strHttpProxyServerAddress;
    w.Page(132).SetSettings(w.secure);
    w.Page(132).record = &w.secure;
    w.Page(132).field = &NetworkSettings::m_strFtpServerAddress;
    w.sheet->Start();
    w.sheet->PressNext();
    ASSERT_EQ(w.CurrentId(), 130);
    w.Page(130).Control(1000)->value = "proxy.lan";
    w.sheet->PressNext();
    ASSERT_EQ(w.CurrentId(), 132);
    // Mirroring copies the secure record into the main one after each step. It must not drop what
    // page 130 wrote, so the proxy address has to appear in both records.
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.main.m_strHttpProxyServerAddress, "proxy.lan") << "mirroring keeps what the main page wrote";
    w.Page(132).Control(1000)->value = "ftp.example.com";
    w.sheet->PressNext();
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.main.m_strFtpServerAddress, "ftp.example.com");
    w.sheet->PressBack();
    // Back mirrors as well, and the main page's value survives it.
    EXPECT_TRUE(test::DifferentFields(w.main, w.secure).empty());
    EXPECT_EQ(w.main.m_strHttpProxyServerAddress, "proxy.lan");
}

}  // namespace
}  // namespace kor::netwizard
