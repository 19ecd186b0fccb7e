// The progress window's logic.
#include "netwizard/frame/waitdialog.h"

#include <algorithm>
#include <map>

namespace kor::netwizard {

namespace {

// True while the user has not pressed Cancel in any progress window of the library.
bool g_bNotCancelled = true;

// How many progress windows disable each owner.
std::map<const WaitDialogOwner*, int>& DisableTable() {
    // A function-local static, so the table is built on first use; an owner's entry exists only
    // while at least one progress window disables it.
    static std::map<const WaitDialogOwner*, int> table;
    return table;
}

}  // namespace

// A negative count shows as 0, and a non-positive maximum or a count above the maximum shows as
// full. The product is taken in long long so that a large count cannot overflow. Example: maximum
// 3, count 2 gives 200 / 3 = 66.
int CWaitDialog::Bar::Percent() const {
    const int shown = std::max(count, 0);
    if (maximum <= 0 || maximum < shown) return 100;
    const long long percent = static_cast<long long>(shown) * 100 / maximum;
    return static_cast<int>(std::clamp<long long>(percent, 0, 100));
}

// Creating a dialog sets the library-wide flag to not cancelled, so a Cancel from an earlier
// window does not carry over.
CWaitDialog::CWaitDialog(WaitDialogOwner* owner, WaitDialogView* view) : m_pOwner(owner), m_pView(nullptr) {
    g_bNotCancelled = true;
    SetView(view);
}

// Hiding first gives back this window's share of the owner's disable count. Afterwards
// NotCancelled() reports cancelled until a dialog is created or Rearm runs.
CWaitDialog::~CWaitDialog() {
    Hide();
    g_bNotCancelled = false;
}

// A given view stays the caller's and frees any port view held. Null builds a PortWaitDialogView
// over this dialog, which the dialog then owns.
void CWaitDialog::SetView(WaitDialogView* view) {
    if (view) {
        m_portView.reset();
        m_pView = view;
        return;
    }
    m_portView = std::make_unique<PortWaitDialogView>(*this);
    m_pView = m_portView.get();
}

bool CWaitDialog::NotCancelled() { return g_bNotCancelled; }

int CWaitDialog::DisableCount(const WaitDialogOwner* owner) {
    const auto it = DisableTable().find(owner);
    return it == DisableTable().end() ? 0 : it->second;
}

// The returned index is the line's place in m_lines, which is the index later passed to the view's
// LineChanged.
int CWaitDialog::AddLine(int groupId, int captionId, std::string caption, int stepCount) {
    if (m_lines.size() >= kMaxLines) return -1;
    Line line;
    line.groupId = groupId;
    line.captionId = captionId;
    line.caption = std::move(caption);
    line.stepCount = stepCount;
    m_lines.push_back(std::move(line));
    return static_cast<int>(m_lines.size()) - 1;
}

// Every added line becomes visible, greyed and without its icon. The second bar is hidden whether
// or not it is available.
void CWaitDialog::Layout(std::string title, bool secondBarAvailable) {
    for (Line& line : m_lines) {
        line.visible = true;
        line.textEnabled = false;
        line.iconShown = false;
    }
    m_bSecondBarAvailable = secondBarAvailable;
    m_bSecondBarShown = false;
    m_strTitle = std::move(title);
    Refresh();
}

void CWaitDialog::Show() {
    if (!m_bHidden) return;
    // The post-increment compares the old count, so only the first showing window of an owner
    // disables it. The early return keeps a repeated Show from counting twice.
    if (m_pOwner && DisableTable()[m_pOwner]++ == 0) m_pOwner->EnableOwnerWindow(false);
    m_bHidden = false;
    m_pView->SetVisible(true);
    Refresh();
}

void CWaitDialog::Hide() {
    if (m_bHidden) return;
    m_bHidden = true;
    m_pView->SetVisible(false);
    if (m_pOwner) {
        auto it = DisableTable().find(m_pOwner);
        // The owner is enabled only when the last window that disabled it hides. Erasing the entry
        // makes DisableCount report 0 again.
        if (it != DisableTable().end() && --it->second <= 0) {
            DisableTable().erase(it);
            m_pOwner->EnableOwnerWindow(true);
        }
    }
}

// A static scratch line, reset on every call, takes the changes when no lines exist, so those
// changes reach nothing.
CWaitDialog::Line& CWaitDialog::LineOf(int groupId) {
    static Line none;  // only when no line was added at all
    for (Line& line : m_lines)
        if (line.groupId == groupId) return line;
    if (m_lines.empty()) return none = Line{};
    return m_lines.front();  // a group without a line of its own selects the first
}

void CWaitDialog::StartGroup(int groupId) {
    // After a Cancel, group changes are ignored, so the lines keep showing where the pass stopped.
    if (!g_bNotCancelled) return;
    Line& line = LineOf(groupId);
    line.textEnabled = true;
    // Bar 0 restarts at 0 with the group's step count as its maximum. The second bar, when
    // available, restarts as a one-step bar.
    m_bars[0] = Bar{line.stepCount, 0, {}};
    if (m_bSecondBarAvailable) m_bars[1] = Bar{1, 0, {}};
    LineChangedOrThrow(line);
}

void CWaitDialog::EndGroup(int groupId) {
    if (!g_bNotCancelled) return;
    Line& line = LineOf(groupId);
    line.iconShown = true;
    for (size_t i = 0; i < (m_bSecondBarAvailable ? 2u : 1u); ++i) {
        Bar& bar = m_bars[i];
        // A bar with a positive maximum is filled to it, for example maximum 5 gives count 5.
        // Otherwise count 100 is stored, and Percent reports 100 either way.
        bar.count = bar.maximum > 0 ? bar.maximum : 100;  // full
        bar.status.clear();
    }
    LineChangedOrThrow(line);
}

void CWaitDialog::ResetGroup(int groupId) {
    if (!g_bNotCancelled) return;
    Line& line = LineOf(groupId);
    line.textEnabled = false;
    line.iconShown = false;
    LineChangedOrThrow(line);
}

void CWaitDialog::LineChangedOrThrow(Line& line) {
    // The line's index is its distance from the vector's start. This is skipped when there are no
    // lines, since the line is then the scratch line.
    if (!m_lines.empty()) m_pView->LineChanged(static_cast<int>(&line - m_lines.data()));
    RepaintOrThrow();
}

void CWaitDialog::SetStepCount(int count, int bar) {
    // Index maps every bar number other than 1 to bar 0.
    m_bars[Index(bar)].maximum = count;
    Refresh();
}

void CWaitDialog::SetStatus(std::string_view text, int bar) {
    m_bars[Index(bar)].status = std::string(text);
    RepaintOrThrow();
}

bool CWaitDialog::SetProgress(int count, int bar) {
    m_bars[Index(bar)].count = std::max(count, 0);
    Refresh();
    return IsCancelled();
}

bool CWaitDialog::StepProgress(int bar) { return SetProgress(m_bars[Index(bar)].count + 1, bar); }

bool CWaitDialog::IsCancelled() {
    const bool pumped = Pump();
    // Cancelled when the pump saw a quit request, or when the shared flag was cleared, possibly by
    // another progress window.
    return !pumped || !g_bNotCancelled;
}

void CWaitDialog::ShowSecondBar() {
    if (m_bSecondBarShown) return;
    m_bSecondBarShown = true;
    Refresh();
}

void CWaitDialog::HideSecondBar() {
    if (!m_bSecondBarShown) return;
    m_bSecondBarShown = false;
    Refresh();
}

void CWaitDialog::PressCancel() {
    g_bNotCancelled = false;
    // Cancel is disabled so that PortWaitDialogView does not press it again.
    m_bCancelEnabled = false;
    Refresh();
}

void CWaitDialog::Rearm() {
    g_bNotCancelled = true;
    m_bCancelEnabled = true;
    Refresh();
}

void CWaitDialog::SetText(std::string_view text) { SetStatus(text, BarInUse()); }

void CWaitDialog::SetPercent(int percent) {
    Bar& bar = m_bars[Index(BarInUse())];
    const int maximum = bar.maximum > 0 ? bar.maximum : 100;
    // The percent is clamped to 0..100 and scaled to the bar's maximum, with 100 standing in for a
    // non-positive one. Example: 50 percent of maximum 8 gives count 4.
    bar.count = static_cast<int>(static_cast<long long>(std::clamp(percent, 0, 100)) * maximum / 100);
    Refresh();
}

void CWaitDialog::Refresh() {
    if (m_pView) m_pView->Refresh();
}

bool CWaitDialog::Pump() {
    if (m_pView->PumpMessages()) return true;
    // A quit request counts as Cancel.
    PressCancel();
    return false;
}

void CWaitDialog::RepaintOrThrow() {
    Refresh();
    // VerifyPage, VerifyPageSilently, RunPass and BackFrom in the controller catch this.
    if (!Pump()) throw WDQuit;
}

// ------------------------------------------------------------------ headless view

void PortWaitDialogView::SetVisible(bool visible) {
    // Hiding destroys the port window. Showing opens one, with the dialog's current title, only
    // when none is open, and clears the remembered text so the next Refresh writes the status.
    if (!visible) {
        m_window.reset();
        return;
    }
    if (!m_window) {
        m_window = ui::Current().OpenProgress(m_dialog.Title(), true);
        m_shownText.clear();
    }
}

void PortWaitDialogView::Refresh() {
    if (!m_window) return;
    const CWaitDialog::Bar& bar = m_dialog.GetBar(m_dialog.BarInUse());
    // Only changed, non-empty text is sent, so an empty status leaves the last text on screen.
    if (bar.status != m_shownText && !bar.status.empty()) {
        m_shownText = bar.status;
        m_window->SetText(bar.status);
    }
    m_window->SetPercent(bar.Percent());
}

bool PortWaitDialogView::PumpMessages() {
    // A Cancel is forwarded only while Cancel is enabled. This view never reports a quit, so Pump
    // always succeeds with it.
    if (m_window && m_dialog.CancelEnabled() && m_window->IsCancelled()) m_dialog.PressCancel();
    return true;
}

}  // namespace kor::netwizard
