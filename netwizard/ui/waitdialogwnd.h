// CWaitDialogWnd: the progress window of the wizard, a modeless window over the sheet
// that draws a CWaitDialog: one line per progress group with its tick, two labelled
// bars and Cancel. It has no close box; closing it or pressing Escape acts as Cancel.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "netwizard/frame/waitdialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kor::netwizard::views {

class CWaitDialogWnd : public QDialog, public WaitDialogView {
    Q_OBJECT
public:
    explicit CWaitDialogWnd(QWidget* owner);
    ~CWaitDialogWnd() override;

    // The dialog it draws (set once the dialog exists).
    void Attach(CWaitDialog* dialog) { m_pDialog = dialog; }

    // WaitDialogView.
    void SetVisible(bool visible) override;
    void Refresh() override;
    bool PumpMessages() override;
    void LineChanged(int index) override;

    // Called when a line changed (for traces) and just before the window hides after a
    // pass (for pictures of it).
    std::function<void(const CWaitDialog::Line&)> onLineChanged;
    std::function<void()> onHiding;

    QPushButton* CancelButton() const { return m_cancel; }
    QLabel* LineText(int index) const { return m_texts[static_cast<size_t>(index)]; }
    QLabel* LineIcon(int index) const { return m_icons[static_cast<size_t>(index)]; }
    QLabel* StatusText(int bar) const { return m_status[bar == 1 ? 1 : 0]; }
    QProgressBar* Bar(int bar) const { return m_bars[bar == 1 ? 1 : 0]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWaitDialog* m_pDialog = nullptr;
    std::array<QLabel*, CWaitDialog::kMaxLines> m_icons{};
    std::array<QLabel*, CWaitDialog::kMaxLines> m_texts{};
    std::array<QLabel*, 2> m_status{};
    std::array<QProgressBar*, 2> m_bars{};
    QPushButton* m_cancel = nullptr;
    bool m_bQuitRequested = false;
};

}  // namespace kor::netwizard::views
