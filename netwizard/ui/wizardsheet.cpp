// The wizard's window.
#include "netwizard/ui/wizardsheet.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "netwizard/ui/aboutbox.h"
#include "netwizard/ui/helppopup.h"
#include "netwizard/ui/pageview.h"
#include "netwizard/ui/waitdialogwnd.h"

namespace kor::netwizard::views {

CWizardSheet::CWizardSheet(const WizardOptions& options, NetworkSettings& mainRecord, NetworkSettings& secureRecord,
                           QWidget* parent)
    : QDialog(parent), m_pages(std::make_unique<WizardPages>()) {
    setObjectName(QStringLiteral("CWizardSheet"));
    setWindowTitle(QString::fromLatin1(kWizardCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setSizeGripEnabled(true);

    // Arrange picks the pages used for this sslMode and brochureOnly setting and their order; only
    // those pages get views.
    std::vector<CVerificationPage*> order =
        m_pages->Arrange(options.sslMode, options.brochureOnly, mainRecord, secureRecord);
    // The controller is given the same order as the views built below.
    m_controller = std::make_unique<WizardController>(options, mainRecord, secureRecord, order);

    auto* layout = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    for (CVerificationPage* page : order) {
        auto* view = new CPageView(*page, m_stack);
        connect(view, &CPageView::ContextMenuRequested, this, &CWizardSheet::ShowContextMenu);
        m_stack->addWidget(view);
        // Views are found by PageId through m_views for ShowPage, FocusControl and View.
        m_views[page->PageId()] = view;
    }
    // BuildButtons appends to layout(), so the vertical layout must already be set on the window.
    BuildButtons();
    resize(720, 520);

    // Shift+F1 shows help for the focused control, alongside the Help button's What's This mode.
    auto* help = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CWizardSheet::ShowHelpForFocus);

    // Initialising the window: the progress window over the sheet, then the first page.
    m_progressWnd = new CWaitDialogWnd(this);
    // The view and progress window are set before Start, because Start shows the first page
    // through them; onPageShown is not set yet, so a driver made later catches up on the current
    // page.
    m_controller->SetView(this);
    m_controller->SetProgressView(m_progressWnd, this);
    // Attach comes after the controller exists, since the window draws the controller's progress
    // dialog.
    m_progressWnd->Attach(&m_controller->Progress());
    m_controller->Start();
}

CWizardSheet::~CWizardSheet() {
    // The logic goes first (its progress window hides and gives this window back),
    // then the page windows, which point at the pages.
    m_controller.reset();
    // The views are deleted explicitly, before the base class would delete them as children of the
    // stack.
    for (auto& [id, view] : m_views) delete view;
    m_views.clear();
}

void CWizardSheet::BuildButtons() {
    auto* row = new QHBoxLayout();
    m_help = new QPushButton(QStringLiteral("&Help"), this);
    m_help->setObjectName(QStringLiteral("Help"));
    m_help->setToolTip(QStringLiteral("Click a control for its help text"));
    connect(m_help, &QPushButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
    m_back = new QPushButton(QStringLiteral("< &Back"), this);
    m_back->setObjectName(QStringLiteral("Back"));
    m_next = new QPushButton(QStringLiteral("&Next >"), this);
    m_next->setObjectName(QStringLiteral("Next"));
    m_finish = new QPushButton(QStringLiteral("&Finish"), this);
    m_finish->setObjectName(QStringLiteral("Finish"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    // With auto-default off, Enter goes only to the button SetWizardButtons makes the default.
    for (QPushButton* b : {m_back, m_next, m_finish, m_cancel, m_help}) b->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, [this] { m_controller->PressBack(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_controller->PressNext(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { m_controller->PressFinish(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_controller->PressCancel(); });
    row->addWidget(m_help);
    row->addStretch(1);
    row->addWidget(m_back);
    row->addWidget(m_next);
    row->addWidget(m_finish);
    row->addSpacing(12);
    row->addWidget(m_cancel);
    // The cast relies on the window's layout being the QVBoxLayout made in the constructor.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

CPageView* CWizardSheet::View(int pageId) const {
    const auto it = m_views.find(pageId);
    return it == m_views.end() ? nullptr : it->second;
}

// qobject_cast gives null when the stack has no current widget or it is not a page view.
CPageView* CWizardSheet::CurrentView() const { return qobject_cast<CPageView*>(m_stack->currentWidget()); }

void CWizardSheet::SetWizardButtons(int buttons) {
    // Finish replaces Next when either finish flag is set, e.g. kWizBack | kWizDisabledFinish
    // gives an enabled Back, a shown but disabled Finish and a hidden Next.
    const bool finish = buttons & (kWizFinish | kWizDisabledFinish);
    m_back->setEnabled(buttons & kWizBack);
    m_next->setVisible(!finish);
    m_next->setEnabled(buttons & kWizNext);
    m_finish->setVisible(finish);
    m_finish->setEnabled(buttons & kWizFinish);
    QPushButton* preferred = finish ? m_finish : m_next;
    // Exactly one of Next and Finish is the default, always the one shown.
    preferred->setDefault(true);
    (finish ? m_next : m_finish)->setDefault(false);
}

void CWizardSheet::ShowPage(CVerificationPage& page) {
    // A page with no view leaves the stack unchanged.
    if (CPageView* view = View(page.PageId())) m_stack->setCurrentWidget(view);
}

void CWizardSheet::PageActivated(CVerificationPage& page) {
    // Separate from ShowPage, this tells the driver, when one is set, that a page became active.
    if (onPageShown) onPageShown(page);
}

void CWizardSheet::FocusControl(CVerificationPage& page, int controlId) {
    if (CPageView* view = View(page.PageId())) view->FocusControl(controlId);
}

// done hides the window and ends any exec with this result.
void CWizardSheet::EndModal(int result) { done(result); }

// Escape and closing go through the controller's cancel, which decides whether the wizard ends.
void CWizardSheet::reject() { m_controller->PressCancel(); }

void CWizardSheet::contextMenuEvent(QContextMenuEvent* event) { ShowContextMenu(event->globalPos()); }

void CWizardSheet::ShowContextMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("143"));
    QAction* about = menu.addAction(QStringLiteral("&About..."));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &CWizardSheet::ShowAbout);
    // exec blocks until the menu closes; the menu lives on the stack and is destroyed on return.
    menu.exec(globalPos);
}

void CWizardSheet::ShowAbout() {
    CAboutBox box(m_controller->AboutSummary(), this);
    box.exec();
}

void CWizardSheet::ShowHelpForFocus() {
    QWidget* focus = focusWidget();
    CPageView* view = CurrentView();
    // Help is given only for a control inside the current page view, so the buttons below it get
    // none.
    if (!focus || !view || !view->isAncestorOf(focus)) return;
    // The popup is placed at the focused control's bottom-left corner in screen coordinates.
    ShowHelpPopup(view->HelpText(focus), focus->mapToGlobal(QPoint(0, focus->height())), view);
}

}  // namespace kor::netwizard::views
