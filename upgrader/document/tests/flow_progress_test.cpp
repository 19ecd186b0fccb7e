// The engine windows' logic: comparison options, stage texts, percentages.
#include <gtest/gtest.h>

#include <vector>

#include "enginetestutil.h"
#include "upgrader/document/diffoptions.h"
#include "upgrader/document/korsiteupgraderdoc.h"

namespace kor::upgrader {
namespace {

TEST(FlowOptions, BoxesFollowTheCurrentItemAndGiveTheValue) {
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    // With no current item the boxes come back disabled, and applying them reports that nothing
    // was compared again.
    const DiffOptionBoxes none = DiffOptionBoxesFor(doc);
    EXPECT_FALSE(none.bEnabled);
    EXPECT_FALSE(ApplyDiffOptions(doc, none));

    // A freshly made item starts with ignore case and ignore blank lines ticked, which gives the
    // value 9 checked below.
    doc.m_items.push_back(std::make_unique<CTemplateUpgrade>());
    doc.SetCurrentItem(doc.m_items[0].get());
    const DiffOptionBoxes boxes = DiffOptionBoxesFor(doc);
    EXPECT_TRUE(boxes.bEnabled);
    EXPECT_TRUE(boxes.bIgnoreCase);
    EXPECT_TRUE(boxes.bIgnoreBlankLines);
    EXPECT_FALSE(boxes.bIgnoreAllSpaces);
    EXPECT_FALSE(boxes.bIgnoreSpacesCount);
    EXPECT_EQ(DiffOptionsValue(boxes), 9);
    // Nothing new ticked: nothing is compared again.
    EXPECT_FALSE(ApplyDiffOptions(doc, boxes));

    // The value is a sum of bits: going by the row names, ignore all spaces adds 2 and spaces
    // count adds 4, while the default's case and blank-line pair gives 9, so 9 + 2 = 11 and all
    // four ticks give 15; the last field is true in every row and plays no part in the value.
    const struct {
        const char* name;
        DiffOptionBoxes boxes;
        int value;
    } rows[] = {
        {"all spaces on the default", {true, false, true, true, true}, 11},
        {"spaces count only", {false, true, false, false, true}, 4},
        {"everything", {true, true, true, true, true}, 15},
        {"nothing", {false, false, false, false, true}, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(DiffOptionsValue(r.boxes), r.value) << r.name;
}

TEST(FlowOptions, NewOptionsCompareTheCurrentFileAgain) {
    test::Scratch dir;
    test::StatusRecorder statuses;
    test::ScriptAnswers("", dir.Path("ui.log"));
    CUpgradeJob job;
    CKorSiteUpgraderDoc doc(&job);
    // The choice is set before Init, so the site copy ends as the new version, as the check on
    // s.txt shows; it is put back at the end so later tests start unasked.
    g_nUserChoice = kChoiceUseNew;
    auto item = std::make_unique<CTemplateUpgrade>();
    // Differs only in spaces: "Ignore All Spaces" aligns it with the original, but it
    // stays an edited file.
    ASSERT_TRUE(item->Init(1, dir.Write("u.txt", "a  b\n"), dir.Write("o.txt", "a b\n"), dir.Write("s.txt", "a  b\n"),
                           dir.Write("n.txt", "a b\nc\n")));
    ASSERT_EQ(item->m_log.back(), kMsgCopiedOnRequest);
    const size_t logLines = item->m_log.size();
    doc.m_items.push_back(std::move(item));
    doc.SetCurrentItem(doc.m_items[0].get());
    // Records each update hint the document sends, to check that a new comparison notifies the
    // views exactly once, with kHintCurrentItem.
    struct Recorder : CUpgraderView {
        std::vector<int> hints;
        void OnUpdate(int nHint, CTemplateUpgrade*) override { hints.push_back(nHint); }
    } view;
    doc.AddView(&view);
    DiffOptionBoxes boxes = DiffOptionBoxesFor(doc);
    boxes.bIgnoreAllSpaces = true;
    // Ticking all spaces raises the value from 9 to 11; the true result means the current file was
    // compared again, which adds two log lines while the site copy keeps the new version.
    EXPECT_TRUE(ApplyDiffOptions(doc, boxes));
    EXPECT_EQ(doc.m_pCurrent->m_nDiffOptions, 11);
    ASSERT_EQ(doc.m_pCurrent->m_log.size(), logLines + 2);  // compared again: a new time and outcome
    EXPECT_EQ(doc.m_pCurrent->m_log.back(), kMsgCopiedOnRequest);
    EXPECT_EQ(dir.Read("s.txt"), "a b\nc\n");
    EXPECT_EQ(view.hints, std::vector<int>{kHintCurrentItem});
    // The view is declared after the document and is destroyed first, so it is removed while both
    // still exist.
    doc.RemoveView(&view);
    g_nUserChoice = kChoiceNotAsked;
}

TEST(FlowStages, SevenRowsShowEachTextAfterTheRightRow) {
    // With seven rows the text index stays 0 after rows 0 and 1, steps to 1, 2 and 3 after rows 2,
    // 3 and 4, and then stays at 3.
    CStageCounter stages(7);
    std::vector<int> shown;
    for (long i = 0; i < 7; ++i) shown.push_back(stages.AfterRow(i));
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 2, 3, 3, 3}));
    CStageCounter few(3);  // quarter 0: a new text after every row but the first
    shown.clear();
    for (long i = 0; i < 3; ++i) shown.push_back(few.AfterRow(i));
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
}

TEST(FlowStages, ATextStaysTheMinimumTimeWithoutHoldingUpTheWork) {
    using namespace std::chrono;
    test::Scratch dir;
    test::ScriptAnswers("", dir.Path("ui.log"));
    // The clock is the lambda reading now, so the test moves time by hand and no call waits in
    // real time.
    CPrepareProgress::Clock::time_point now{};
    auto progress = CPrepareProgress::Create(8, [&] { return now; });
    ASSERT_TRUE(progress);
    progress->SetProgress(0, "one");  // the first text shows at once
    now += milliseconds(1500);
    progress->SetProgress(33, "two");  // "one" shown 1.5 s: "two" waits, the call does not
    EXPECT_EQ(progress->ShownText(), "one");
    EXPECT_EQ(progress->PercentText(), "33%");
    now += seconds(3);
    progress->SetProgress(50, "three");  // still too early; the newest text is the one due
    EXPECT_EQ(progress->ShownText(), "one");
    // At 8.5 seconds "one" has stayed past the default minimum of eight seconds, so the newest
    // pending text is shown; "two" was replaced before it was due and never appears.
    now += seconds(4);
    progress->SetProgress(60, "three");  // "one" had its 8 seconds
    EXPECT_EQ(progress->ShownText(), "three");
    now += seconds(1);
    progress->SetProgress(90, "three");
    EXPECT_EQ(progress->PercentText(), "90%");
    // ui.log gets one progress line, with the window title, per text actually shown, so the
    // replaced "two" is missing.
    EXPECT_EQ(dir.Read("ui.log"), "progress\tPreparing Site Files Upgrade...\tone\n"
                                  "progress\tPreparing Site Files Upgrade...\tthree\n");
}

TEST(FlowStages, MinimumTimeIsASetting) {
    // An unset, non-numeric, negative or empty value falls back to eight seconds; zero is taken as
    // given.
    const struct {
        const char* value;
        int seconds;
    } rows[] = {{nullptr, 8}, {"0", 0}, {"3", 3}, {"x", 8}, {"-1", 8}, {"", 8}};
    for (const auto& r : rows) {
        // setenv overwrites the value left by the previous row, and the unsetenv after the loop
        // keeps the setting from reaching later tests.
        if (r.value) setenv("KOR_UPGRADER_MIN_STAGE_SECONDS", r.value, 1);
        else unsetenv("KOR_UPGRADER_MIN_STAGE_SECONDS");
        EXPECT_EQ(MinStageSeconds(), r.seconds) << (r.value ? r.value : "unset");
    }
    unsetenv("KOR_UPGRADER_MIN_STAGE_SECONDS");
}

TEST(FlowStages, SmallWindowPercentText) {
    test::Scratch dir;
    test::ScriptAnswers("", dir.Path("ui.log"));
    auto small = CSmallProgress::Create(kTitleSaving, true);
    ASSERT_TRUE(small);
    // Before any SetPercent the text is " 0 %", with spaces, unlike the "40%" form after a value
    // is set.
    EXPECT_EQ(small->PercentText(), " 0 %");
    small->SetPercent(40);
    EXPECT_EQ(small->PercentText(), "40%");
}

}  // namespace
}  // namespace kor::upgrader
