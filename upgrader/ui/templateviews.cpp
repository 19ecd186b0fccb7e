// The source view and the merged view.
#include "upgrader/ui/templateviews.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

constexpr int kCaptionHeight = 22;

int ColourIndexOf(int nState) {
    switch (nState) {
    case kStateStandard:
    case 8: return 0;
    case kStateUserModified: return 1;
    case kStateNewTheme: return 2;
    case kStateDeleted: return 3;
    case kStateNewUser: return 4;
    case kStateConflict: return 5;
    default: return -1;
    }
}

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QColor ToQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback) {
    QTextCharFormat f;
    const int idx = ColourIndexOf(nState);
    f.setForeground(idx < 0 ? fallback : ToQColor(doc.m_colors[static_cast<size_t>(idx)]));
    f.setFontStrikeOut(nState == kStateDeleted);
    return f;
}

QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView) {
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    return QStringLiteral("%1 - %2: %3 - %4").arg(now, FromStd(doc.m_strSiteName), FromStd(strFile), strView);
}

// ------------------------------------------------------------------ highlighter

CChunkHighlighter::CChunkHighlighter(QTextDocument* doc, const CMergedText& model, const CKorSiteUpgraderDoc* pDoc)
    : QSyntaxHighlighter(doc), m_model(model), m_pDoc(pDoc) {}

void CChunkHighlighter::highlightBlock(const QString& text) {
    if (!m_bEnabled || !m_pDoc || !m_model.Item())
        return;
    const QColor fallback = QApplication::palette().color(QPalette::Text);
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + static_cast<int>(text.size());
    const ChunkList& chunks = m_model.Item()->m_pUpgradedFile->m_chunks;
    int pos = blockStart;
    while (pos < blockEnd) {
        const int i = m_model.ChunkAt(pos);
        if (i < 0)
            break;
        const CTemplateChunk& c = *chunks[static_cast<size_t>(i)];
        const int end = std::min(c.m_nStart + m_model.ShownLength(i), blockEnd);
        if (end <= pos)
            break;
        setFormat(pos - blockStart, end - pos, FormatOfState(*m_pDoc, c.m_nState, fallback));
        pos = end;
    }
}

void CChunkHighlighter::Recolour(int first, int last) {
    QTextDocument* doc = document();
    for (QTextBlock b = doc->findBlock(first); b.isValid() && b.position() < std::max(last, first + 1); b = b.next())
        rehighlightBlock(b);
}

// ------------------------------------------------------------------ merged control

CMergedEditCtrl::CMergedEditCtrl(CKorSiteUpgraderDoc* pDoc, QWidget* parent)
    : CPrintRichEditCtrl(parent), m_pDoc(pDoc) {
    setObjectName(QStringLiteral("101"));
    m_highlighter = new CChunkHighlighter(document(), m_model, pDoc);
    // Every change the program did not make is an edit: typing, Delete, Backspace,
    // Enter, Tab, pasting, dropping, undo and redo alike.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int, int) { OnContentsChange(); });
}

void CMergedEditCtrl::Fill(CTemplateUpgrade* pItem, bool bShowDeleted) {
    const int first = FirstVisibleLine();
    m_bFilling = true;
    // Again each time: a new comparison replaces the item's files.
    m_model.SetItem(pItem);
    // One document change for the whole text; the highlighter then colours each
    // line once.
    setPlainText(m_model.Fill(bShowDeleted));
    m_bFilling = false;
    m_strFailure.clear();
    ScrollToLine(first);
}

void CMergedEditCtrl::RefreshColours() { m_highlighter->rehighlight(); }

void CMergedEditCtrl::OnContentsChange() {
    if (m_bFilling || IsPrinting() || !m_model.Item())
        return;
    const CMergedText::EditResult r = m_model.ApplyEdit(document()->toRawText());
    if (!r.changed)
        return;
    if (!r.compare)
        m_strFailure = QStringLiteral("Comparison failed: ") + FromStd(r.compare.error().message);
    else
        m_strFailure.clear();
    for (const PosRange& range : r.recolour)
        m_highlighter->Recolour(range.first, range.last);
}

int FirstVisibleLineOf(const QTextEdit* edit) {
    // Half a line below the top: the first line that shows, whatever the margins.
    return edit->cursorForPosition(QPoint(0, edit->fontMetrics().height() / 2)).blockNumber();
}

void ScrollToLineOf(QTextEdit* edit, int nLine) {
    const QTextBlock b = edit->document()->findBlockByNumber(std::max(0, nLine));
    if (!b.isValid())
        return;
    edit->verticalScrollBar()->setValue(static_cast<int>(edit->document()->documentLayout()->blockBoundingRect(b).top()));
}

int CMergedEditCtrl::FirstVisibleLine() const { return FirstVisibleLineOf(this); }

void CMergedEditCtrl::ScrollToLine(int nLine) { ScrollToLineOf(this, nLine); }

void CMergedEditCtrl::contextMenuEvent(QContextMenuEvent* e) {
    if (m_onContextMenu)
        m_onContextMenu(e);
    else
        CPrintRichEditCtrl::contextMenuEvent(e);
}

// ------------------------------------------------------------------ view base

CReviewViewBase::CReviewViewBase(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pRouter(pRouter) {
    m_caption = new QLineEdit(this);
    m_caption->setReadOnly(true);
    m_caption->setFrame(true);
    m_doc.AddView(this);
}

CReviewViewBase::~CReviewViewBase() {
    m_doc.RemoveView(this);
    if (m_pRouter)
        m_pRouter->Unregister(this);
}

void CReviewViewBase::resizeEvent(QResizeEvent*) { LayoutChildren(); }

void CReviewViewBase::LayoutChildren() {
    const int w = width(), h = height();
    if (CPrintRichEditCtrl* t = TextControl())
        t->setGeometry(0, 0, w, std::max(0, h - kCaptionHeight - 1));
    m_caption->setGeometry(0, h - kCaptionHeight, w, kCaptionHeight);
}

int CReviewViewBase::FirstVisibleLine() const { return FirstVisibleLineOf(TextControl()); }

void CReviewViewBase::ConnectScroll(int nRelay) {
    connect(TextControl()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, nRelay](int v) {
        if (!m_bApplyingRelay && m_pRouter)
            m_pRouter->ScrollRelay(nRelay, v);
    });
}

void CReviewViewBase::ApplyScroll(int nPosition) {
    m_bApplyingRelay = true;
    TextControl()->verticalScrollBar()->setValue(nPosition);
    m_bApplyingRelay = false;
}

bool CReviewViewBase::EditCommand(int nID) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    case ID_EDIT_COPY: t->copy(); return true;
    case ID_EDIT_SELECT_ALL: t->selectAll(); return true;
    default: return false;
    }
}

bool CReviewViewBase::EditCommandState(int nID, CmdUI& ui) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    case ID_EDIT_COPY: ui.bEnabled = t->textCursor().hasSelection(); return true;
    case ID_EDIT_SELECT_ALL: ui.bEnabled = true; return true;
    default: return false;
    }
}

// ------------------------------------------------------------------ source view

CSimpleTemplateView::CSimpleTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : CReviewViewBase(doc, pRouter, parent) {
    m_edit = new CSimpleEditCtrl(this);
    m_edit->setObjectName(QStringLiteral("1000"));
    m_edit->setReadOnly(true);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_edit->setPalette(pal);
    m_caption->setObjectName(QStringLiteral("1001"));
    m_nMode = static_cast<int>(std::min<uint32_t>(ReadSetting("SimpleViewShows", 0), 3));
    ConnectScroll(1);
    if (m_pRouter)
        m_pRouter->Register(this);
    LayoutChildren();
}

CSimpleTemplateView::~CSimpleTemplateView() { WriteSetting("SimpleViewShows", static_cast<uint32_t>(m_nMode)); }

const char* CSimpleTemplateView::VersionName(int nMode) {
    static const char* kNames[4] = {"Original Theme", "Original Site", "New Theme", "Upgraded Site File"};
    return nMode >= 0 && nMode < 4 ? kNames[nMode] : "";
}

void CSimpleTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    if (nHint == kHintItemUpgraded || nHint == kHintColorsChanged || pItem == nullptr)
        return;
    const std::unique_ptr<CTemplateFile>* files[4] = {&pItem->m_pOldFile, &pItem->m_pUserFile, &pItem->m_pNewFile,
                                                      &pItem->m_pUpgradedFile};
    const CTemplateFile* f = files[m_nMode]->get();
    std::string bytes;
    if (f)
        f->GetText(bytes, kTextHidden | kTextDropDeleted | kTextCrLf | kTextFileBytes);
    const int first = m_pRouter ? m_pRouter->FirstLineQuery() : 0;
    m_bApplyingRelay = true;
    m_edit->setPlainText(NormalizeControlBreaks(TextCodec::For(bytes).Decode(bytes)));
    if (pItem->m_strName == m_strLastName) {
        ScrollToLineOf(m_edit, first);
    } else {
        m_edit->verticalScrollBar()->setValue(0);
    }
    m_bApplyingRelay = false;
    m_caption->setText(QStringLiteral(" ") + QString::fromLatin1(VersionName(m_nMode)));
    m_strLastName = pItem->m_strName;
}

bool CSimpleTemplateView::OnCmdMsg(int nID) {
    if (nID >= ID_ORIGINAL_THEME && nID <= ID_UPGRADED_SITE) {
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
    if (nID == ID_EDIT_CUT || nID == ID_EDIT_PASTE || nID == ID_EDIT_UNDO) {
        ui.bEnabled = false;
        return true;
    }
    return EditCommandState(nID, ui);
}

void CSimpleTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    if (nRelay == 2)
        ApplyScroll(nPosition);
}

void CSimpleTemplateView::SetReviewFont(const QFont& font) { m_edit->setFont(font); }

void CSimpleTemplateView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu menu(this);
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

// ------------------------------------------------------------------ merged view

CTemplateView::CTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : CReviewViewBase(doc, pRouter, parent) {
    m_edit = new CMergedEditCtrl(&doc, this);
    m_edit->m_onContextMenu = [this](QContextMenuEvent* e) { ShowMenu(e); };
    m_caption->setObjectName(QStringLiteral("102"));
    ConnectScroll(2);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_pItem)
            m_caption->setText(StatusLine());
    });
    m_timer->start(200);
    if (m_pRouter)
        m_pRouter->RegisterUpgradeView(this);
    LayoutChildren();
}

CTemplateView::~CTemplateView() { m_timer->stop(); }

QString CTemplateView::StatusLine() const {
    if (!m_pItem)
        return QString();
    const QTextCursor c = m_edit->textCursor();
    const int start = c.selectionStart();
    const QTextBlock b = m_edit->document()->findBlock(start);
    QString s = QString::asprintf(" %s - Line %d, Column %d", m_pItem->m_strName.c_str(), b.blockNumber() + 1,
                                  start - b.position() + 1);
    if (!m_edit->LastFailure().isEmpty())
        s += QStringLiteral(" - ") + m_edit->LastFailure();
    return s;
}

void CTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    if (nHint == kHintItemUpgraded || pItem == nullptr) {
        if (nHint == kHintItemList && !m_doc.Owns(m_pItem)) {
            m_pItem = nullptr;
            m_edit->Fill(nullptr, ShowsDeleted());
        }
        return;
    }
    m_pItem = pItem;
    m_edit->Fill(pItem, ShowsDeleted());
    m_edit->setReadOnly(pItem->m_bNoMerge != 0);
    m_caption->setText(StatusLine());
}

bool CTemplateView::OnCmdMsg(int nID) {
    switch (nID) {
    case ID_EDIT_CUT:
        if (m_pItem && !m_edit->isReadOnly()) {
            m_pItem->SetModified(true);
            m_edit->cut();
        }
        return true;
    case ID_EDIT_PASTE:
        if (m_pItem && !m_edit->isReadOnly()) {
            m_pItem->SetModified(true);
            m_edit->paste();
        }
        return true;
    case ID_EDIT_UNDO: m_edit->undo(); return true;
    case ID_CHUNKS_REMOVED:
        if (m_pItem) {
            m_nShowFlags ^= 1;
            m_edit->Fill(m_pItem, ShowsDeleted());
        }
        return true;
    case ID_PRINT_MERGED:
        if (m_pItem)
            m_edit->PrintOnCurrentPrinter(PrintTitle(m_doc, m_pItem->m_strName, QStringLiteral("Merged File")),
                                          ToQColor(m_doc.m_colors[0]));
        return true;
    default: return EditCommand(nID);
    }
}

bool CTemplateView::Print(QPrinter& printer) {
    const std::string name = m_pItem ? m_pItem->m_strName : std::string();
    return m_edit->PrintTo(printer, PrintTitle(m_doc, name, QStringLiteral("Merged File")),
                           ToQColor(m_doc.m_colors[0])) > 0;
}

bool CTemplateView::OnUpdateCmdUI(int nID, CmdUI& ui) {
    switch (nID) {
    case ID_EDIT_CUT: ui.bEnabled = m_edit->textCursor().hasSelection() && !m_edit->isReadOnly(); return true;
    case ID_EDIT_PASTE: {
        const QMimeData* md = QApplication::clipboard()->mimeData();
        ui.bEnabled = !m_edit->isReadOnly() && md && md->hasText();
        return true;
    }
    case ID_EDIT_UNDO: ui.bEnabled = m_edit->document()->isUndoAvailable() && !m_edit->isReadOnly(); return true;
    case ID_CHUNKS_REMOVED:
        ui.bEnabled = m_pItem != nullptr;
        ui.bChecked = ShowsDeleted();
        return true;
    case ID_PRINT_MERGED: ui.bEnabled = m_pItem != nullptr; return true;
    default: return EditCommandState(nID, ui);
    }
}

void CTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    if (nRelay == 1)
        ApplyScroll(nPosition);
}

void CTemplateView::SetReviewFont(const QFont& font) {
    setFont(font);
    // The colours live apart from the text, so a new font keeps them.
    m_edit->setFont(font);
    m_edit->document()->setDefaultFont(font);
}

void CTemplateView::ShowMenu(QContextMenuEvent* e) {
    QMenu menu(this);
    const auto add = [&](const QString& text, int id, bool checkable = false) {
        QAction* a = menu.addAction(text);
        CmdUI ui;
        if (id == ID_UPGRADE_TEMPLATE) {
            ui.bEnabled = m_doc.CanUpgradeTemplate();
        } else {
            OnUpdateCmdUI(id, ui);
        }
        a->setEnabled(ui.bEnabled);
        a->setCheckable(checkable);
        a->setChecked(ui.bChecked);
        connect(a, &QAction::triggered, this, [this, id] {
            if (id == ID_UPGRADE_TEMPLATE && m_pRouter)
                m_pRouter->SendCommand(id);
            else if (id == ID_UPGRADE_TEMPLATE)
                m_doc.OnUpgradeTemplate();
            else
                OnCmdMsg(id);
        });
    };
    add(QStringLiteral("&Upgrade Template\tCtrl+U"), ID_UPGRADE_TEMPLATE);
    add(QStringLiteral("&Chunks removed"), ID_CHUNKS_REMOVED, true);
    menu.addSeparator();
    add(QStringLiteral("&Undo"), ID_EDIT_UNDO);
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), ID_EDIT_CUT);
    add(QStringLiteral("&Copy"), ID_EDIT_COPY);
    add(QStringLiteral("&Paste"), ID_EDIT_PASTE);
    add(QStringLiteral("Select &All"), ID_EDIT_SELECT_ALL);
    menu.exec(e->globalPos());
}

}  // namespace kor::upgrader::views
