// The review frame.
#include "upgrader/ui/templatefrmwnd.h"

#include <QApplication>
#include <QFontDialog>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>

#include "upgrader/ui/colorbar.h"
#include "upgrader/ui/diffoptionsdlg.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {

namespace {

struct ToolButton {
    int id;
    const char* text;
    QStyle::StandardPixmap icon;
};

}  // namespace

CTemplateFrmWnd::CTemplateFrmWnd(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QMainWindow(parent, Qt::Widget), m_doc(doc), m_pRouter(pRouter) {
    // A main window always starts as a window of its own; here it is a pane.
    setWindowFlags(Qt::Widget);
    setObjectName(QStringLiteral("CTemplateFrmWnd"));
    m_toolBar = addToolBar(QStringLiteral("Templates"));
    m_toolBar->setObjectName(QStringLiteral("142"));
    m_toolBar->setIconSize(QSize(16, 16));
    const ToolButton buttons[] = {
        {ID_ORIGINAL_THEME, "Original Theme", QStyle::SP_FileIcon},
        {ID_ORIGINAL_SITE, "Original Site", QStyle::SP_FileDialogDetailedView},
        {ID_NEW_THEME, "New Theme", QStyle::SP_FileDialogNewFolder},
        {ID_UPGRADED_SITE, "Upgraded Site", QStyle::SP_DialogApplyButton},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_EDIT_CUT, "Cut", QStyle::SP_TrashIcon},
        {ID_EDIT_COPY, "Copy", QStyle::SP_FileDialogContentsView},
        {ID_EDIT_PASTE, "Paste", QStyle::SP_DialogOpenButton},
        {ID_EDIT_UNDO, "Undo", QStyle::SP_ArrowBack},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_FONTS, "Fonts...", QStyle::SP_DesktopIcon},
        {0, nullptr, QStyle::SP_CustomBase},
        {ID_CHUNKS_REMOVED, "Chunks removed", QStyle::SP_LineEditClearButton},
    };
    for (const ToolButton& b : buttons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = m_toolBar->addAction(style()->standardIcon(b.icon), QString::fromLatin1(b.text));
        a->setStatusTip(QString::fromLatin1(b.text));
        const bool checkable = (b.id >= ID_ORIGINAL_THEME && b.id <= ID_UPGRADED_SITE) || b.id == ID_CHUNKS_REMOVED;
        a->setCheckable(checkable);
        const int id = b.id;
        connect(a, &QAction::triggered, this, [this, id] {
            // Commands of the broadcast range go to the main window; the edit
            // commands and "Fonts..." are the review area's own.
            if (id >= ID_FIRST_BROADCAST && id <= ID_LAST_BROADCAST && id != ID_FONTS && m_pRouter)
                m_pRouter->SendCommand(id);
            else
                OnCmdMsg(id);
            RefreshCommandStates();
        });
        m_actions[id] = a;
    }

    m_colorBand = addToolBar(QStringLiteral("Colors"));
    m_colorBand->setObjectName(QStringLiteral("ColorBar142"));
    m_colorBar = new CColorBar(m_colorBand);
    m_colorBand->addWidget(m_colorBar);
    connect(m_colorBar, &CColorBar::upgradeClicked, this, [this] {
        if (m_pRouter)
            m_pRouter->SendCommand(ID_UPGRADE_TEMPLATE);
        else
            m_doc.OnUpgradeTemplate();
    });
    connect(m_colorBar, &CColorBar::diffOptionsClicked, this,
            [this](const QPoint& at) { CDiffOptionsDlg::Open(m_doc, this, at); });
    connect(m_colorBar, &CColorBar::colorButtonClicked, this, [this](int, const QPoint& at) {
        CColorMenu menu(this);
        connect(&menu, &CColorMenu::colorChosen, this, &CTemplateFrmWnd::OnColorCommand);
        menu.exec(at);
    });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_simple = new CSimpleTemplateView(doc, pRouter, m_splitter);
    m_merged = new CTemplateView(doc, pRouter, m_splitter);
    m_splitter->addWidget(m_simple);
    m_splitter->addWidget(m_merged);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    m_active = m_merged;  // the merged view is active at start
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == m_simple || w == m_merged) {
                m_active = static_cast<CReviewViewBase*>(w);
                return;
            }
        }
    });

    SetReviewFont(QFont(QStringLiteral("Courier"), 10));
    m_doc.AddView(this);
    OnUpdate(kHintColorsChanged, nullptr);
}

CTemplateFrmWnd::~CTemplateFrmWnd() { m_doc.RemoveView(this); }

CReviewViewBase* CTemplateFrmWnd::ActiveView() const {
    return m_active ? m_active.data() : static_cast<CReviewViewBase*>(m_merged);
}

void CTemplateFrmWnd::OnUpdate(int nHint, CTemplateUpgrade*) {
    if (nHint == kHintColorsChanged || nHint == kHintCurrentItem) {
        std::array<QColor, kChunkColorCount> colors;
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ToQColor(m_doc.m_colors[i]);
        m_colorBar->SetChunkColors(colors);
    }
    RefreshCommandStates();
}

bool CTemplateFrmWnd::OnCmdMsg(int nID) {
    if (nID == ID_FONTS) {
        OnFonts();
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
    if (nID == ID_FONTS) {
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
        if (id >= ID_FIRST_BROADCAST && id <= ID_LAST_BROADCAST && id != ID_FONTS && m_pRouter)
            ui = m_pRouter->CommandState(id);
        else
            OnUpdateCmdUI(id, ui);
        action->setEnabled(ui.bEnabled);
        action->setChecked(ui.bChecked);
    }
    m_colorBar->SetUpgradeEnabled(m_doc.CanUpgradeTemplate());
}

void CTemplateFrmWnd::OnColorCommand(int nID) {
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
    bool ok = false;
    // Every screen font may be chosen, proportional ones too.
    QFont chosen = QFontDialog::getFont(&ok, m_font, this, QStringLiteral("Fonts"));
    if (!ok)
        return;
    // No effects: colour, underline and strikeout stay the chunks'.
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
    chosen.setOverline(false);
    SetReviewFont(chosen);
}

void CTemplateFrmWnd::RestoreLayout(int nMainWidth) {
    const int def = static_cast<int>(4.0 * (nMainWidth / 2) / 5.0 + 0.5) - 10;
    const int w0 = std::max(75, static_cast<int>(ReadSetting("SimpleViewWidth", static_cast<uint32_t>(def))));
    const int w1 = std::max(75, static_cast<int>(ReadSetting("UpdateViewWidth", static_cast<uint32_t>(def))));
    m_splitter->setSizes({w0, w1});
    const std::string bars = ReadBarState(SettingsKey() + "\\Templates");
    if (!bars.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(bars)));
}

void CTemplateFrmWnd::SaveLayout() {
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.size() == 2) {
        WriteSetting("SimpleViewWidth", static_cast<uint32_t>(sizes[0]));
        WriteSetting("UpdateViewWidth", static_cast<uint32_t>(sizes[1]));
    }
    WriteBarState(SettingsKey() + "\\Templates", saveState().toBase64().toStdString());
}

}  // namespace kor::upgrader::views
