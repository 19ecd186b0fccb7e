// The upgrader's main window: file list and commands over the document.
#include "upgrader/app/mainwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QMenuBar>

namespace kor::upgrader {

namespace {

// Maps a file's status code to the text shown after the tab in its row; any other code gives an
// empty text, so the row ends in a bare tab.
const char* StatusText(int n) {
    switch (n) {
        case kStatusAwaitingApproval: return "awaiting approval";
        case kStatusCopied: return "copied";
        case kStatusSameOrAccepted: return "upgraded";
        case kStatusOriginalMissing: return "new file";
        default: return "";
    }
}

// Menu texts keep their accelerator after a tab; Qt takes the shortcut apart.
QString MenuText(const char* text) { return QString::fromLatin1(text).section(QLatin1Char('\t'), 0, 0); }

}  // namespace

CMainFrame::CMainFrame(CKorSiteUpgraderDoc& doc) : m_doc(doc) {
    setWindowTitle(QString::fromStdString("Korvane Site Upgrader - " + doc.m_strSiteName));
    m_list = new QListWidget(this);
    setCentralWidget(m_list);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* save = file->addAction(MenuText(kMenuSave));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(save, &QAction::triggered, this, [this] { m_doc.OnFileSave(); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("E&xit"));
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* upgrade = menuBar()->addMenu(QStringLiteral("&Upgrade"));
    m_actUpgradeTemplate = upgrade->addAction(MenuText(kMenuUpgradeTemplate));
    m_actUpgradeTemplate->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    connect(m_actUpgradeTemplate, &QAction::triggered, this, [this] { m_doc.OnUpgradeTemplate(); });
    m_actUpgradeSite = upgrade->addAction(MenuText(kMenuUpgradeSite));
    connect(m_actUpgradeSite, &QAction::triggered, this, [this] { m_doc.OnUpgradeSite(); });

    // Row -1 comes when the list is cleared or empty, and rows past the items are ignored, so only
    // a real item is ever made current.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < static_cast<int>(m_doc.m_items.size()))
            m_doc.SetCurrentItem(m_doc.m_items[static_cast<size_t>(row)].get());
    });
    // The window registers as a view before the first fill, so document updates from then on reach
    // OnUpdate.
    m_doc.AddView(this);
    resize(720, 480);
    FillList();
    m_doc.OnShowCurrent();
}

CMainFrame::~CMainFrame() { m_doc.RemoveView(this); }

void CMainFrame::FillList() {
    // Clearing and refilling the list fires currentRowChanged, which would call SetCurrentItem
    // back into the document; blocking the signals keeps a rebuild from changing the current item.
    const QSignalBlocker block(m_list);
    m_list->clear();
    // Stays -1 when the document's current item matches no entry, which leaves no row selected.
    int current = -1;
    for (size_t i = 0; i < m_doc.m_items.size(); ++i) {
        const CTemplateUpgrade& item = *m_doc.m_items[i];
        // Rows follow the order of m_items, so row i is m_items[i] in the row handler.
        m_list->addItem(QString::fromStdString(item.m_strName + "\t" + StatusText(item.m_nStatus)));
        if (&item == m_doc.m_pCurrent) current = static_cast<int>(i);
    }
    m_list->setCurrentRow(current);
    // The commands are re-enabled after every rebuild because an upgrade or a new current item may
    // change what is allowed.
    UpdateCommands();
}

void CMainFrame::UpdateCommands() {
    m_actUpgradeTemplate->setEnabled(m_doc.CanUpgradeTemplate());
    m_actUpgradeSite->setEnabled(m_doc.CanUpgradeSite());
}

void CMainFrame::OnUpdate(int nHint, CTemplateUpgrade*) {
    // Other hints leave the list as it is.
    if (nHint == kHintItemUpgraded || nHint == kHintItemList || nHint == kHintCurrentItem) FillList();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The flag lets a second close reach the document's close only once.
    if (!m_bClosed) {
        m_bClosed = true;
        m_doc.RemoveView(this);
        m_doc.OnCloseDocument();
    }
    event->accept();
}

}  // namespace kor::upgrader
