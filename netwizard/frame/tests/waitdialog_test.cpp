// The progress window's logic: bars, lines, the owner's disabling, Cancel and a quit
// request.
#include "netwizard/frame/waitdialog.h"

#include <gtest/gtest.h>

#include "netwizard/frame/tests/frametestsupport.h"

namespace kor::netwizard {
namespace {

// The owner stores the last enable state it was given and counts calls. With the count, a test can
// check that nested shows disabled the owner once and enabled it once.
struct Owner : WaitDialogOwner {
    void EnableOwnerWindow(bool enable) override {
        enabled = enable;
        ++changes;
    }
    bool enabled = true;
    int changes = 0;
};

// A view whose message pump can be told that the application quits.
struct QuittingView : WaitDialogView {
    void SetVisible(bool) override {}
    void Refresh() override {}
    // Returning false is how the pump reports that the application is quitting.
    bool PumpMessages() override { return !quit; }
    bool quit = false;
};

// The expected rows pin these rules. 27 of 54 gives 50. A negative count is treated as 0. A
// maximum of 0 or below reads as full. A count past the maximum stops at 100. 999999999 of
// 1000000000 gives 99, so the result truncates rather than rounds, and it holds for counts whose
// product with 100 would not fit in an int.
TEST(WaitDialogBar, PercentFollowsCountAndMaximum) {
    struct Case {
        const char* name;
        int maximum, count, percent;
    } cases[] = {
        {"start", 100, 0, 0},       {"part", 54, 27, 50},        {"negative counts as 0", 9, -3, 0},
        {"maximum 0", 0, 0, 100},   {"past the maximum", 3, 4, 100}, {"negative maximum", -1, 0, 100},
        {"large counts", 1000000000, 999999999, 99},
    };
    test::ScriptedUi ui;
    for (const Case& c : cases) {
        CWaitDialog dialog;
        dialog.SetStepCount(c.maximum, 0);
        dialog.SetProgress(c.count, 0);
        EXPECT_EQ(dialog.GetBar(0).Percent(), c.percent) << c.name;
    }
}

TEST(WaitDialogOwner, TheOwnerStaysDisabledWhileAnyWindowShowsHoweverShowNests) {
    test::ScriptedUi ui;
    Owner owner;
    {
        CWaitDialog first(&owner);
        CWaitDialog second(&owner);
        first.Show();
        first.Show();  // nested: still one count
        EXPECT_FALSE(owner.enabled);
        // The count is kept per owner. A second Show of the same window adds nothing.
        EXPECT_EQ(CWaitDialog::DisableCount(&owner), 1);
        second.Show();
        EXPECT_EQ(CWaitDialog::DisableCount(&owner), 2);
        first.Hide();
        EXPECT_FALSE(owner.enabled) << "the second window still shows";
        second.Hide();
        EXPECT_TRUE(owner.enabled);
        // Two changes means one disable and one enable, despite three Show calls.
        EXPECT_EQ(owner.changes, 2);
        // This window is still shown when the scope ends, which exercises the destructor's release
        // of the owner.
        second.Show();
    }  // a window destroyed while shown gives its owner back
    EXPECT_TRUE(owner.enabled);
    EXPECT_EQ(CWaitDialog::DisableCount(&owner), 0);
}

TEST(WaitDialogLines, GroupsStartEndAndResetTheirLine) {
    test::ScriptedUi ui;
    CWaitDialog dialog;
    dialog.AddLine(1, -1, "Proxy Setup...", 5);
    dialog.AddLine(3, -1, "FTP Setup...", 4);
    dialog.Layout("Analyzing Web Site...", true);
    EXPECT_FALSE(dialog.SecondBarShown()) << "Layout hides the second bar";
    dialog.Show();
    // Starting group 3 enables its line, the second one. It also sets bar 0's maximum to that
    // line's step count of 4, while bar 1 gets a maximum of 1.
    dialog.StartGroup(3);
    EXPECT_TRUE(dialog.Lines()[1].textEnabled);
    EXPECT_EQ(dialog.GetBar(0).maximum, 4);
    EXPECT_EQ(dialog.GetBar(1).maximum, 1);
    dialog.SetStatus("Contacting host", 0);
    // Ending a group marks its line with the icon, fills the bar and clears the status text.
    dialog.EndGroup(3);
    EXPECT_TRUE(dialog.Lines()[1].iconShown);
    EXPECT_EQ(dialog.GetBar(0).Percent(), 100);
    EXPECT_EQ(dialog.GetBar(0).status, "");
    dialog.ResetGroup(3);
    EXPECT_FALSE(dialog.Lines()[1].textEnabled);
    EXPECT_FALSE(dialog.Lines()[1].iconShown);
    dialog.StartGroup(77);  // a group without a line of its own
    EXPECT_TRUE(dialog.Lines()[0].textEnabled);
    // Lines beyond kMaxLines are dropped rather than added.
    for (int i = 0; i < 12; ++i) dialog.AddLine(100 + i, -1, "more", 1);
    EXPECT_EQ(dialog.Lines().size(), static_cast<size_t>(CWaitDialog::kMaxLines));
}

TEST(WaitDialogCancel, CancelStopsProgressUntilRearmed) {
    test::ScriptedUi ui;
    CWaitDialog dialog;
    dialog.AddLine(1, -1, "Proxy Setup...", 5);
    dialog.Layout("Analyzing Web Site...", true);
    dialog.Show();
    // StepProgress returns true only once the dialog is cancelled.
    EXPECT_FALSE(dialog.StepProgress(0));
    dialog.PressCancel();
    EXPECT_FALSE(dialog.CancelEnabled());
    EXPECT_TRUE(dialog.StepProgress(0));
    EXPECT_TRUE(dialog.IsCancelled()) << "the network operations see it through the progress interface";
    // After a cancel, starting a group leaves the lines untouched. Rearm re-enables Cancel and
    // clears the cancelled state.
    dialog.StartGroup(1);
    EXPECT_FALSE(dialog.Lines()[0].textEnabled) << "lines stay as they are once cancelled";
    dialog.Rearm();
    EXPECT_TRUE(dialog.CancelEnabled());
    EXPECT_FALSE(dialog.IsCancelled());
}

TEST(WaitDialogCancel, AQuitRequestActsAsCancelAndAbandonsTheStep) {
    QuittingView view;
    CWaitDialog dialog(nullptr, &view);
    dialog.AddLine(1, -1, "Proxy Setup...", 5);
    dialog.Layout("Analyzing Web Site...", true);
    view.quit = true;
    // When the pump reports a quit, SetStatus throws. This abandons the step instead of returning
    // into it.
    EXPECT_THROW(dialog.SetStatus("Checking proxy setup", 0), CWaitDialog::WDException_t);
    // NotCancelled is a class-wide query, so the quit is visible without a dialog reference. The
    // Rearm at the end clears it so later tests start uncancelled.
    EXPECT_FALSE(CWaitDialog::NotCancelled());
    EXPECT_TRUE(dialog.IsCancelled());
    dialog.Rearm();
}

TEST(WaitDialogProgressInterface, NetworkOperationsReportOnTheBarInUse) {
    test::ScriptedUi ui;
    CWaitDialog dialog;
    dialog.Layout("Analyzing Web Site...", true);
    dialog.Show();
    // The dialog is also the progress interface; text and percentages land on the bar currently
    // selected.
    ui::ProgressWindow& progress = dialog;
    progress.SetText("Contacting host");
    EXPECT_EQ(dialog.GetBar(0).status, "Contacting host");
    dialog.ShowSecondBar();
    dialog.SetStepCount(8, 1);
    progress.SetText("Uploading test script");
    // 50 percent of the 8 steps set on bar 1 gives a count of 4.
    progress.SetPercent(50);
    EXPECT_EQ(dialog.GetBar(1).status, "Uploading test script");
    EXPECT_EQ(dialog.GetBar(1).count, 4);
    dialog.Hide();
    // The log records the title and the status tab-separated, showing the text still on the bar
    // when the window was hidden.
    EXPECT_NE(ui.Log().find("progress\tAnalyzing Web Site...\tUploading test script"), std::string::npos) << ui.Log();
}

}  // namespace
}  // namespace kor::netwizard
