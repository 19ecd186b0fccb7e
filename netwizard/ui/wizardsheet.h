// CWizardSheet: the wizard's window ("Network Wizard"). It owns every page, shows the
// pages that take part for the SSL mode and brochure state, the wizard buttons each
// page sets, the progress window during a pass, a context menu with the About box and
// context help; what happens is decided by the sheet's logic (WizardController).
#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/pages/wizardpages.h"

class QPushButton;
class QStackedWidget;

namespace kor::netwizard::views {

class CPageView;
class CWaitDialogWnd;

class CWizardSheet : public QDialog, public SheetView, public WaitDialogOwner {
    Q_OBJECT
public:
    // Builds the pages over the two records and shows the first page. The records
    // outlive the sheet.
    CWizardSheet(const WizardOptions& options, NetworkSettings& mainRecord, NetworkSettings& secureRecord,
                 QWidget* parent = nullptr);
    ~CWizardSheet() override;

    WizardController& Controller() { return *m_controller; }
    WizardPages& Pages() { return *m_pages; }
    CPageView* View(int pageId) const;
    CPageView* CurrentView() const;
    CWaitDialogWnd& ProgressWindow() { return *m_progressWnd; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* FinishButton() const { return m_finish; }
    QPushButton* CancelButton() const { return m_cancel; }

    // The sheet's context menu (its one entry "&About...") at a screen position.
    void ShowContextMenu(const QPoint& globalPos);
    void ShowAbout();
    // Context help for the control that has the focus (Shift+F1).
    void ShowHelpForFocus();

    // Called when a page has been shown and waits for the user.
    std::function<void(CVerificationPage&)> onPageShown;

    // SheetView.
    void SetWizardButtons(int buttons) override;
    void ShowPage(CVerificationPage& page) override;
    void PageActivated(CVerificationPage& page) override;
    void FocusControl(CVerificationPage& page, int controlId) override;
    void EndModal(int result) override;
    // WaitDialogOwner.
    void EnableOwnerWindow(bool enable) override { setEnabled(enable); }

protected:
    void reject() override;  // Escape and the close box: Cancel
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildButtons();

    std::unique_ptr<WizardPages> m_pages;
    std::unique_ptr<WizardController> m_controller;
    QStackedWidget* m_stack = nullptr;
    std::map<int, CPageView*> m_views;
    CWaitDialogWnd* m_progressWnd = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace kor::netwizard::views
