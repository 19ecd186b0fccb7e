// The source view.
#include "upgrader/ui/simpletemplateview.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "upgrader/ui/chunkhighlighter.h"
#include "upgrader/ui/mergededitctrl.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

// Whose side each conflict chunk of `f` is, when `f` is the file the merged view
// shows (empty otherwise).
std::vector<ConflictSide> SidesOf(const CMergedText* merged, const CTemplateFile* f) {
    std::vector<ConflictSide> out;
    // Returns empty unless the merged view shows an item whose upgraded file is `f`. Otherwise
    // there is one side per chunk index, 0 to Count() - 1.
    if (!merged || !merged->Item() || !f || merged->Item()->m_pUpgradedFile.get() != f)
        return out;
    for (int i = 0; i < f->Count(); ++i)
        out.push_back(merged->SideOf(i));
    return out;
}

}  // namespace

CSimpleTemplateView::CSimpleTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : CReviewViewBase(doc, pRouter, parent) {
    m_edit = new CSimpleEditCtrl(this);
    m_edit->setObjectName(QStringLiteral("1000"));
    m_edit->setReadOnly(true);
    // Read-only but still selectable, so Copy and Select All work.
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette pal = m_edit->palette();
    // The Base color is replaced by the palette's Button color.
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_edit->setPalette(pal);
    // The highlighter reads m_source, which OnUpdate and EnsureAlignment refill before each
    // setPlainText.
    m_highlighter = new CChunkHighlighter(m_edit->document(), m_source, &doc);
    m_caption->setObjectName(QStringLiteral("1001"));
    // A stored 7 becomes 3, so m_nMode always indexes the four versions.
    m_nMode = static_cast<int>(std::min<uint32_t>(ReadSetting("SimpleViewShows", 0), 3));
    // This view sends relay 1 and answers only relay 2 in OnScrollRelay.
    ConnectScroll(1);
    if (m_pRouter)
        m_pRouter->Register(this);
    LayoutChildren();
}

CSimpleTemplateView::~CSimpleTemplateView() { WriteSetting("SimpleViewShows", static_cast<uint32_t>(m_nMode)); }

// The order of names matches the files array in OnUpdate and the command IDs' offsets.
const char* CSimpleTemplateView::VersionName(int nMode) {
    static const char* kNames[4] = {"Original Theme", "Original Site", "New Theme", "Upgraded Site File"};
    return nMode >= 0 && nMode < 4 ? kNames[nMode] : "";
}

void CSimpleTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    // A color change only re-highlights the present text. An upgraded item, or no item at all,
    // leaves the view untouched.
    if (nHint == kHintColorsChanged) {
        m_highlighter->rehighlight();
        return;
    }
    if (nHint == kHintItemUpgraded || pItem == nullptr)
        return;
    const std::unique_ptr<CTemplateFile>* files[4] = {&pItem->m_pOldFile, &pItem->m_pUserFile, &pItem->m_pNewFile,
                                                      &pItem->m_pUpgradedFile};
    const CTemplateFile* f = files[m_nMode]->get();
    std::string bytes;
    if (f)
        f->GetText(bytes, kTextHidden | kTextDropDeleted | kTextCrLf | kTextFileBytes);
    // The encoding chosen for the merged file, when these bytes read with it too.
    TextCodec codec = TextCodec::For(bytes);
    const CMergedText* merged = m_pPartner ? &m_pPartner->Model() : nullptr;
    // Starts from the codec that fits the bytes, then switches to the merged view's codec when it
    // fits too. That way both views decode the same file the same way.
    if (merged && merged->Item() == pItem && TextCodec::Fits(merged->Codec().kind(), bytes))
        codec = merged->Codec();
    // The router's first line is read before setPlainText resets the scroll. It is restored only
    // when the same file name is shown again; another file starts at the top.
    const int first = m_pRouter ? m_pRouter->FirstLineQuery() : 0;
    m_bApplyingRelay = true;
    const std::vector<ConflictSide> sides = SidesOf(merged, f);
    m_edit->setPlainText(m_source.Fill(f, m_nMode, codec, sides.empty() ? nullptr : &sides));
    if (pItem->m_strName == m_strLastName) {
        ScrollToLineOf(m_edit, first);
    } else {
        m_edit->verticalScrollBar()->setValue(0);
    }
    m_bApplyingRelay = false;
    m_caption->setText(QStringLiteral(" ") + QString::fromLatin1(VersionName(m_nMode)));
    m_strLastName = pItem->m_strName;
    m_pShown = pItem;
    // -1 never equals a generation, so the next EnsureAlignment rebuilds.
    m_nAlignGeneration = -1;
    // Another version of the file the merged view shows: beside its chunks.
    if (merged && merged->Item() == pItem)
        AlignToMerged();
}

bool CSimpleTemplateView::EnsureAlignment() {
    if (!m_pPartner)
        return false;
    const CMergedText& m = m_pPartner->Model();
    if (!m.Item() || m.Item() != m_pShown || !m_source.File())
        return false;
    // The cached alignment holds while the merged model's generation, the mode and the shown file
    // are all unchanged.
    if (m_nAlignGeneration == m.Generation() && m_nAlignMode == m_nMode && m_pAlignFile == m_source.File())
        return true;
    m_nAlignGeneration = m.Generation();
    m_nAlignMode = m_nMode;
    m_pAlignFile = m_source.File();
    // In mode 3 the shown file is the merged item's upgraded file. It is refilled with the sides,
    // and MapChunk then maps chunk i to chunk i.
    if (m_nMode == 3 && m_source.File() == m.Item()->m_pUpgradedFile.get()) {
        // The upgraded file is the merged view's own list: shown afresh, chunk for chunk.
        m_bApplyingRelay = true;
        const std::vector<ConflictSide> sides = SidesOf(&m, m_source.File());
        m_edit->setPlainText(m_source.Fill(m_source.File(), m_nMode, m.Codec(), &sides));
        m_bApplyingRelay = false;
        return true;
    }
    // Otherwise the upgraded file's chunks are aligned with the shown file's, using the diff tool
    // in use. The result's ok() decides whether scrolling is by chunk.
    return m_align.Build(m.Item()->m_pUpgradedFile->m_chunks, m_source.File()->m_chunks,
                         CTemplateUpgrade::DiffToolPathInUse())
        .ok();
}

int CSimpleTemplateView::MapChunk(int nIndex, bool toSource) {
    if (nIndex < 0)
        return -1;
    if (m_nMode == 3 && m_pPartner && m_source.File() == m_pPartner->Model().Item()->m_pUpgradedFile.get())
        return nIndex;
    // toSource maps a merged chunk to the shown file (ToRight); the other direction uses ToLeft. A
    // chunk with no counterpart comes back below 0, and the callers then stop.
    return toSource ? m_align.ToRight(nIndex) : m_align.ToLeft(nIndex);
}

void CSimpleTemplateView::AlignToMerged() {
    if (!EnsureAlignment())
        return;
    CMergedEditCtrl* merged = m_pPartner.data();
    const QTextBlock top = merged->document()->findBlockByNumber(merged->FirstVisibleLine());
    // If the merged view is scrolled 5 pixels into its top line, the left view is placed 5 pixels
    // into the first line of the matching chunk.
    const int offset = merged->verticalScrollBar()->value() - BlockTopOf(merged, top);
    const int j = MapChunk(merged->Model().ChunkAtOrAfter(top.position()), true);
    if (j < 0)
        return;
    ApplyScroll(BlockTopOf(m_edit, m_edit->document()->findBlock(m_source.SpanStart(j))) + offset);
}

// The reverse of AlignToMerged: the merged view's scroll value for this view's top chunk, or -1
// when there is no alignment or no match.
int CSimpleTemplateView::MergedScrollForSource() {
    if (!EnsureAlignment())
        return -1;
    const QTextBlock top = m_edit->document()->findBlockByNumber(FirstVisibleLineOf(m_edit));
    const int offset = m_edit->verticalScrollBar()->value() - BlockTopOf(m_edit, top);
    CMergedEditCtrl* merged = m_pPartner.data();
    const int i = MapChunk(m_source.ChunkAtOrAfter(top.position()), false);
    if (i < 0)
        return -1;
    return BlockTopOf(merged, merged->document()->findBlock(merged->Model().SpanStart(i))) + offset;
}

bool CSimpleTemplateView::OnCmdMsg(int nID) {
    if (nID >= ID_ORIGINAL_THEME && nID <= ID_UPGRADED_SITE) {
        // The mode is the offset from ID_ORIGINAL_THEME. The view refills at once when a file is
        // shown.
        m_nMode = nID - ID_ORIGINAL_THEME;
        if (m_doc.m_pCurrent)
            OnUpdate(kHintCurrentItem, m_doc.m_pCurrent);
        return true;
    }
    if (nID == ID_PRINT_VIEWED) {
        if (m_doc.m_pCurrent)
            m_edit->PrintOnCurrentPrinter(
                PrintTitle(m_doc, m_doc.m_pCurrent->m_strName, QString::fromLatin1(VersionName(m_nMode))),
                ToQColor(m_doc.m_colors[0]));
        return true;
    }
    return EditCommand(nID);
}

bool CSimpleTemplateView::Print(QPrinter& printer) {
    const std::string name = m_doc.m_pCurrent ? m_doc.m_pCurrent->m_strName : std::string();
    // Success means at least one page printed. With no current file, the title names no file.
    return m_edit->PrintTo(printer, PrintTitle(m_doc, name, QString::fromLatin1(VersionName(m_nMode))),
                           ToQColor(m_doc.m_colors[0])) > 0;
}

bool CSimpleTemplateView::OnUpdateCmdUI(int nID, CmdUI& ui) {
    if (nID >= ID_ORIGINAL_THEME && nID <= ID_UPGRADED_SITE) {
        ui.bEnabled = m_doc.m_pCurrent != nullptr;
        ui.bChecked = m_nMode == nID - ID_ORIGINAL_THEME;
        return true;
    }
    if (nID == ID_PRINT_VIEWED) {
        ui.bEnabled = m_doc.m_pCurrent != nullptr;
        ui.strText = QString::fromLatin1(VersionName(m_nMode));
        return true;
    }
    // The text is read-only, so these four are always disabled here.
    if (nID == ID_EDIT_CUT || nID == ID_EDIT_PASTE || nID == ID_EDIT_UNDO || nID == ID_EDIT_REDO) {
        ui.bEnabled = false;
        return true;
    }
    return EditCommandState(nID, ui);
}

void CSimpleTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    if (nRelay != 2)
        return;
    // With an alignment, the view follows the merged view chunk by chunk; without one, it takes
    // the raw scroll position.
    if (EnsureAlignment())
        AlignToMerged();
    else
        ApplyScroll(nPosition);
}

void CSimpleTemplateView::SetReviewFont(const QFont& font) {
    m_edit->setFont(font);
    // The tab stops are reset because their width depends on the font.
    SetTabWidth(m_edit, TabWidthSetting());
}

void CSimpleTemplateView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
    // Each item's enabled and checked state is read from OnUpdateCmdUI when the menu opens. Only
    // the four version items are checkable.
    const auto add = [&](const QString& text, int id) {
        QAction* a = menu.addAction(text);
        CmdUI ui;
        OnUpdateCmdUI(id, ui);
        a->setEnabled(ui.bEnabled);
        a->setCheckable(id >= ID_ORIGINAL_THEME && id <= ID_UPGRADED_SITE);
        a->setChecked(ui.bChecked);
        connect(a, &QAction::triggered, this, [this, id] { OnCmdMsg(id); });
    };
    add(QStringLiteral("&Copy"), ID_EDIT_COPY);
    add(QStringLiteral("Select &All"), ID_EDIT_SELECT_ALL);
    menu.addSeparator();
    add(QStringLiteral("Original &Theme\tCtrl+1"), ID_ORIGINAL_THEME);
    add(QStringLiteral("Original &Site\tCtrl+2"), ID_ORIGINAL_SITE);
    add(QStringLiteral("&New Theme\tCtrl+3"), ID_NEW_THEME);
    add(QStringLiteral("&Upgraded Site\tCtrl+4"), ID_UPGRADED_SITE);
    menu.exec(e->globalPos());
}

}  // namespace kor::upgrader::views
