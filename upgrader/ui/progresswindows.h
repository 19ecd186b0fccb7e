// The engine's two progress windows as real windows behind the ui port: the small
// one (percentage, Cancel) and the large preparation window (stage texts).
#pragma once

#include <QDialog>
#include <QPointer>
#include <string_view>

#include "platform/qt/qtuiport.h"
#include "platform/uiport.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kor::upgrader::views {

// Percentage, bar and, when allowed, Cancel. Disables its owner while shown and
// enables it again when destroyed (only if it was enabled before).
class CSmallProgressWnd : public QDialog, public kor::ui::ProgressWindow {
    Q_OBJECT
public:
    CSmallProgressWnd(std::string_view title, bool bCanCancel, QWidget* owner);
    ~CSmallProgressWnd() override;
    void SetText(std::string_view text) override;
    void SetPercent(int percent) override;
    bool IsCancelled() override;
    QString PercentText() const;

private:
    QProgressBar* m_bar;
    QLabel* m_percent;
    QPushButton* m_cancel;
    QPointer<QWidget> m_owner;
    bool m_bOwnerWasEnabled = false;
    bool m_bCancelled = false;
};

// The preparation window: "Preparing Site Files Upgrade..." in its caption bar,
// the title "Upgrading your site", the percentage, the stage text in the upgrader's
// colours, and Cancel (the preparation stops between two files).
class CPrepareProgressWnd : public QWidget, public kor::ui::ProgressWindow {
    Q_OBJECT
public:
    explicit CPrepareProgressWnd(QWidget* owner);
    void SetText(std::string_view text) override;
    void SetPercent(int percent) override;
    // Runs pending events; true when Cancel was pressed since the last question.
    bool IsCancelled() override;
    QString StageText() const;
    QString PercentText() const;
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void closeEvent(QCloseEvent* e) override;  // closing the window asks to cancel

private:
    QProgressBar* m_bar;
    QLabel* m_percent;
    QLabel* m_stage;
    QPushButton* m_cancel;
    bool m_bCancelled = false;
};

// The Qt port with the upgrader's own progress windows: "Preparing Site Files
// Upgrade..." opens the large window, every other title the small one.
class CUpgraderQtPort : public kor::ui::QtPort {
public:
    std::unique_ptr<kor::ui::ProgressWindow> OpenProgress(std::string_view title, bool canCancel) override;
};

// Installs CUpgraderQtPort (still overridden by KOR_UI_ANSWERS).
void InstallUpgraderPort();

}  // namespace kor::upgrader::views
