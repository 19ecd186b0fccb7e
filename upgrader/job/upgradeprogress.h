// The logic of the engine's three small windows: the comparison options value and
// its effect, the small progress window (percentage, Cancel) and the large
// preparation window (stage texts that stay readable), over the ui port's progress
// windows so that the whole flow runs without a toolkit.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/uiport.h"

namespace kor::upgrader {

// ------------------------------------------------------------------ comparison options

// The four boxes of the comparison options dialog.
struct DiffOptionBoxes {
    bool bIgnoreCase = false;         // "Ignore &Case", bit 1
    bool bIgnoreSpacesCount = false;  // "Ignore &Spaces Count", bit 4
    bool bIgnoreAllSpaces = false;    // "Ignore &All Spaces", bit 2
    bool bIgnoreBlankLines = false;   // "Ignore &Blank Lines", bit 8
    bool bEnabled = true;             // false when there is no current item (only Cancel works)

    bool operator==(const DiffOptionBoxes&) const = default;
};

// The option value the boxes stand for.
int DiffOptionsValue(const DiffOptionBoxes& boxes);
// The dialog reads and applies the boxes through the document (upgrader/document/diffoptions.h).

// ------------------------------------------------------------------ small progress window

// Titles of the small window.
inline constexpr const char* kTitleUpgradingSite = "Upgrading site...";
inline constexpr const char* kTitleSaving = "Saving...";
inline constexpr const char* kTitleLoading = "Loading...";

// Upgrading all files, saving and loading: a percentage and, when allowed, Cancel.
class CSmallProgress {
public:
    // Opens the window; never null while the port can open one.
    static std::unique_ptr<CSmallProgress> Create(const std::string& strTitle, bool bCanCancel);

    // " 0 %" at first, then "%d%c" with the value and '%'; the window changes only
    // when the text changes.
    void SetPercent(int nPercent);
    const std::string& PercentText() const { return m_strPercent; }
    // Runs pending input; true when Cancel was pressed since the last question
    // (the flag is cleared by asking).
    bool WasCancelPressed();

private:
    CSmallProgress(std::unique_ptr<ui::ProgressWindow> window, bool bCanCancel)
        : m_window(std::move(window)), m_bCanCancel(bCanCancel) {}
    std::unique_ptr<ui::ProgressWindow> m_window;
    bool m_bCanCancel;
    std::string m_strPercent = " 0 %";
};

// ------------------------------------------------------------------ large preparation window

inline constexpr const char* kTitlePreparing = "Preparing Site Files Upgrade...";

// How long each stage text stays at least while the work still runs:
// KOR_UPGRADER_MIN_STAGE_SECONDS when it holds a whole number from 0 to 3600, else 8.
// The preparation never waits for it: a newer text only replaces the shown one once
// that one had its time, and the window closes as soon as the work is done.
int MinStageSeconds();

// Which of the four stage texts the preparation shows: the next one after a
// quarter of the rows more than the last change, the last one staying.
class CStageCounter {
public:
    explicit CStageCounter(long nCount) : m_nQuarter(nCount / 4), m_nThreshold(nCount / 4) {}
    // The stage (0..3) to show after a row; `nProcessedBefore` rows came before it.
    int AfterRow(long nProcessedBefore) {
        if (nProcessedBefore > m_nThreshold) {
            m_nThreshold += m_nQuarter;
            if (m_nStage < 3) ++m_nStage;
        }
        return m_nStage;
    }

private:
    long m_nQuarter;
    long m_nThreshold;
    int m_nStage = 0;
};

class CPrepareProgress {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the window (with a Cancel button); null when the port cannot open one
    // (the preparation fails). `now` is the clock (tests give their own).
    static std::unique_ptr<CPrepareProgress> Create(int nMinStageSeconds = MinStageSeconds(),
                                                    std::function<Clock::time_point()> now = {});

    // The percentage ("%d%c") and the stage text. A new text replaces a shown one
    // once that one was shown for the minimum time; until then it waits, without
    // holding up the work, for a later call (the newest text wins).
    void SetProgress(int nPercent, const std::string& strText);
    const std::string& ShownText() const { return m_strText; }
    const std::string& PercentText() const { return m_strPercent; }
    // Runs pending input; true when Cancel was pressed since the last question.
    bool WasCancelPressed() { return m_window->IsCancelled(); }

private:
    CPrepareProgress(std::unique_ptr<ui::ProgressWindow> window, int nMin, std::function<Clock::time_point()> now);
    std::unique_ptr<ui::ProgressWindow> m_window;
    int m_nMinSeconds;
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_shownSince;
    std::string m_strText;
    std::string m_strPending;  // the text due next; "" when none
    std::string m_strPercent = "00%";
};

}  // namespace kor::upgrader
