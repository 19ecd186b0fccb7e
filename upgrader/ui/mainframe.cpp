// The main window.
#include "upgrader/ui/mainframe.h"

#include <QApplication>
#include <QGuiApplication>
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
#include <QToolButton>

#include "upgrader/document/reviewcounts.h"
#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/progresswindows.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"
#include "upgrader/ui/toolicons.h"

namespace kor::upgrader::views {

namespace {

// No splitter pane is given less than this many pixels when heights are restored, and the splitter
// is taken as at least twice this high.
constexpr int kMinPaneHeight = 75;

// Commands the review area itself takes, though their ids are in the broadcast range.
bool IsReviewAreaCommand(int nID) { return nID == ID_FONTS || nID == ID_FIND_PREVIOUS; }

// Commands the document handles itself, taken in SendCommand before any range test.
bool IsDocumentCommand(int nID) {
    return nID == ID_UPGRADE_TEMPLATE || nID == ID_UPGRADE_SITE || nID == ID_FILE_SAVE;
}

// Closes the splash at the first key or mouse press anywhere in the program.
class SplashCloser : public QObject {
public:
    // Parented to the splash, so the filter is destroyed together with it when the splash closes
    // and deletes itself.
    explicit SplashCloser(QSplashScreen* s) : QObject(s), m_splash(s) {}
    // Returns false every time, so the key or click that closes the splash still reaches the
    // widget it was meant for.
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

// A status bar text that gives way in a narrow window: it shrinks to a few
// characters and ends in "..." rather than widening the window.
class CStatusText : public QLabel {
public:
    explicit CStatusText(QWidget* parent) : QLabel(parent) {}
    // The minimum width is that of a short count text, so the status bar can shrink this label to
    // about "0 conflicts" while sizeHint still asks for the whole text.
    QSize minimumSizeHint() const override {
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("0 conflicts")), QLabel::minimumSizeHint().height());
    }

protected:
    // Draws the text cut at the right with an ellipsis to fit the current width, in place of
    // QLabel's own painting.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = contentsRect();
        style()->drawItemText(&p, r, static_cast<int>(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
    }
};

// Below this width the keyboard lock indicators leave the status bar to the counts.
constexpr int kLockIndicatorsWidth = 900;

// Draws the splash picture at run time: a 400 by 220 pixmap with a large title centred a little
// above the middle and a smaller line below it.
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
    // "[*]" shows as "*" while there are changes not saved.
    setWindowTitle(QStringLiteral("KorSiteUpgrader - ") + QString::fromStdString(doc.m_strSiteName) +
                   QStringLiteral("[*]"));
    // Menus come first because the toolbar and status bar reuse their actions through Action(),
    // and the toolbar makes only those it does not find.
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    // The site list goes in the first row and the review pane in the second; both get this window
    // so they can route commands through it.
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

    // A 250 ms timer refreshes enabled and checked states, the status texts and the current row,
    // in place of an idle-time update.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    idle->start(250);
}

CMainFrame::~CMainFrame() {
    // Saves the layout unless closeEvent already did.
    if (!m_bLayoutSaved)
        SaveLayout();
    // The views unregister from this window while it is still whole.
    delete takeCentralWidget();
    // Clearing afterwards drops any target that did not unregister itself, so no later SendCommand
    // walks a destroyed view.
    m_registered.clear();
}

// Creates the action for a command id, records it in m_actions so UpdateCommandUI refreshes it,
// and adds it to the window so its shortcut works even where no menu shows it; a second call with
// the same id replaces the map entry.
QAction* CMainFrame::MakeAction(int nID, const QString& text, const QKeySequence& key, bool bCheckable) {
    auto* a = new QAction(text, this);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setCheckable(bCheckable);
    QString tip = text;
    // The status tip drops the mnemonic ampersand and anything after a tab: "Select &All" becomes
    // "Select All".
    tip.remove(QChar('&'));
    a->setStatusTip(tip.section(QChar('\t'), 0, 0));
    // Every trigger goes through SendCommand and then refreshes all command states, so a command's
    // effect on other items shows without waiting for the timer.
    connect(a, &QAction::triggered, this, [this, nID] {
        SendCommand(nID);
        UpdateCommandUI();
    });
    m_actions[nID] = a;
    addAction(a);
    return a;
}

// Gives nullptr for an id never passed to MakeAction.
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
    QAction* redo = MakeAction(ID_EDIT_REDO, QStringLiteral("&Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // setShortcuts replaces the single shortcut MakeAction set, keeping Ctrl+Y first as the
    // primary one.
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(MakeAction(ID_EDIT_CUT, QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X)));
    edit->addAction(MakeAction(ID_EDIT_COPY, QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C)));
    edit->addAction(MakeAction(ID_EDIT_PASTE, QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V)));
    edit->addAction(MakeAction(ID_EDIT_SELECT_ALL, QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A)));
    edit->addSeparator();
    edit->addAction(MakeAction(ID_EDIT_FIND, QStringLiteral("&Find..."), QKeySequence(Qt::CTRL | Qt::Key_F)));
    edit->addAction(MakeAction(ID_EDIT_REPEAT, QStringLiteral("Find &Next"), QKeySequence(Qt::Key_F3)));
    edit->addAction(MakeAction(ID_FIND_PREVIOUS, QStringLiteral("Find Pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3)));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(MakeAction(ID_ORIGINAL_THEME, QStringLiteral("Original &Theme"), QKeySequence(Qt::CTRL | Qt::Key_1), true));
    view->addAction(MakeAction(ID_ORIGINAL_SITE, QStringLiteral("Original &Site"), QKeySequence(Qt::CTRL | Qt::Key_2), true));
    view->addAction(MakeAction(ID_NEW_THEME, QStringLiteral("&New Theme"), QKeySequence(Qt::CTRL | Qt::Key_3), true));
    view->addAction(MakeAction(ID_UPGRADED_SITE, QStringLiteral("&Upgraded Site"), QKeySequence(Qt::CTRL | Qt::Key_4), true));
    view->addSeparator();
    view->addAction(MakeAction(ID_CHUNKS_REMOVED, QStringLiteral("&Chunks removed"), {}, true));
    view->addAction(MakeAction(ID_ALL_FILES, QStringLiteral("&All Files"), {}, true));
    view->addAction(MakeAction(ID_FONTS, QStringLiteral("Fonts...")));
    QMenu* encoding = view->addMenu(QStringLiteral("&Encoding"));
    encoding->addAction(MakeAction(ID_ENCODING_UTF8, QStringLiteral("UTF-8"), {}, true));
    encoding->addAction(MakeAction(ID_ENCODING_WINDOWS1252, QStringLiteral("Windows-1252"), {}, true));
    encoding->addAction(MakeAction(ID_ENCODING_LATIN1, QStringLiteral("Latin-1 (ISO 8859-1)"), {}, true));
    QMenu* tabs = view->addMenu(QStringLiteral("&Tab Width"));
    tabs->addAction(MakeAction(ID_TAB_WIDTH_2, QStringLiteral("2 characters"), {}, true));
    tabs->addAction(MakeAction(ID_TAB_WIDTH_4, QStringLiteral("4 characters"), {}, true));
    tabs->addAction(MakeAction(ID_TAB_WIDTH_8, QStringLiteral("8 characters"), {}, true));

    QMenu* review = menuBar()->addMenu(QStringLiteral("&Review"));
    QAction* next = MakeAction(ID_NEXT_CHANGE, QStringLiteral("&Next Change"), QKeySequence(Qt::Key_F8));
    next->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::ALT | Qt::Key_Down)});
    QAction* previous = MakeAction(ID_PREV_CHANGE, QStringLiteral("&Previous Change"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    previous->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F8), QKeySequence(Qt::ALT | Qt::Key_Up)});
    review->addAction(next);
    review->addAction(previous);
    review->addAction(MakeAction(ID_NEXT_CONFLICT, QStringLiteral("Next &Conflict"), QKeySequence(Qt::CTRL | Qt::Key_F8)));
    review->addAction(
        MakeAction(ID_PREV_CONFLICT, QStringLiteral("Previous Con&flict"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8)));
    review->addSeparator();
    review->addAction(MakeAction(ID_USE_THEME, QStringLiteral("Use the &theme's version"), QKeySequence(Qt::ALT | Qt::Key_T)));
    review->addAction(MakeAction(ID_USE_MINE, QStringLiteral("Use &my version"), QKeySequence(Qt::ALT | Qt::Key_M)));
    review->addAction(
        MakeAction(ID_USE_BOTH_MINE_FIRST, QStringLiteral("Use &both, mine first"), QKeySequence(Qt::ALT | Qt::Key_B)));
    review->addAction(MakeAction(ID_USE_BOTH_THEME_FIRST, QStringLiteral("Use b&oth, theme first"),
                                 QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_B)));
    // Only the four navigation commands get icons here; ID_UPGRADE_TEMPLATE gets its own below.
    for (int id : {ID_NEXT_CHANGE, ID_PREV_CHANGE, ID_NEXT_CONFLICT, ID_PREV_CONFLICT})
        Action(id)->setIcon(CommandIcon(id));

    QMenu* upgrade = menuBar()->addMenu(QStringLiteral("&Upgrade"));
    upgrade->addAction(MakeAction(ID_UPGRADE_TEMPLATE, QStringLiteral("&Upgrade Template"), QKeySequence(Qt::CTRL | Qt::Key_U)));
    upgrade->addAction(MakeAction(ID_UPGRADE_SITE, QStringLiteral("Upgrade &Site")));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(MakeAction(ID_HELP_FINDER, QStringLiteral("&Help Topics")));
    Action(ID_UPGRADE_TEMPLATE)->setIcon(CommandIcon(ID_UPGRADE_TEMPLATE));
    // Opening a menu refreshes the states first, so an item never shows an enabled or checked
    // state left from an earlier timer pass.
    for (QMenu* m : {file, edit, view, review, upgrade, help})
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
}

void CMainFrame::CreateToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Standard"));
    bar->setObjectName(QStringLiteral("128"));
    bar->setMovable(false);
    QStyle* st = style();
    // Ids with no menu entry, such as ID_FILE_OPEN and ID_CONTEXT_HELP, get an action made here;
    // the program's own icon is preferred and the style's standard icon is only a fallback.
    const auto add = [&](int id, QStyle::StandardPixmap icon) {
        QAction* a = Action(id);
        if (!a)
            a = MakeAction(id, id == ID_FILE_OPEN ? QStringLiteral("Open") : QStringLiteral("Context Help"));
        const QIcon own = CommandIcon(id);
        a->setIcon(own.isNull() ? st->standardIcon(icon) : own);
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
    // Each count text elides rather than widening the window; UpdateStatusTexts fills them and
    // hides the empty ones.
    m_state = new CStatusText(sb);
    m_state->setToolTip(QStringLiteral("The kind of text under the caret"));
    m_fileCounts = new CStatusText(sb);
    m_fileCounts->setToolTip(QStringLiteral("This file: conflicts and changes (F8 and Ctrl+F8 go to the next)"));
    m_siteCounts = new CStatusText(sb);
    m_siteCounts->setToolTip(QStringLiteral("The site: files with conflicts, files waiting for your review"));
    m_encoding = new QToolButton(sb);
    m_encoding->setAutoRaise(true);
    m_encoding->setToolTip(QStringLiteral("The file's encoding and line ends; click to read it in another encoding"));
    m_encoding->setPopupMode(QToolButton::InstantPopup);
    // The encoding button's menu reuses the View menu's encoding actions, so both show the same
    // checked encoding and send the same command.
    auto* encodings = new QMenu(m_encoding);
    for (int id : {ID_ENCODING_UTF8, ID_ENCODING_WINDOWS1252, ID_ENCODING_LATIN1})
        encodings->addAction(Action(id));
    m_encoding->setMenu(encodings);
    connect(encodings, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    sb->addPermanentWidget(m_state);
    sb->addPermanentWidget(m_fileCounts);
    sb->addPermanentWidget(m_siteCounts);
    sb->addPermanentWidget(m_encoding);
    m_caps = new QLabel(QStringLiteral("CAP"), sb);
    m_num = new QLabel(QStringLiteral("NUM"), sb);
    m_scroll = new QLabel(QStringLiteral("SCRL"), sb);
    // The lock labels start disabled; resizeEvent hides them in a narrow window.
    for (QLabel* l : {m_caps, m_num, m_scroll}) {
        l->setEnabled(false);
        sb->addPermanentWidget(l);
    }
    sb->showMessage(QStringLiteral("Ready"));
}

void CMainFrame::ShowSplash() {
    // The splash has no parent and deletes itself when closed, which happens after 750 ms or at
    // the first key or mouse press, whichever comes first.
    auto* splash = new QSplashScreen(SplashPicture());
    splash->setAttribute(Qt::WA_DeleteOnClose);
    qApp->installEventFilter(new SplashCloser(splash));
    splash->show();
    QTimer::singleShot(750, splash, &QWidget::close);
}

// ------------------------------------------------------------------ routing

void CMainFrame::SendCommand(int nID) {
    // Order matters: ID_FONTS and ID_FIND_PREVIOUS lie inside the broadcast range but go to the
    // review pane alone, and document commands are taken before any range test.
    if (IsReviewAreaCommand(nID)) {
        m_templatePane->OnCmdMsg(nID);
    } else if (IsDocumentCommand(nID)) {
        // The upgrade commands run only when the document allows them; otherwise the command is
        // dropped.
        if (nID == ID_UPGRADE_TEMPLATE && m_doc.CanUpgradeTemplate())
            m_doc.OnUpgradeTemplate();
        else if (nID == ID_UPGRADE_SITE && m_doc.CanUpgradeSite())
            m_doc.OnUpgradeSite();
        else if (nID == ID_FILE_SAVE)
            m_doc.OnFileSave();
    } else if (nID >= ID_FIRST_BROADCAST && nID <= ID_LAST_BROADCAST) {
        const std::vector<CCmdTarget*> targets = m_registered;  // a handler may change the list
        // Every registered target gets the broadcast, not just the first to handle it.
        for (CCmdTarget* t : targets)
            t->OnCmdMsg(nID);
    } else if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST) {
        // Ids in the edit range go to the review pane only.
        m_templatePane->OnCmdMsg(nID);
    } else if (nID == ID_FILE_PRINT) {
        // Print goes to the site list view.
        m_siteView->OnCmdMsg(nID);
    } else if (nID == ID_FILE_PRINT_SETUP) {
        PrintSetup(this);
    } else if (nID == ID_APP_EXIT) {
        close();
    } else if (nID == ID_HELP_FINDER || nID == ID_CONTEXT_HELP) {
        // Help shows a short fixed text rather than opening a help file.
        QMessageBox::information(this, QStringLiteral("KorSiteUpgrader"),
                                 QStringLiteral("Select a file in the list to review its proposed merge. Edit it on "
                                                "the right, then press \"Upgrade\" (Ctrl+U) to accept it."));
    }
}

// Builds the enabled, checked and text state of one command by the same routing as SendCommand,
// without running it.
CmdUI CMainFrame::CommandState(int nID) {
    CmdUI ui;
    if (!m_templatePane)
        return ui;  // still being made
    if (IsReviewAreaCommand(nID)) {
        m_templatePane->OnUpdateCmdUI(nID, ui);
    } else if (nID == ID_UPGRADE_TEMPLATE) {
        ui.bEnabled = m_doc.CanUpgradeTemplate();
    } else if (nID == ID_UPGRADE_SITE) {
        ui.bEnabled = m_doc.CanUpgradeSite();
    } else if (nID == ID_FILE_SAVE || nID == ID_FILE_PRINT || nID == ID_FILE_PRINT_SETUP || nID == ID_APP_EXIT || nID == ID_HELP_FINDER ||
               nID == ID_CONTEXT_HELP) {
        // These commands are always available.
        ui.bEnabled = true;
    } else if (nID >= ID_FIRST_BROADCAST && nID <= ID_LAST_BROADCAST) {
        // Unlike SendCommand, the first registered target that returns true decides the state, and
        // later targets are not asked.
        for (CCmdTarget* t : m_registered)
            if (t->OnUpdateCmdUI(nID, ui))
                break;
    } else if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST) {
        m_templatePane->OnUpdateCmdUI(nID, ui);
    }
    return ui;
}

void CMainFrame::UpdateCommandUI() {
    // Runs for every action on each timer tick, after each command and when a menu opens, so
    // CommandState must stay cheap.
    for (auto& [id, action] : m_actions) {
        const CmdUI ui = CommandState(id);
        action->setEnabled(ui.bEnabled);
        // Only checkable actions take bChecked, and an empty strText keeps the menu text set in
        // CreateMenus.
        if (action->isCheckable())
            action->setChecked(ui.bChecked);
        if (!ui.strText.isEmpty())
            action->setText(ui.strText);
    }
    if (m_templatePane)
        m_templatePane->RefreshCommandStates();
    m_caps->setEnabled(false);
    // Refreshes the list row of the current item, whose status the last command may have changed.
    if (m_siteView)
        m_siteView->RefreshRow(m_doc.m_pCurrent);
    UpdateStatusTexts();
}

QString CMainFrame::StateText() const {
    return m_templatePane ? m_templatePane->MergedView()->CaretStateName() : QString();
}

QString CMainFrame::FileCountsText() const {
    return m_templatePane ? m_templatePane->MergedView()->FileCountsText() : QString();
}

// Counts the whole site from the document's item list on every call.
QString CMainFrame::SiteCountsText() const { return QString::fromStdString(SiteReviewText(CountSite(m_doc.m_items))); }

QString CMainFrame::EncodingText() const {
    return m_templatePane ? m_templatePane->MergedView()->EncodingText() : QString();
}

void CMainFrame::UpdateStatusTexts() {
    const auto show = [](QWidget* w, const QString& text) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(text);
        else if (auto* b = qobject_cast<QToolButton*>(w))
            b->setText(text);
        // Each status widget is hidden while its text is empty, leaving no blank gaps in the
        // status bar.
        w->setVisible(!text.isEmpty());
    };
    show(m_state, StateText());
    show(m_fileCounts, FileCountsText());
    show(m_siteCounts, SiteCountsText());
    show(m_encoding, EncodingText());
    // The title's "*" shows while the document or any single item has unsaved edits.
    const bool edited = std::any_of(m_doc.m_items.begin(), m_doc.m_items.end(),
                                    [](const auto& item) { return item->m_bModified; });
    setWindowModified(m_doc.IsModified() || edited);
}

void CMainFrame::ScrollRelay(int nRelay, int nPosition) {
    // Each relay has its own flag; a call while either flag is set returns at once, which also
    // stops a relay from re-entering itself.
    bool& mine = nRelay == 1 ? m_bRelay1 : m_bRelay2;
    const bool other = nRelay == 1 ? m_bRelay2 : m_bRelay1;
    if (other || mine)
        return;  // an answer to the other relay: dropped, so the views never echo
    mine = true;
    // Copied as in SendCommand, since a handler may register or unregister.
    const std::vector<CCmdTarget*> targets = m_registered;
    for (CCmdTarget* t : targets)
        if (auto* r = dynamic_cast<CRelayTarget*>(t))
            r->OnScrollRelay(nRelay, nPosition);
    // Cleared only after all targets have scrolled, so every nested call made during the loop is
    // dropped.
    mine = false;
}

// The first visible line of the registered upgrade view, or 0 when none is registered or it is not
// a CRelayTarget.
int CMainFrame::FirstLineQuery() {
    auto* r = dynamic_cast<CRelayTarget*>(m_pUpgradeView);
    return r ? r->FirstVisibleLine() : 0;
}

void CMainFrame::Register(CCmdTarget* pTarget) {
    // A target appears at most once, so registering twice still gives it each broadcast once.
    if (std::find(m_registered.begin(), m_registered.end(), pTarget) == m_registered.end())
        m_registered.push_back(pTarget);
}

void CMainFrame::RegisterUpgradeView(CCmdTarget* pTarget) {
    Register(pTarget);
    // The upgrade view is also a normal broadcast target; FirstLineQuery asks this one alone.
    m_pUpgradeView = pTarget;
}

void CMainFrame::Unregister(CCmdTarget* pTarget) {
    // Removes every occurrence and forgets the upgrade view if it is this target, so
    // FirstLineQuery never reaches a destroyed view.
    m_registered.erase(std::remove(m_registered.begin(), m_registered.end(), pTarget), m_registered.end());
    if (m_pUpgradeView == pTarget)
        m_pUpgradeView = nullptr;
}

// ------------------------------------------------------------------ layout

namespace {

QRect FirstRunRect(const QRect& available) {
    // Four fifths of the screen each way, centred: room for the list and a review
    // area of some fifty lines a pane on a common screen.
    const QSize size(available.width() * 4 / 5, available.height() * 4 / 5);
    // For an available area of 1920 by 1040 at the origin the size is 1536 by 832, and the
    // top-left is the centre (959, 519) less half of that: (191, 103).
    return QRect(available.center() - QPoint(size.width() / 2, size.height() / 2), size);
}

QRect FitOnScreen(QRect r, const QRect& available) {
    // An empty screen area, as when no screen is known, leaves the rectangle as stored.
    if (available.isEmpty())
        return r;
    // The size is cut to the screen first so the clamps below always have a valid range: a
    // 2000-wide rectangle on a 1920-wide area becomes 1920 wide, and one 800 wide at left 1800
    // moves to left 1120.
    r.setWidth(std::min(r.width(), available.width()));
    r.setHeight(std::min(r.height(), available.height()));
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() + 1 - r.width()));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() + 1 - r.height()));
    return r;
}

}  // namespace

void CMainFrame::RestoreLayoutAndShow() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // A rectangle stored by an earlier run, else a share of the screen: the small
    // default rectangle would leave a few lines a pane.
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    // Settings are unsigned, so edges are cast back to int32 to keep negative coordinates; right
    // and bottom are stored one past the edge, hence the minus one.
    QRect normal(QPoint(static_cast<int32_t>(ReadSetting("WndLeft", 10)), static_cast<int32_t>(ReadSetting("WndTop", 10))),
                 QPoint(static_cast<int32_t>(ReadSetting("WndRight", 530)) - 1,
                        static_cast<int32_t>(ReadSetting("WndBottom", 400)) - 1));
    const bool stored = ReadSetting("WndRight", kNone) != kNone && ReadSetting("WndBottom", kNone) != kNone;
    if (!stored && !available.isEmpty())
        normal = FirstRunRect(available);
    normal = FitOnScreen(normal, available);
    const bool minimised = ReadSetting("WndMinimised", 0) != 0;
    // With no stored state the window opens maximised.
    const bool maximised = ReadSetting("WndMaximised", 1) != 0;
    setGeometry(normal);
    // The toolbar state is stored as base64 text and restored only when present.
    if (const std::string bars = ReadBarState(SettingsKey()); !bars.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(bars)));
    // The review pane restores its own layout, given the restored width.
    m_templatePane->RestoreLayout(normal.width());
    // Recorded here so SaveLayout knows the maximised state even if the window is closed while
    // still minimised.
    m_bWasMaximised = maximised;
    if (minimised)
        setWindowState(maximised ? (Qt::WindowMinimized | Qt::WindowMaximized) : Qt::WindowMinimized);
    else if (maximised)
        setWindowState(Qt::WindowMaximized);
    show();
    // Heights apply to the shown window, so the splitter does not fold a pane
    // while it is still without a size.
    // First run: the list a quarter of the height, the review area the rest.
    const int total = std::max(2 * kMinPaneHeight, m_splitter->height());
    const int firstSite = std::max(kMinPaneHeight, total / 4);
    const int site = std::max(kMinPaneHeight, static_cast<int>(ReadSetting("SiteViewHeight", static_cast<uint32_t>(firstSite))));
    const int tmpl = std::max(kMinPaneHeight,
                              static_cast<int>(ReadSetting("TmplViewHeight", static_cast<uint32_t>(total - firstSite))));
    m_splitter->setSizes({site, tmpl});
    // The splash appears only once the window is shown and sized.
    ShowSplash();
    // The current item is displayed only after the layout is complete.
    m_doc.OnShowCurrent();
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
    // At 900 pixels or more the CAP, NUM and SCRL labels show; narrower, they hide to leave room
    // for the counts.
    const bool locks = width() >= kLockIndicatorsWidth;
    for (QLabel* l : {m_caps, m_num, m_scroll})
        l->setVisible(locks);
    QMainWindow::resizeEvent(e);
}

void CMainFrame::changeEvent(QEvent* e) {
    // Minimising is skipped, so m_bWasMaximised keeps the state from before the window was
    // minimised.
    if (e->type() == QEvent::WindowStateChange && !isMinimized())
        m_bWasMaximised = isMaximized();
    QMainWindow::changeEvent(e);
}

void CMainFrame::SaveLayout() {
    // Nothing is saved while the window is still being built.
    if (!m_templatePane)
        return;
    // Set first so the destructor does not save again.
    m_bLayoutSaved = true;
    // normalGeometry is the restored rectangle of a maximised window, so a maximised window stores
    // the size it returns to; geometry is the fallback while that is not valid.
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    const bool minimised = isMinimized();
    // For a minimised window the state recorded by changeEvent is stored instead of isMaximized.
    const bool maximised = minimised ? m_bWasMaximised : isMaximized();
    WriteSetting("WndLeft", static_cast<uint32_t>(r.left()));
    WriteSetting("WndTop", static_cast<uint32_t>(r.top()));
    // Right and bottom are stored one past the last pixel, matching the minus one in
    // RestoreLayoutAndShow.
    WriteSetting("WndRight", static_cast<uint32_t>(r.right() + 1));
    WriteSetting("WndBottom", static_cast<uint32_t>(r.bottom() + 1));
    WriteSetting("WndMinimised", minimised ? 1 : 0);
    WriteSetting("WndMaximised", maximised ? 1 : 0);
    WriteBarState(SettingsKey(), saveState().toBase64().toStdString());
    const QList<int> sizes = m_splitter->sizes();
    // Heights are stored only when the splitter has its two panes.
    if (sizes.size() == 2) {
        WriteSetting("SiteViewHeight", static_cast<uint32_t>(sizes[0]));
        WriteSetting("TmplViewHeight", static_cast<uint32_t>(sizes[1]));
    }
    m_templatePane->SaveLayout();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // m_bClosed keeps a second close from saving the layout and closing the document again; the
    // event is accepted in every case.
    if (!m_bClosed) {
        m_bClosed = true;
        SaveLayout();
        m_doc.OnCloseDocument();
    }
    e->accept();
}

// The caller owns the window, which is made with no parent.
std::unique_ptr<CMainFrame> CreateMainFrame(CKorSiteUpgraderDoc& doc) { return std::make_unique<CMainFrame>(doc); }

// ------------------------------------------------------------------ screenshots

namespace {

// The first file awaiting approval that shows changes and no conflicts, or has conflicts.
CTemplateUpgrade* ReviewExample(CKorSiteUpgraderDoc& doc, bool bConflicts) {
    for (const auto& item : doc.m_items) {
        // Files not awaiting approval, marked not to merge, or with no upgraded file are skipped.
        if (item->m_nStatus != kStatusAwaitingApproval || item->m_bNoMerge || !item->m_pUpgradedFile)
            continue;
        if (HasConflicts(*item) != bConflicts)
            continue;
        // A conflicted file is taken at once; a file without conflicts must show at least one
        // change.
        if (bConflicts || CountFile(*item).nChanges > 0)
            return item.get();
    }
    return nullptr;
}

}  // namespace

// Writes PNG pictures of the window in its main states into dir and returns their paths in order;
// the first failure to create the folder or write a picture stops it and returns the error.
Result<std::vector<std::string>> SaveScreenshots(CMainFrame& frame, const std::string& dir) {
    if (!QDir().mkpath(QString::fromStdString(dir)))
        return Result<std::vector<std::string>>::Fail("cannot create the folder '" + dir + "'");
    std::vector<std::string> files;
    if (!frame.isVisible())
        frame.show();
    // A minimised window, or one narrower than 900, is put at 1200 by 800 so the pictures show the
    // full layout.
    if (frame.isMinimized() || frame.width() < 900)
        frame.setGeometry(20, 20, 1200, 800);
    const auto shoot = [&](const char* name) -> Status {
        // Each picture first refreshes command states and processes pending events, so the grab
        // shows the state the last command left.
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
    const int modeBefore = frame.TemplatePane()->SimpleView()->Mode();
    // ID_ORIGINAL_THEME plus 0 to 3 selects each view mode in turn, named by kModes in the same
    // order; modeBefore is used as such an offset to return to the mode in use.
    for (int i = 0; i < 4; ++i) {
        frame.SendCommand(ID_ORIGINAL_THEME + i);
        if (Status s = shoot(kModes[i]); !s)
            return s.error();
    }
    frame.SendCommand(ID_ORIGINAL_THEME + modeBefore);
    // Chunks removed and All Files are each toggled, shot and toggled back, leaving both as they
    // were.
    frame.SendCommand(ID_CHUNKS_REMOVED);
    if (Status s = shoot("chunks-removed-toggled"); !s)
        return s.error();
    frame.SendCommand(ID_CHUNKS_REMOVED);
    frame.SendCommand(ID_ALL_FILES);
    if (Status s = shoot("all-files"); !s)
        return s.error();
    frame.SendCommand(ID_ALL_FILES);

    CKorSiteUpgraderDoc& doc = frame.Document();
    // The current item is kept so it can be made current again at the end.
    CTemplateUpgrade* const current = doc.m_pCurrent;
    // The review of a merged file, and of one with conflicts: beside the user's own
    // version, before and after taking the user's version of the first conflict
    // (taken back afterwards: the pictures decide nothing for the user).
    if (CTemplateUpgrade* merged = ReviewExample(doc, false)) {
        doc.SetCurrentItem(merged);
        frame.SendCommand(ID_ORIGINAL_SITE);
        if (Status s = shoot("review-merged"); !s)
            return s.error();
    }
    if (CTemplateUpgrade* conflicted = ReviewExample(doc, true)) {
        doc.SetCurrentItem(conflicted);
        // The merged file on both sides: the conflict's labelled sides, not the
        // same picture as "original-site".
        frame.SendCommand(ID_UPGRADED_SITE);
        CTemplateView* view = frame.TemplatePane()->MergedView();
        // Next(-1, true) is taken as the index of the first conflict hunk, whose chunk is brought
        // into view; without conflicts the first change is shown.
        if (view->Hunks().ConflictCount() > 0)
            view->MergedControl()->ShowChunk(view->Hunks().All()[static_cast<size_t>(view->Hunks().Next(-1, true))].first);
        else if (view->Hunks().ChangeCount() > 0)
            view->MergedControl()->ShowChunk(view->Hunks().All().front().first);
        if (Status s = shoot("review-conflict"); !s)
            return s.error();
        // The undo runs only if Choose reported a change, so a file that did not change gets no
        // extra undo.
        const bool chosen = view->Choose(ChunkChoice::kMine);
        if (Status s = shoot("review-use-my-version"); !s)
            return s.error();
        if (chosen)
            view->MergedControl()->Undo();
    }
    // An 800 by 600 picture shows the narrow layout; the earlier geometry, mode and current item
    // are restored afterwards.
    const QRect wide = frame.geometry();
    frame.setGeometry(wide.x(), wide.y(), 800, 600);
    if (Status s = shoot("narrow-800"); !s)
        return s.error();
    frame.setGeometry(wide);
    frame.SendCommand(ID_ORIGINAL_THEME + modeBefore);
    doc.SetCurrentItem(current);
    {
        // The preparation window as it shows the second stage.
        CPrepareProgressWnd preparing(&frame);
        preparing.SetPercent(40);
        preparing.SetText(kMsgStages[1]);
        QApplication::processEvents();
        const std::string path = dir + "/preparation.png";
        if (!preparing.grab().save(QString::fromStdString(path)))
            return Status::Fail("cannot write '" + path + "'").error();
        files.push_back(path);
    }
    return files;
}

}  // namespace kor::upgrader::views
