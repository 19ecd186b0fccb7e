// The main window.
#include "upgrader/ui/mainframe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {

namespace {

constexpr int kMinPaneHeight = 75;

bool IsDocumentCommand(int nID) {
    return nID == ID_UPGRADE_TEMPLATE || nID == ID_UPGRADE_SITE || nID == ID_FILE_SAVE;
}

// Closes the splash at the first key or mouse press anywhere in the program.
class SplashCloser : public QObject {
public:
    explicit SplashCloser(QSplashScreen* s) : QObject(s), m_splash(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            m_splash->close();
            break;
        default: break;
        }
        return false;
    }

private:
    QSplashScreen* m_splash;
};

QPixmap SplashPicture() {
    QPixmap pm(400, 220);
    pm.fill(QColor(199, 179, 182));
    QPainter p(&pm);
    p.setPen(QColor(98, 125, 185));
    QFont f(QStringLiteral("Arial"), 22, QFont::Bold);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("KorSiteUpgrader"));
    p.setFont(QFont(QStringLiteral("Arial"), 11));
    p.drawText(pm.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter, QStringLiteral("Korvane Storlane"));
    return pm;
}

}  // namespace

CMainFrame::CMainFrame(CKorSiteUpgraderDoc& doc, QWidget* parent) : QMainWindow(parent), m_doc(doc) {
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(QStringLiteral("KorSiteUpgrader - ") + QString::fromStdString(doc.m_strSiteName));
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    m_splitter = new CMainSplitterWnd(this);
    m_splitter->setChildrenCollapsible(true);
    m_siteView = new CSiteView(doc, this, m_splitter);
    m_templatePane = new CTemplateFrmWnd(doc, this, m_splitter);
    m_splitter->addWidget(m_siteView);
    m_splitter->addWidget(m_templatePane);
    // As in a static splitter, the last row takes whatever the first leaves.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    m_siteView->OnInitialUpdate();

    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idle->start(250);
}

CMainFrame::~CMainFrame() {
    if (!m_bLayoutSaved)
        SaveLayout();
    // The views unregister from this window while it is still whole.
    delete takeCentralWidget();
    m_registered.clear();
}

QAction* CMainFrame::MakeAction(int nID, const QString& text, const QKeySequence& key, bool bCheckable) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(bCheckable);
    QString tip = text;
    tip.remove(QChar('&'));
    a->setStatusTip(tip.section(QChar('\t'), 0, 0));
    connect(a, &QAction::triggered, this, [this, nID] {
        SendCommand(nID);
        UpdateCommandUI();
    });
    m_actions[nID] = a;
    addAction(a);
    return a;
}

QAction* CMainFrame::Action(int nID) const {
    auto it = m_actions.find(nID);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(MakeAction(ID_FILE_SAVE, QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S)));
    file->addSeparator();
    file->addAction(MakeAction(ID_FILE_PRINT, QStringLiteral("&Print..."), QKeySequence(Qt::CTRL | Qt::Key_P)));
    file->addAction(MakeAction(ID_SITE_STATUS, QStringLiteral("&Site status...")));
    file->addAction(MakeAction(ID_PRINT_VIEWED, QStringLiteral("Original Theme")));
    file->addAction(MakeAction(ID_PRINT_MERGED, QStringLiteral("Merged File")));
    file->addAction(MakeAction(ID_FILE_PRINT_SETUP, QStringLiteral("Print S&etup...")));
    file->addSeparator();
    file->addAction(MakeAction(ID_APP_EXIT, QStringLiteral("E&xit")));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(MakeAction(ID_EDIT_UNDO, QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z)));
    edit->addSeparator();
    edit->addAction(MakeAction(ID_EDIT_CUT, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)));
    edit->addAction(MakeAction(ID_EDIT_COPY, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)));
    edit->addAction(MakeAction(ID_EDIT_PASTE, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)));
    edit->addAction(MakeAction(ID_EDIT_SELECT_ALL, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A)));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(MakeAction(ID_ORIGINAL_THEME, QStringLiteral("Original &Theme"), QKeySequence(Qt::CTRL | Qt::Key_1), true));
    view->addAction(MakeAction(ID_ORIGINAL_SITE, QStringLiteral("Original &Site"), QKeySequence(Qt::CTRL | Qt::Key_2), true));
    view->addAction(MakeAction(ID_NEW_THEME, QStringLiteral("&New Theme"), QKeySequence(Qt::CTRL | Qt::Key_3), true));
    view->addAction(MakeAction(ID_UPGRADED_SITE, QStringLiteral("&Upgraded Site"), QKeySequence(Qt::CTRL | Qt::Key_4), true));
    view->addSeparator();
    view->addAction(MakeAction(ID_CHUNKS_REMOVED, QStringLiteral("&Chunks removed"), {}, true));
    view->addAction(MakeAction(ID_ALL_FILES, QStringLiteral("&All Files"), {}, true));
    view->addAction(MakeAction(ID_FONTS, QStringLiteral("Fonts...")));

    QMenu* upgrade = menuBar()->addMenu(QStringLiteral("&Upgrade"));
    upgrade->addAction(MakeAction(ID_UPGRADE_TEMPLATE, QStringLiteral("&Upgrade Template"), QKeySequence(Qt::CTRL | Qt::Key_U)));
    upgrade->addAction(MakeAction(ID_UPGRADE_SITE, QStringLiteral("Upgrade &Site")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(MakeAction(ID_HELP_FINDER, QStringLiteral("&Help Topics")));
    for (QMenu* m : {file, edit, view, upgrade, help})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("128"));
    bar->setMovable(false);
    QStyle* st = style();
    const auto add = [&](int id, QStyle::StandardPixmap icon) {
        QAction* a = Action(id);
        if (!a)
            a = MakeAction(id, id == ID_FILE_OPEN ? QStringLiteral("Open") : QStringLiteral("Context Help"));
        a->setIcon(st->standardIcon(icon));
        bar->addAction(a);
    };
    add(ID_FILE_OPEN, QStyle::SP_DialogOpenButton);
    add(ID_FILE_SAVE, QStyle::SP_DialogSaveButton);
    bar->addSeparator();
    add(ID_FILE_PRINT, QStyle::SP_FileDialogDetailedView);
    bar->addSeparator();
    add(ID_UPGRADE_SITE, QStyle::SP_DialogApplyButton);
    add(ID_ALL_FILES, QStyle::SP_FileDialogListView);  // stays pressed while every file is listed
    bar->addSeparator();
    add(ID_HELP_FINDER, QStyle::SP_DialogHelpButton);
    add(ID_CONTEXT_HELP, QStyle::SP_TitleBarContextHelpButton);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* sb = statusBar();
    m_caps = new QLabel(QStringLiteral("CAP"), sb);
    m_num = new QLabel(QStringLiteral("NUM"), sb);
    m_scroll = new QLabel(QStringLiteral("SCRL"), sb);
    for (QLabel* l : {m_caps, m_num, m_scroll}) {
        l->setEnabled(false);
        sb->addPermanentWidget(l);
    }
    sb->showMessage(QStringLiteral("Ready"));
}

void CMainFrame::ShowSplash() {
    auto* splash = new QSplashScreen(SplashPicture());
    splash->setAttribute(Qt::WA_DeleteOnClose);
    qApp->installEventFilter(new SplashCloser(splash));
    splash->show();
    QTimer::singleShot(750, splash, &QWidget::close);
}

// ------------------------------------------------------------------ routing

void CMainFrame::SendCommand(int nID) {
    if (nID == ID_FONTS) {
        m_templatePane->OnCmdMsg(nID);
    } else if (IsDocumentCommand(nID)) {
        if (nID == ID_UPGRADE_TEMPLATE && m_doc.CanUpgradeTemplate())
            m_doc.OnUpgradeTemplate();
        else if (nID == ID_UPGRADE_SITE && m_doc.CanUpgradeSite())
            m_doc.OnUpgradeSite();
        else if (nID == ID_FILE_SAVE)
            m_doc.OnFileSave();
    } else if (nID >= ID_FIRST_BROADCAST && nID <= ID_LAST_BROADCAST) {
        const std::vector<CCmdTarget*> targets = m_registered;  // a handler may change the list
        for (CCmdTarget* t : targets)
            t->OnCmdMsg(nID);
    } else if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST) {
        m_templatePane->OnCmdMsg(nID);
    } else if (nID == ID_FILE_PRINT) {
        m_siteView->OnCmdMsg(nID);
    } else if (nID == ID_FILE_PRINT_SETUP) {
        PrintSetup(this);
    } else if (nID == ID_APP_EXIT) {
        close();
    } else if (nID == ID_HELP_FINDER || nID == ID_CONTEXT_HELP) {
        QMessageBox::information(this, QStringLiteral("KorSiteUpgrader"),
                                 QStringLiteral("Select a file in the list to review its proposed merge. Edit it on "
                                                "the right, then press \"Upgrade\" (Ctrl+U) to accept it."));
    }
}

CmdUI CMainFrame::CommandState(int nID) {
    CmdUI ui;
    if (nID == ID_FONTS) {
        m_templatePane->OnUpdateCmdUI(nID, ui);
    } else if (nID == ID_UPGRADE_TEMPLATE) {
        ui.bEnabled = m_doc.CanUpgradeTemplate();
    } else if (nID == ID_UPGRADE_SITE) {
        ui.bEnabled = m_doc.CanUpgradeSite();
    } else if (nID == ID_FILE_SAVE || nID == ID_FILE_PRINT || nID == ID_FILE_PRINT_SETUP || nID == ID_APP_EXIT || nID == ID_HELP_FINDER ||
               nID == ID_CONTEXT_HELP) {
        ui.bEnabled = true;
    } else if (nID >= ID_FIRST_BROADCAST && nID <= ID_LAST_BROADCAST) {
        for (CCmdTarget* t : m_registered)
            if (t->OnUpdateCmdUI(nID, ui))
                break;
    } else if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST) {
        m_templatePane->OnUpdateCmdUI(nID, ui);
    }
    return ui;
}

void CMainFrame::UpdateCommandUI() {
    for (auto& [id, action] : m_actions) {
        const CmdUI ui = CommandState(id);
        action->setEnabled(ui.bEnabled);
        if (action->isCheckable())
            action->setChecked(ui.bChecked);
        if (!ui.strText.isEmpty())
            action->setText(ui.strText);
    }
    if (m_templatePane)
        m_templatePane->RefreshCommandStates();
    m_caps->setEnabled(false);
}

void CMainFrame::ScrollRelay(int nRelay, int nPosition) {
    bool& mine = nRelay == 1 ? m_bRelay1 : m_bRelay2;
    const bool other = nRelay == 1 ? m_bRelay2 : m_bRelay1;
    if (other || mine)
        return;  // an answer to the other relay: dropped, so the views never echo
    mine = true;
    const std::vector<CCmdTarget*> targets = m_registered;
    for (CCmdTarget* t : targets)
        if (auto* r = dynamic_cast<CRelayTarget*>(t))
            r->OnScrollRelay(nRelay, nPosition);
    mine = false;
}

int CMainFrame::FirstLineQuery() {
    auto* r = dynamic_cast<CRelayTarget*>(m_pUpgradeView);
    return r ? r->FirstVisibleLine() : 0;
}

void CMainFrame::Register(CCmdTarget* pTarget) {
    if (std::find(m_registered.begin(), m_registered.end(), pTarget) == m_registered.end())
        m_registered.push_back(pTarget);
}

void CMainFrame::RegisterUpgradeView(CCmdTarget* pTarget) {
    Register(pTarget);
    m_pUpgradeView = pTarget;
}

void CMainFrame::Unregister(CCmdTarget* pTarget) {
    m_registered.erase(std::remove(m_registered.begin(), m_registered.end(), pTarget), m_registered.end());
    if (m_pUpgradeView == pTarget)
        m_pUpgradeView = nullptr;
}

// ------------------------------------------------------------------ layout

void CMainFrame::RestoreLayoutAndShow() {
    const QRect normal(QPoint(static_cast<int32_t>(ReadSetting("WndLeft", 10)), static_cast<int32_t>(ReadSetting("WndTop", 10))),
                       QPoint(static_cast<int32_t>(ReadSetting("WndRight", 530)) - 1,
                              static_cast<int32_t>(ReadSetting("WndBottom", 400)) - 1));
    const bool minimised = ReadSetting("WndMinimised", 0) != 0;
    const bool maximised = ReadSetting("WndMaximised", 1) != 0;
    setGeometry(normal);
    if (const std::string bars = ReadBarState(SettingsKey()); !bars.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(bars)));
    m_templatePane->RestoreLayout(normal.width());
    m_bWasMaximised = maximised;
    if (minimised)
        setWindowState(maximised ? (Qt::WindowMinimized | Qt::WindowMaximized) : Qt::WindowMinimized);
    else if (maximised)
        setWindowState(Qt::WindowMaximized);
    show();
    // Heights apply to the shown window, so the splitter does not fold a pane
    // while it is still without a size.
    const int site = std::max(kMinPaneHeight, static_cast<int>(ReadSetting("SiteViewHeight", 100)));
    const int tmpl = std::max(kMinPaneHeight, static_cast<int>(ReadSetting("TmplViewHeight", 100)));
    m_splitter->setSizes({site, tmpl});
    ShowSplash();
    m_doc.OnShowCurrent();
}

void CMainFrame::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && !isMinimized())
        m_bWasMaximised = isMaximized();
    QMainWindow::changeEvent(e);
}

void CMainFrame::SaveLayout() {
    if (!m_templatePane)
        return;
    m_bLayoutSaved = true;
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const bool minimised = isMinimized();
    const bool maximised = minimised ? m_bWasMaximised : isMaximized();
    WriteSetting("WndLeft", static_cast<uint32_t>(r.left()));
    WriteSetting("WndTop", static_cast<uint32_t>(r.top()));
    WriteSetting("WndRight", static_cast<uint32_t>(r.right() + 1));
    WriteSetting("WndBottom", static_cast<uint32_t>(r.bottom() + 1));
    WriteSetting("WndMinimised", minimised ? 1 : 0);
    WriteSetting("WndMaximised", maximised ? 1 : 0);
    WriteBarState(SettingsKey(), saveState().toBase64().toStdString());
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 2) {
        WriteSetting("SiteViewHeight", static_cast<uint32_t>(sizes[0]));
        WriteSetting("TmplViewHeight", static_cast<uint32_t>(sizes[1]));
    }
    m_templatePane->SaveLayout();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (!m_bClosed) {
        m_bClosed = true;
        SaveLayout();
        m_doc.OnCloseDocument();
    }
    e->accept();
}

std::unique_ptr<CMainFrame> CreateMainFrame(CKorSiteUpgraderDoc& doc) { return std::make_unique<CMainFrame>(doc); }

// ------------------------------------------------------------------ screenshots

Result<std::vector<std::string>> SaveScreenshots(CMainFrame& frame, const std::string& dir) {
    if (!QDir().mkpath(QString::fromStdString(dir)))
        return Result<std::vector<std::string>>::Fail("cannot create the folder '" + dir + "'");
    std::vector<std::string> files;
    if (!frame.isVisible())
        frame.show();
    if (frame.isMinimized() || frame.width() < 900)
        frame.setGeometry(20, 20, 1200, 800);
    const auto shoot = [&](const char* name) -> Status {
        frame.UpdateCommandUI();
        QApplication::processEvents();
        const std::string path = dir + "/" + name + ".png";
        if (!frame.grab().save(QString::fromStdString(path)))
            return Status::Fail("cannot write '" + path + "'");
        files.push_back(path);
        return {};
    };
    if (Status s = shoot("mainframe"); !s)
        return s.error();
    static const char* kModes[4] = {"original-theme", "original-site", "new-theme", "upgraded-site"};
    const int modeBefore = ID_ORIGINAL_THEME;
    for (int i = 0; i < 4; ++i) {
        frame.SendCommand(ID_ORIGINAL_THEME + i);
        if (Status s = shoot(kModes[i]); !s)
            return s.error();
    }
    frame.SendCommand(modeBefore);
    frame.SendCommand(ID_CHUNKS_REMOVED);
    if (Status s = shoot("chunks-removed-toggled"); !s)
        return s.error();
    frame.SendCommand(ID_CHUNKS_REMOVED);
    frame.SendCommand(ID_ALL_FILES);
    if (Status s = shoot("all-files"); !s)
        return s.error();
    frame.SendCommand(ID_ALL_FILES);
    return files;
}

}  // namespace kor::upgrader::views
