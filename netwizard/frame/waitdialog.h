// The wizard's progress window as logic: one line per group of pages, two labelled
// bars, Cancel and Rearm, and the disabling of its owner. A view draws it (the Qt
// window, or the ui port's progress window when there is no toolkit); the pages and the
// network operations only talk to this class.
//
// CWaitDialog is a kor::ui::ProgressWindow, so a page passes it as the progress window
// of the network and test-script operations: SetText sets the status text of the bar
// in use (the second one while it is shown), SetPercent moves that bar, and
// IsCancelled pumps messages and reports Cancel.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uiport.h"

namespace kor::netwizard {

class CWaitDialog;

// The window that the progress window disables while it shows. Several progress
// windows may share one owner: it is enabled again when the last of them hides.
class WaitDialogOwner {
public:
    virtual ~WaitDialogOwner() = default;
    virtual void EnableOwnerWindow(bool enable) = 0;
};

// What draws a CWaitDialog.
class WaitDialogView {
public:
    virtual ~WaitDialogView() = default;
    virtual void SetVisible(bool visible) = 0;
    // The dialog's state changed (texts, bars, lines, title, Cancel): redraw it.
    virtual void Refresh() = 0;
    // Handles waiting user input (a click on Cancel reaches PressCancel()). False when
    // the application is being asked to quit; the request must be kept for later.
    virtual bool PumpMessages() = 0;
    // A line was started (text enabled), ticked (icon shown) or greyed again.
    virtual void LineChanged(int /*index*/) {}
};

class CWaitDialog : public ui::ProgressWindow {
public:
    // Thrown by SetStatus, StartGroup and EndGroup when the application is asked to
    // quit while they pump messages; the page's verification fails.
    enum WDException_t { WDQuit = 0 };

    static constexpr int kMaxLines = 10;
    static constexpr int kBarCount = 2;

    struct Line {
        int groupId = 0;
        int captionId = -1;
        std::string caption;  // the group's progress line
        int stepCount = 0;
        bool visible = false;
        bool textEnabled = false;  // the group is running or done
        bool iconShown = false;    // the group is done
    };
    struct Bar {
        int maximum = 100;
        int count = 0;
        std::string status;  // the text above the bar
        int Percent() const;
    };

    // Created hidden; the library-wide not-cancelled flag becomes true. With no view
    // the ui port's progress windows stand in (see PortWaitDialogView).
    explicit CWaitDialog(WaitDialogOwner* owner = nullptr, WaitDialogView* view = nullptr);
    ~CWaitDialog() override;
    CWaitDialog(const CWaitDialog&) = delete;
    CWaitDialog& operator=(const CWaitDialog&) = delete;

    // Replaces the view (null: the ui port's progress windows).
    void SetView(WaitDialogView* view);

    // Adds a line (at most kMaxLines; -1 beyond). Returns its index.
    int AddLine(int groupId, int captionId, std::string caption, int stepCount);
    // Shows the used lines greyed without their icons, hides the others and the second
    // bar, and sets the title.
    void Layout(std::string title, bool secondBarAvailable);

    // Shows the window and disables the owner (counted per owner, so nesting is safe).
    void Show();
    void Hide();

    void StartGroup(int groupId);
    void EndGroup(int groupId);
    void ResetGroup(int groupId);

    void SetStepCount(int count, int bar);
    void SetStatus(std::string_view text, int bar);
    // Both return true when the user cancelled.
    bool SetProgress(int count, int bar);
    bool StepProgress(int bar);
    bool IsCancelled() override;

    void ShowSecondBar();
    void HideSecondBar();

    // The Cancel button (and a request to close the window): the cancel flag is set
    // and Cancel is disabled; the window stays.
    void PressCancel();
    // Clears the cancel flag and enables Cancel again.
    void Rearm();

    // ui::ProgressWindow, for the network operations: the bar in use.
    void SetText(std::string_view text) override;
    void SetPercent(int percent) override;

    // State, for the views and the tests.
    const std::string& Title() const { return m_strTitle; }
    const std::vector<Line>& Lines() const { return m_lines; }
    const Bar& GetBar(int bar) const { return m_bars[Index(bar)]; }
    bool IsHidden() const { return m_bHidden; }
    bool SecondBarAvailable() const { return m_bSecondBarAvailable; }
    bool SecondBarShown() const { return m_bSecondBarShown; }
    bool CancelEnabled() const { return m_bCancelEnabled; }
    int BarInUse() const { return m_bSecondBarShown ? 1 : 0; }
    WaitDialogOwner* Owner() const { return m_pOwner; }
    // The library-wide not-cancelled flag.
    static bool NotCancelled();
    // How many progress windows currently disable `owner`.
    static int DisableCount(const WaitDialogOwner* owner);

private:
    static int Index(int bar) { return bar == 1 ? 1 : 0; }
    Line& LineOf(int groupId);
    void Refresh();
    // Pumps messages; a quit request acts as Cancel. False when it was seen.
    bool Pump();
    // Redraws and pumps; throws WDQuit on a quit request.
    void RepaintOrThrow();
    // Tells the view about the line, then RepaintOrThrow.
    void LineChangedOrThrow(Line& line);

    WaitDialogOwner* m_pOwner;
    WaitDialogView* m_pView;
    std::unique_ptr<WaitDialogView> m_portView;  // used when no view was given
    std::vector<Line> m_lines;
    std::array<Bar, kBarCount> m_bars;
    std::string m_strTitle;
    bool m_bSecondBarAvailable = false;
    bool m_bSecondBarShown = true;  // until Layout hides it
    bool m_bHidden = true;
    bool m_bCancelEnabled = true;
};

// The headless view: while the dialog shows, a ui port progress window stands for it.
// Status texts of the bar in use are shown (and logged by the scripted port), and a
// Cancel of that window presses the dialog's Cancel.
class PortWaitDialogView : public WaitDialogView {
public:
    explicit PortWaitDialogView(CWaitDialog& dialog) : m_dialog(dialog) {}
    void SetVisible(bool visible) override;
    void Refresh() override;
    bool PumpMessages() override;

private:
    CWaitDialog& m_dialog;
    std::unique_ptr<ui::ProgressWindow> m_window;
    std::string m_shownText;
};

}  // namespace kor::netwizard
