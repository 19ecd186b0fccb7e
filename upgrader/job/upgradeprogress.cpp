// The comparison options value, the small progress window and the preparation window.
#include "upgrader/job/upgradeprogress.h"

#include <cstdlib>

#include "platform/strings.h"
#include "upgrader/merge/difftool.h"

namespace kor::upgrader {

// ------------------------------------------------------------------ comparison options

int DiffOptionsValue(const DiffOptionBoxes& boxes) {
    // Adds the constant of each checked box, and bEnabled plays no part. With only case and blank
    // lines checked, the value is kDiffIgnoreCase + kDiffIgnoreBlankLines.
    return (boxes.bIgnoreSpacesCount ? kDiffIgnoreSpaceChange : 0) + (boxes.bIgnoreCase ? kDiffIgnoreCase : 0) +
           (boxes.bIgnoreBlankLines ? kDiffIgnoreBlankLines : 0) + (boxes.bIgnoreAllSpaces ? kDiffIgnoreAllSpace : 0);
}

// ------------------------------------------------------------------ small progress window

std::unique_ptr<CSmallProgress> CSmallProgress::Create(const std::string& strTitle, bool bCanCancel) {
    std::unique_ptr<ui::ProgressWindow> window = ui::Current().OpenProgress(strTitle, bCanCancel);
    // Null when the ui port gives no window, so callers must check before use.
    if (!window) return nullptr;
    return std::unique_ptr<CSmallProgress>(new CSmallProgress(std::move(window), bCanCancel));
}

void CSmallProgress::SetPercent(int nPercent) {
    const std::string text = str::Format("%d%c", nPercent, '%');
    // The first call always reaches the window, because the initial " 0 %" never equals a
    // formatted value such as "0%".
    if (text == m_strPercent) return;
    m_strPercent = text;
    m_window->SetPercent(nPercent);
}

// Without a Cancel button the window is not asked at all.
bool CSmallProgress::WasCancelPressed() { return m_bCanCancel && m_window->IsCancelled(); }

// ------------------------------------------------------------------ large preparation window

int MinStageSeconds() {
    const char* env = std::getenv("KOR_UPGRADER_MIN_STAGE_SECONDS");
    if (env == nullptr || *env == '\0') return 8;
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    // Anything but a whole number from 0 to 3600 falls back to 8. For example, "12" gives 12,
    // "12s" stops strtol at 's', and "-1" or an overflowing value fails the range check.
    if (*end != '\0' || n < 0 || n > 3600) return 8;
    return static_cast<int>(n);
}

std::unique_ptr<CPrepareProgress> CPrepareProgress::Create(int nMinStageSeconds,
                                                           std::function<Clock::time_point()> now) {
    std::unique_ptr<ui::ProgressWindow> window = ui::Current().OpenProgress(kTitlePreparing, true);
    if (!window) return nullptr;
    // An empty `now` falls back to the real steady clock.
    if (!now) now = [] { return Clock::now(); };
    return std::unique_ptr<CPrepareProgress>(new CPrepareProgress(std::move(window), nMinStageSeconds, std::move(now)));
}

CPrepareProgress::CPrepareProgress(std::unique_ptr<ui::ProgressWindow> window, int nMin,
                                   std::function<Clock::time_point()> now)
    : m_window(std::move(window)), m_nMinSeconds(nMin), m_now(std::move(now)) {
    m_shownSince = m_now();
}

void CPrepareProgress::SetProgress(int nPercent, const std::string& strText) {
    const std::string percent = str::Format("%d%c", nPercent, '%');
    if (percent != m_strPercent) {
        m_strPercent = percent;
        m_window->SetPercent(nPercent);
    }
    // The pending text is recomputed on every call, so a text held back is shown only if a later
    // call passes it again or passes a newer one.
    m_strPending = strText == m_strText ? std::string() : strText;
    if (m_strPending.empty()) return;
    // The work goes on meanwhile: a text that is not due yet is shown by a later call.
    if (!m_strText.empty() && m_now() - m_shownSince < std::chrono::seconds(m_nMinSeconds)) return;
    // Reached when nothing is shown yet or the shown text had its time. With 8 seconds, "B" passed
    // 3 s after "A" waits, and "B" passed again at 9 s replaces it.
    m_shownSince = m_now();
    m_strText = std::move(m_strPending);
    m_strPending.clear();
    m_window->SetText(m_strText);
}

}  // namespace kor::upgrader
