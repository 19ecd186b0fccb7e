// The review frame.
#include "upgrader/ui/templatefrmwnd.h"

#include <QApplication>
#include <QFontInfo>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "upgrader/ui/colorbar.h"
#include "upgrader/ui/diffoptionsdlg.h"
#include "upgrader/ui/findbar.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/reviewfontdlg.h"
#include "upgrader/ui/templateviews.h"
#include "upgrader/ui/toolicons.h"

namespace kor::upgrader::views {

namespace {

struct ToolButton {
    int id;
    const char* text;
    QStyle::StandardPixmap icon;  // used when the command has no picture of its own
};

// Smallest width in pixels the source view may be dragged to; RestoreLayout applies the same floor
// of 75 to both saved column widths.
constexpr int kMinSourceWidth = 75;

// The same face as shown (a family may stand for a substitute) and the same size.
bool SameFont(const QFont& a, const QFont& b) {
    // QFontInfo gives the family actually used, so two requests that resolve to the same
    // substitute face count as equal, while size, weight and slant must match exactly.
    return QFontInfo(a).family() == QFontInfo(b).family() && a.pointSizeF() == b.pointSizeF() &&
           a.weight() == b.weight() && a.italic() == b.italic();
}

}  // namespace

CTemplateFrmWnd::CTemplateFrmWnd(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QMainWindow(parent, Qt::Widget), m_doc(doc), m_pRouter(pRouter) {
    // A main window always starts as a window of its own; here it is a pane.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("CTemplateFrmWnd"));
    m_toolBar = addToolBar(QStringLiteral("Templates"));
    // restoreState in RestoreLayout matches tool bars by object name, so changing these names
    // makes saved bar positions no longer apply.
    m_toolBar->setObjectName(QStringLiteral("142"));
    m_toolBar->setIconSize(QSize(16, 16));
    const ToolButton buttons[] = {
        {ID_ORIGINAL_THEME, "Original Theme (Ctrl+1)", QStyle::SP_FileIcon},
        {ID_ORIGINAL_SITE, "Original Site (Ctrl+2)", QStyle::SP_FileDialogDetailedView},
        {ID_NEW_THEME, "New Theme (Ctrl+3)", QStyle::SP_FileDialogNewFolder},
        {ID_UPGRADED_SITE, "Upgraded Site (Ctrl+4)", QStyle::SP_DialogApplyButton},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_EDIT_CUT, "Cut", QStyle::SP_TrashIcon},
        {ID_EDIT_COPY, "Copy", QStyle::SP_FileDialogContentsView},
        {ID_EDIT_PASTE, "Paste", QStyle::SP_DialogOpenButton},
        {ID_EDIT_UNDO, "Undo (Ctrl+Z)", QStyle::SP_ArrowBack},
        {ID_EDIT_REDO, "Redo (Ctrl+Y)", QStyle::SP_ArrowForward},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_FONTS, "Fonts...", QStyle::SP_DesktopIcon},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_CHUNKS_REMOVED, "Chunks removed", QStyle::SP_LineEditClearButton},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_PREV_CHANGE, "Previous change (Shift+F8, Alt+Up)", QStyle::SP_ArrowUp},
        {ID_NEXT_CHANGE, "Next change (F8, Alt+Down)", QStyle::SP_ArrowDown},
        {ID_PREV_CONFLICT, "Previous conflict (Ctrl+Shift+F8)", QStyle::SP_ArrowUp},
        {ID_NEXT_CONFLICT, "Next conflict (Ctrl+F8)", QStyle::SP_ArrowDown},
    };
    // A zero id only adds a separator and never reaches m_actions, so RefreshCommandStates skips
    // separators.
    for (const ToolButton& b : buttons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        // The command's own picture wins; the table's standard pixmap is only the fallback.
        QIcon icon = CommandIcon(b.id);
        if (icon.isNull())
            icon = style()->standardIcon(b.icon);
        QAction* a = m_toolBar->addAction(icon, QString::fromLatin1(b.text));
        a->setStatusTip(QString::fromLatin1(b.text));
        // Only the four version buttons and "Chunks removed" toggle; Qt flips the check on a
        // click, but RefreshCommandStates right after the command sets it back to the state the
        // command reports.
        const bool checkable = (b.id >= ID_ORIGINAL_THEME && b.id <= ID_UPGRADED_SITE) || b.id == ID_CHUNKS_REMOVED;
        a->setCheckable(checkable);
        const int id = b.id;
        // The id is captured by value because `b` refers to a table that is gone once the
        // constructor returns.
        connect(a, &QAction::triggered, this, [this, id] {
            // Commands of the broadcast range go to the main window; the edit
            // commands and "Fonts..." are the review area's own.
            if (id >= ID_FIRST_BROADCAST && id <= ID_LAST_BROADCAST && id != ID_FONTS && m_pRouter)
                m_pRouter->SendCommand(id);
            else
                OnCmdMsg(id);
            // Any command can change what the others allow, so every button is re-evaluated after
            // each click.
            RefreshCommandStates();
        });
        m_actions[id] = a;
    }

    m_colorBand = addToolBar(QStringLiteral("Colors"));
    m_colorBand->setObjectName(QStringLiteral("ColorBar142"));
    // The colour bar sits in a tool bar of its own so that PlaceBars can break it onto a second
    // row.
    m_colorBar = new CColorBar(m_colorBand);
    m_colorBand->addWidget(m_colorBar);
    // With a router the upgrade goes through the main window like the menu command; without one
    // the document upgrades directly.
    connect(m_colorBar, &CColorBar::upgradeClicked, this, [this] {
        if (m_pRouter)
            m_pRouter->SendCommand(ID_UPGRADE_TEMPLATE);
        else
            m_doc.OnUpgradeTemplate();
    });
    connect(m_colorBar, &CColorBar::diffOptionsClicked, this,
            [this](const QPoint& at) { CDiffOptionsDlg::Open(m_doc, this, at); });
    // The colour index sent by the bar is ignored; OnColorCommand reads the bar's current index
    // when a colour is chosen.
    connect(m_colorBar, &CColorBar::colorButtonClicked, this, [this](int, const QPoint& at) {
        CColorMenu menu(this);
        connect(&menu, &CColorMenu::colorChosen, this, &CTemplateFrmWnd::OnColorCommand);
        menu.exec(at);
    });

    auto* central = new QWidget(this);
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, central);
    // Non-collapsible panes together with the minimum width keep the source view from vanishing
    // when the splitter is dragged.
    m_splitter->setChildrenCollapsible(false);
    m_simple = new CSimpleTemplateView(doc, pRouter, m_splitter);
    m_merged = new CTemplateView(doc, pRouter, m_splitter);
    // Each view gets the other as partner: the source view aligns to the merged control, and the
    // merged view asks the source view for scroll positions.
    m_simple->SetPartner(m_merged->MergedControl());
    m_merged->SetPartner(m_simple);
    m_simple->setMinimumWidth(kMinSourceWidth);
    m_splitter->addWidget(m_simple);
    m_splitter->addWidget(m_merged);
    // Both grow with the window, so the source keeps its share of it.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    // A drag that leaves the source wider than half is undone at once.
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { KeepSourceAtMostHalf(); });
    // The callback is evaluated at each search, so find always works in whichever view is active
    // at that moment.
    m_find = new CFindBar([this] { return static_cast<QTextEdit*>(ActiveView()->TextControl()); }, central);
    lay->addWidget(m_find);
    lay->addWidget(m_splitter, 1);
    setCentralWidget(central);
    m_active = m_merged;  // the merged view is active at start
    // Walks up from the newly focused widget; focus moving outside both views leaves the last
    // active view in place.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == m_simple || w == m_merged) {
                m_active = static_cast<CReviewViewBase*>(w);
                return;
            }
        }
    });

    // The views get a font before the first fill; RestoreLayout leaves the font alone.
    SetReviewFont(ReviewFontOf(QStringLiteral("Courier"), 10));
    // Registering makes the document call OnUpdate; the destructor unregisters.
    m_doc.AddView(this);
    // Fills the colour bar and the button states once before any hint arrives.
    OnUpdate(kHintColorsChanged, nullptr);
}

CTemplateFrmWnd::~CTemplateFrmWnd() { m_doc.RemoveView(this); }

CReviewViewBase* CTemplateFrmWnd::ActiveView() const {
    // m_active is a QPointer, so it reads null once its view is deleted, and the merged view takes
    // over.
    return m_active ? m_active.data() : static_cast<CReviewViewBase*>(m_merged);
}

void CTemplateFrmWnd::OnUpdate(int nHint, CTemplateUpgrade*) {
    // Only these two hints copy the document's colours into the bar; every hint refreshes the
    // buttons.
    if (nHint == kHintColorsChanged || nHint == kHintCurrentItem) {
        std::array<QColor, kChunkColorCount> colors;
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ToQColor(m_doc.m_colors[i]);
        m_colorBar->SetChunkColors(colors);
    }
    RefreshCommandStates();
}

// The specific ids are tested before the edit range, so they are handled here even if an id falls
// inside that range.
bool CTemplateFrmWnd::OnCmdMsg(int nID) {
    if (nID == ID_FONTS) {
        OnFonts();
        return true;
    }
    if (nID == ID_EDIT_FIND) {
        m_find->Open();
        return true;
    }
    if (nID == ID_EDIT_REPEAT || nID == ID_FIND_PREVIOUS) {
        m_find->FindNext(nID == ID_FIND_PREVIOUS);
        return true;
    }
    if (nID >= ID_COLOR_FIRST && nID <= ID_COLOR_LAST) {
        OnColorCommand(nID);
        return true;
    }
    if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST)
        return ActiveView()->OnCmdMsg(nID);
    return false;
}

bool CTemplateFrmWnd::OnUpdateCmdUI(int nID, CmdUI& ui) {
    if (nID == ID_FONTS || nID == ID_EDIT_FIND || nID == ID_EDIT_REPEAT || nID == ID_FIND_PREVIOUS) {
        ui.bEnabled = true;
        return true;
    }
    if (nID >= ID_EDIT_FIRST && nID <= ID_EDIT_LAST)
        return ActiveView()->OnUpdateCmdUI(nID, ui);
    return false;
}

void CTemplateFrmWnd::RefreshCommandStates() {
    for (auto& [id, action] : m_actions) {
        CmdUI ui;
        // Broadcast commands other than "Fonts..." and the edit commands are asked of the router
        // when there is one; everything else, and every command without a router, is answered by
        // OnUpdateCmdUI here, and a CmdUI it leaves untouched keeps its defaults.
        if (id >= ID_FIRST_BROADCAST && id <= ID_LAST_BROADCAST && id != ID_FONTS && m_pRouter)
            ui = m_pRouter->CommandState(id);
        else if (id >= ID_EDIT_FIRST && id <= ID_EDIT_LAST && m_pRouter)
            ui = m_pRouter->CommandState(id);
        else
            OnUpdateCmdUI(id, ui);
        action->setEnabled(ui.bEnabled);
        action->setChecked(ui.bChecked);
    }
    m_colorBar->SetUpgradeEnabled(m_doc.CanUpgradeTemplate());
}

void CTemplateFrmWnd::OnColorCommand(int nID) {
    // The chosen colour is stored in the document under the colour bar's current index, as an
    // 8-bit RGB triple.
    const QColor c = CColorMenu::ColorOf(nID);
    m_doc.SetChunkColor(m_colorBar->ColorIndex(), Rgb{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                                      static_cast<uint8_t>(c.blue())});
}

void CTemplateFrmWnd::SetReviewFont(const QFont& font) {
    m_font = font;
    m_simple->SetReviewFont(font);
    m_merged->SetReviewFont(font);
}

void CTemplateFrmWnd::OnFonts() {
    // Face and size only: the chunk states' cues (bold, italics, underlines) stay
    // theirs. The dialog opens on the face the views really show.
    CReviewFontDlg dlg(m_font, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    ChooseFont(dlg.SelectedFont());
}

bool CTemplateFrmWnd::ChooseFont(const QFont& font) {
    // OK without a change changes nothing.
    if (SameFont(font, m_font))
        return false;
    SetReviewFont(font);
    return true;
}

void CTemplateFrmWnd::KeepSourceAtMostHalf() {
    QList<int> sizes = m_splitter->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    // For example sizes 700 and 300: total 1000, 700 exceeds 500, so both become 500; an odd total
    // 1001 gives 500 and 501, the source taking the smaller half.
    if (sizes[0] <= total / 2)
        return;
    m_splitter->setSizes({total / 2, total - total / 2});
}

void CTemplateFrmWnd::PlaceBars() {
    // One row when both bars fit; otherwise the colour bar gets a row of its own,
    // and where even that row is too narrow, its buttons stand three to a row, so
    // that every tool stays on screen in a narrow window.
    m_colorBar->SetCompact(width() < m_colorBar->WideWidth() + 24);
    // Both bars' preferred widths plus 16 pixels of slack decide whether they fit on one row.
    const int need = m_toolBar->sizeHint().width() + m_colorBand->sizeHint().width() + 16;
    const bool breakNeeded = width() < need;
    // Returning when the break is already as needed avoids re-laying out the bars on every resize.
    if (breakNeeded == toolBarBreak(m_colorBand))
        return;
    if (breakNeeded)
        insertToolBarBreak(m_colorBand);
    else
        removeToolBarBreak(m_colorBand);
}

void CTemplateFrmWnd::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // The base class resizes first, so the bar placement and the splitter clamp both see the new
    // size.
    PlaceBars();
    KeepSourceAtMostHalf();
}

void CTemplateFrmWnd::RestoreLayout(int nMainWidth) {
    // Default column width from the main window's width, e.g. 1000: 1000 / 2 = 500, 4 × 500 / 5 =
    // 400, rounded 400, minus 10 gives 390 for each column.
    const int def = static_cast<int>(4.0 * (nMainWidth / 2) / 5.0 + 0.5) - 10;
    const int w0 = std::max(75, static_cast<int>(ReadSetting("SimpleViewWidth", static_cast<uint32_t>(def))));
    const int w1 = std::max(75, static_cast<int>(ReadSetting("UpdateViewWidth", static_cast<uint32_t>(def))));
    m_splitter->setSizes({w0, w1});
    // Bar positions are kept as Base64 text under the settings key plus "\Templates"; an empty
    // string means nothing was saved, and the default layout stays.
    const std::string bars = ReadBarState(SettingsKey() + "\\Templates");
    if (!bars.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(bars)));
}

void CTemplateFrmWnd::SaveLayout() {
    const QList<int> sizes = m_splitter->sizes();
    // Widths are saved only when the splitter holds exactly the two views.
    if (sizes.size() == 2) {
        WriteSetting("SimpleViewWidth", static_cast<uint32_t>(sizes[0]));
        WriteSetting("UpdateViewWidth", static_cast<uint32_t>(sizes[1]));
    }
    WriteBarState(SettingsKey() + "\\Templates", saveState().toBase64().toStdString());
}

}  // namespace kor::upgrader::views
