// The merged view.
#include "upgrader/ui/templateview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "upgrader/document/reviewcounts.h"
#include "upgrader/ui/chunkhighlighter.h"
#include "upgrader/ui/overviewstrip.h"
#include "upgrader/ui/settings.h"
#include "upgrader/ui/simpletemplateview.h"

namespace kor::upgrader::views {

namespace {

// The explicit length keeps any embedded null bytes instead of stopping at the first one.
QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CTemplateView::CTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : CReviewViewBase(doc, pRouter, parent) {
    m_edit = new CMergedEditCtrl(&doc, this);
    // The edit control hands its context-menu events here, so the view builds the menu from its
    // own command states.
    m_edit->m_onContextMenu = [this](QContextMenuEvent* e) { ShowMenu(e); };
    m_strip = new COverviewStrip(this);
    // A click on the strip puts the caret at the start of that line and scrolls so that
    // kContextLines lines show above it, clamped at the top of the file.
    connect(m_strip, &COverviewStrip::lineClicked, this, [this](int line) {
        QTextCursor c(m_edit->document()->findBlockByNumber(line));
        m_edit->setTextCursor(c);
        m_edit->ScrollToLine(std::max(0, line - kContextLines));
        m_edit->setFocus();
    });
    m_caption->setObjectName(QStringLiteral("102"));
    connect(m_edit, &CMergedEditCtrl::chunksChanged, this, &CTemplateView::RefreshOverview);
    // The source view showing this very file follows an undo or redo at once.
    connect(m_edit, &CMergedEditCtrl::stepped, this, [this] {
        // Mode 3 is the upgraded file, the only source view that shows the same text as this one
        // and so needs realigning.
        if (m_pPartner && m_pPartner->Mode() == 3)
            m_pPartner->AlignToMerged();
    });
    // OnScrollRelay below reacts only to relay 1.
    ConnectScroll(2);
    m_timer = new QTimer(this);
    // Every 200 ms the caption follows the caret and the strip follows the scroll position;
    // RefreshOverview rebuilds its marks only when the model's generation has changed.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_pItem)
            m_caption->setText(StatusLine());
        RefreshOverview();
    });
    m_timer->start(200);
    if (m_pRouter)
        m_pRouter->RegisterUpgradeView(this);
    LayoutChildren();
}

// Stopping the timer first keeps a pending timeout from running against a view that is being
// destroyed.
CTemplateView::~CTemplateView() { m_timer->stop(); }

QWidget* CTemplateView::SideStrip() const { return m_strip; }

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

const CChunkHunks& CTemplateView::Hunks() const {
    const CMergedText& m = m_edit->Model();
    // The hunk list is cached against the model's generation, so it is rebuilt only after the text
    // model changes and is empty when no file is shown.
    if (m_nHunksGeneration != m.Generation()) {
        m_nHunksGeneration = m.Generation();
        m_hunks = m.Item() ? CChunkHunks(m.Item()->m_pUpgradedFile->m_chunks) : CChunkHunks();
    }
    return m_hunks;
}

void CTemplateView::RefreshOverview() {
    // At least 1, so a zero line spacing cannot divide by zero.
    const int lineHeight = std::max(1, m_edit->fontMetrics().lineSpacing());
    // The visible window is updated on every call; the marks below only when the text model
    // changed.
    m_strip->SetVisibleLines(m_edit->FirstVisibleLine(), m_edit->viewport()->height() / lineHeight);
    const CMergedText& m = m_edit->Model();
    if (m_nStripGeneration == m.Generation())
        return;
    m_nStripGeneration = m.Generation();
    std::vector<COverviewStrip::Mark> marks;
    const QColor fallback = QApplication::palette().color(QPalette::Text);
    QTextDocument* d = m_edit->document();
    if (m.Item()) {
        for (const ChunkHunk& h : Hunks().All()) {
            COverviewStrip::Mark mark;
            mark.firstLine = d->findBlock(m.SpanStart(h.first)).blockNumber();
            // The last shown character of the hunk's last chunk decides the last line, so a chunk
            // ending in a line break does not reach into the next line; a zero-length chunk uses
            // its start.
            mark.lastLine = d->findBlock(m.SpanStart(h.last) + std::max(0, m.ShownLength(h.last) - 1)).blockNumber();
            mark.colour = FormatOfState(m_doc, h.state, fallback).foreground().color();
            mark.bConflict = h.IsConflict();
            mark.tip = StateName(h.state);
            marks.push_back(mark);
        }
    }
    m_strip->SetMarks(std::move(marks), d->blockCount());
}

void CTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    // Upgrade hints and hints without an item do not refill; a changed file list clears the view
    // only when the document no longer owns the shown file.
    if (nHint == kHintItemUpgraded || pItem == nullptr) {
        if (nHint == kHintItemList && !m_doc.Owns(m_pItem)) {
            m_pItem = nullptr;
            m_edit->Fill(nullptr, ShowsDeleted());
        }
        return;
    }
    const bool another = pItem != m_pItem;
    m_pItem = pItem;
    m_edit->Fill(pItem, ShowsDeleted());
    // Files flagged as not mergeable are shown but cannot be edited.
    m_edit->setReadOnly(pItem->m_bNoMerge != 0);
    // Another file opens at its first change.
    if (another && nHint == kHintCurrentItem) {
        if (!Hunks().All().empty())
            m_edit->ShowChunk(Hunks().All().front().first);
        else
            m_edit->setTextCursor(QTextCursor(m_edit->document()));
    }
    m_caption->setText(StatusLine());
    RefreshOverview();
    // The source view realigns after every fill, since lines may have moved.
    if (m_pPartner)
        m_pPartner->AlignToMerged();
}

QString CTemplateView::CaretStateName() const {
    if (!m_pItem)
        return QString();
    const CMergedText& m = m_edit->Model();
    // With a selection, what is selected; else what the caret is on.
    const QTextCursor caret = m_edit->textCursor();
    // A selection is judged by where it starts, so a selection running over several chunks reports
    // the first.
    const int chunk = m.ChunkAt(caret.hasSelection() ? caret.selectionStart() : caret.position());
    QString name = StateName(m.StateOf(chunk));
    if (const ConflictOrigin* o = m.ConflictOriginOf(chunk))
        name += o->fromUser ? QStringLiteral(": your version") : QStringLiteral(": the theme's version");
    return name;
}

QString CTemplateView::FileCountsText() const {
    if (!m_pItem)
        return QString();
    FileReview r{Hunks().ConflictCount(), Hunks().ChangeCount()};
    // A conflict the merge could not place still counts as one, so the file is not reported as
    // free of conflicts.
    if (r.nConflicts == 0 && HasHiddenConflict(*m_pItem))
        r.nConflicts = 1;
    return QString::fromStdString(FileReviewText(r));
}

QString CTemplateView::EncodingText() const {
    if (!m_pItem)
        return QString();
    QString s = QString::fromLatin1(TextCodec::Name(m_edit->Model().Codec().kind()));
    const std::string eol = LineEndName(*m_pItem->m_pUpgradedFile);
    if (!eol.empty())
        s += QStringLiteral(", ") + QString::fromStdString(eol);
    return s;
}

int CTemplateView::HunkAtCaret() const {
    const int c = m_edit->Model().ChunkAt(m_edit->textCursor().position());
    return c < 0 ? -1 : Hunks().IndexOf(c);
}

bool CTemplateView::GoToHunk(bool bNext, bool bConflicts) {
    if (!m_pItem)
        return false;
    const int caret = m_edit->CaretChunk();
    // When the caret is on no chunk the search starts from the chunk count, one past the last
    // chunk.
    const int from = caret >= 0 ? caret : m_pItem->m_pUpgradedFile->Count();
    const int k = bNext ? Hunks().Next(from, bConflicts) : Hunks().Previous(from, bConflicts);
    // A hidden conflict cannot be navigated to, so the user is pointed to the Original Site
    // version instead.
    if (k < 0 && bConflicts && Hunks().ConflictCount() == 0 && HasHiddenConflict(*m_pItem)) {
        Tell(QStringLiteral("The merge could not show where your change and the theme's meet: compare with the "
                            "Original Site version (Ctrl+2)."));
        return false;
    }
    if (k < 0) {
        Tell(bNext ? (bConflicts ? QStringLiteral("No more conflicts below.") : QStringLiteral("No more changes below."))
                   : (bConflicts ? QStringLiteral("No conflicts above.") : QStringLiteral("No changes above.")));
        return false;
    }
    m_edit->ShowChunk(Hunks().All()[static_cast<size_t>(k)].first);
    // nth is the position of hunk k among the counted hunks and of is their total: for hunks
    // change, conflict, conflict with k = 2 and conflicts only, of reaches 2 and nth is 2,
    // "Conflict 2 of 2".
    int nth = 0, of = 0;
    for (size_t i = 0; i < Hunks().All().size(); ++i) {
        if (bConflicts && !Hunks().All()[i].IsConflict())
            continue;
        ++of;
        if (static_cast<int>(i) <= k)
            nth = of;
    }
    Tell(QStringLiteral("%1 %2 of %3").arg(bConflicts ? "Conflict" : "Change").arg(nth).arg(of));
    return true;
}

bool CTemplateView::Choose(ChunkChoice choice) {
    // Choosing needs an editable file whose versions can be chosen and a caret on a hunk.
    if (!m_pItem || m_edit->isReadOnly() || !CanChooseVersions(*m_pItem))
        return false;
    const int k = HunkAtCaret();
    if (k < 0) {
        Tell(QStringLiteral("Put the caret on a changed chunk first."));
        return false;
    }
    // A copy, not a reference: Replace changes the model's generation, after which Hunks()
    // rebuilds the list this would point into.
    const ChunkHunk h = Hunks().All()[static_cast<size_t>(k)];
    Result<ChunkList> chosen =
        ChooseVersion(*m_pItem, h.first, h.last, choice, CTemplateUpgrade::DiffToolPathInUse());
    if (!chosen) {
        Tell(QStringLiteral("%1: %2").arg(QString::fromLatin1(ChunkChoiceText(choice)),
                                          FromStd(chosen.error().message)));
        return false;
    }
    m_edit->ApplyModelChange(m_edit->Model().Replace(h.first, h.last, std::move(*chosen)));
    RefreshOverview();
    // The message of the last step ("Conflict 1 of 37") no longer holds: what is left now.
    const int left = Hunks().ConflictCount();
    Tell(QStringLiteral("%1: %2").arg(QString::fromLatin1(ChunkChoiceText(choice)),
                                      left == 0   ? QStringLiteral("no conflicts left in this file.")
                                      : left == 1 ? QStringLiteral("1 conflict left in this file.")
                                                  : QStringLiteral("%1 conflicts left in this file.").arg(left)));
    if (m_pPartner)
        m_pPartner->AlignToMerged();
    return true;
}

namespace {

struct ChoiceCommand {
    int id;
    ChunkChoice choice;
};
// Maps each "Use ..." command to its choice; ChoiceOf searches it, so a command id missing here
// falls through to the other handlers.
constexpr ChoiceCommand kChoices[] = {
    {ID_USE_THEME, ChunkChoice::kTheme},
    {ID_USE_MINE, ChunkChoice::kMine},
    {ID_USE_BOTH_MINE_FIRST, ChunkChoice::kMineFirst},
    {ID_USE_BOTH_THEME_FIRST, ChunkChoice::kThemeFirst},
};

const ChoiceCommand* ChoiceOf(int nID) {
    for (const ChoiceCommand& c : kChoices)
        if (c.id == nID)
            return &c;
    return nullptr;
}

TextCodec::Kind EncodingOf(int nID) {
    // Any id other than UTF-8 and Latin-1 means Windows-1252.
    return nID == ID_ENCODING_UTF8 ? TextCodec::Kind::Utf8
           : nID == ID_ENCODING_LATIN1 ? TextCodec::Kind::Latin1
                                       : TextCodec::Kind::Windows1252;
}

// The range test assumes the encoding ids are consecutive, with UTF-8 first and Latin-1 last.
bool IsEncoding(int nID) { return nID >= ID_ENCODING_UTF8 && nID <= ID_ENCODING_LATIN1; }

}  // namespace

bool CTemplateView::OnCmdMsg(int nID) {
    if (const ChoiceCommand* c = ChoiceOf(nID)) {
        Choose(c->choice);
        return true;
    }
    if (IsEncoding(nID)) {
        // Refills only when ChooseCodec reports a change; the source view then gets a current-item
        // hint to redecode its text too.
        if (m_pItem && m_edit->Model().ChooseCodec(EncodingOf(nID))) {
            m_edit->Fill(m_pItem, ShowsDeleted());
            if (m_pPartner)
                m_pPartner->OnUpdate(kHintCurrentItem, m_pItem);
        }
        return true;
    }
    switch (nID) {
    case ID_EDIT_CUT:
        if (m_pItem && !m_edit->isReadOnly()) {
            // Cut and paste mark the file modified before the edit, and ApplyPendingLabels runs
            // after the control's own change.
            m_pItem->SetModified(true);
            m_edit->cut();
            m_edit->ApplyPendingLabels();
        }
        return true;
    case ID_EDIT_PASTE:
        if (m_pItem && !m_edit->isReadOnly()) {
            m_pItem->SetModified(true);
            m_edit->paste();
            m_edit->ApplyPendingLabels();
        }
        return true;
    case ID_EDIT_UNDO: m_edit->Undo(); return true;
    case ID_EDIT_REDO: m_edit->Redo(); return true;
    case ID_NEXT_CHANGE: GoToHunk(true, false); return true;
    case ID_PREV_CHANGE: GoToHunk(false, false); return true;
    case ID_NEXT_CONFLICT: GoToHunk(true, true); return true;
    case ID_PREV_CONFLICT: GoToHunk(false, true); return true;
    case ID_CHUNKS_REMOVED:
        if (m_pItem) {
            // Bit 0 of the show flags toggles deleted chunks, and the refill applies it at once.
            m_nShowFlags ^= 1;
            m_edit->Fill(m_pItem, ShowsDeleted());
        }
        return true;
    case ID_PRINT_MERGED:
        if (m_pItem)
            m_edit->PrintOnCurrentPrinter(PrintTitle(m_doc, m_pItem->m_strName, QStringLiteral("Merged File")),
                                          ToQColor(m_doc.m_colors[0]));
        return true;
    // Commands not handled here go to the shared edit handling of the base view.
    default: return EditCommand(nID);
    }
}

// Succeeds only when PrintTo returns more than zero; the title is built with an empty name when no
// file is shown.
bool CTemplateView::Print(QPrinter& printer) {
    const std::string name = m_pItem ? m_pItem->m_strName : std::string();
    return m_edit->PrintTo(printer, PrintTitle(m_doc, name, QStringLiteral("Merged File")),
                           ToQColor(m_doc.m_colors[0])) > 0;
}

bool CTemplateView::OnUpdateCmdUI(int nID, CmdUI& ui) {
    const bool editable = m_pItem != nullptr && !m_edit->isReadOnly();
    if (ChoiceOf(nID)) {
        // Each "Use ..." command is enabled only while the caret is on a hunk of an editable file
        // whose versions can be chosen.
        ui.bEnabled = editable && CanChooseVersions(*m_pItem) && HunkAtCaret() >= 0;
        return true;
    }
    if (IsEncoding(nID)) {
        ui.bEnabled = m_pItem != nullptr && m_edit->Model().CodecFits(EncodingOf(nID));
        ui.bChecked = m_pItem != nullptr && m_edit->Model().Codec().kind() == EncodingOf(nID);
        return true;
    }
    switch (nID) {
    case ID_EDIT_CUT: ui.bEnabled = m_edit->textCursor().hasSelection() && !m_edit->isReadOnly(); return true;
    case ID_EDIT_PASTE: {
        const QMimeData* md = QApplication::clipboard()->mimeData();
        ui.bEnabled = !m_edit->isReadOnly() && md && md->hasText();
        return true;
    }
    case ID_EDIT_UNDO: ui.bEnabled = editable && m_edit->Model().CanUndo(); return true;
    case ID_EDIT_REDO: ui.bEnabled = editable && m_edit->Model().CanRedo(); return true;
    case ID_NEXT_CHANGE:
    case ID_PREV_CHANGE: ui.bEnabled = m_pItem != nullptr && Hunks().ChangeCount() > 0; return true;
    case ID_NEXT_CONFLICT:
    case ID_PREV_CONFLICT:
        // Conflict navigation stays enabled for a hidden conflict, so that GoToHunk can explain
        // it.
        ui.bEnabled = m_pItem != nullptr && (Hunks().ConflictCount() > 0 || HasHiddenConflict(*m_pItem));
        return true;
    case ID_CHUNKS_REMOVED:
        ui.bEnabled = m_pItem != nullptr;
        ui.bChecked = ShowsDeleted();
        return true;
    case ID_PRINT_MERGED: ui.bEnabled = m_pItem != nullptr; return true;
    default: return EditCommandState(nID, ui);
    }
}

void CTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    // Only relay 1 is followed; the partner's aligned position is used when it gives one, and -1
    // falls back to the relayed position.
    if (nRelay != 1)
        return;
    const int aligned = m_pPartner ? m_pPartner->MergedScrollForSource() : -1;
    ApplyScroll(aligned >= 0 ? aligned : nPosition);
}

void CTemplateView::SetReviewFont(const QFont& font) {
    setFont(font);
    // The colours live apart from the text, so a new font keeps them.
    m_edit->setFont(font);
    m_edit->document()->setDefaultFont(font);
    SetTabWidth(m_edit, TabWidthSetting());
}

void CTemplateView::ShowMenu(QContextMenuEvent* e) {
    QMenu menu(this);
    // Each item's enabled and checked state is read once while the menu is built; the upgrade item
    // asks the document, and it is sent through the router when there is one, like the tool bar's
    // upgrade button.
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
    add(QStringLiteral("&Redo"), ID_EDIT_REDO);
    menu.addSeparator();
    add(QStringLiteral("Cu&t"), ID_EDIT_CUT);
    add(QStringLiteral("&Copy"), ID_EDIT_COPY);
    add(QStringLiteral("&Paste"), ID_EDIT_PASTE);
    add(QStringLiteral("Select &All"), ID_EDIT_SELECT_ALL);
    menu.addSeparator();
    add(QStringLiteral("Use the &theme's version\tAlt+T"), ID_USE_THEME);
    add(QStringLiteral("Use &my version\tAlt+M"), ID_USE_MINE);
    add(QStringLiteral("Use &both, mine first\tAlt+B"), ID_USE_BOTH_MINE_FIRST);
    add(QStringLiteral("Use b&oth, theme first\tAlt+Shift+B"), ID_USE_BOTH_THEME_FIRST);
    // The menu runs modally at the mouse position; its actions die with it when ShowMenu returns.
    menu.exec(e->globalPos());
}

}  // namespace kor::upgrader::views
