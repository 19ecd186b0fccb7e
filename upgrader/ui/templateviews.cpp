// The source view and the merged view.
#include "upgrader/ui/templateviews.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <type_traits>

#include "upgrader/document/reviewcounts.h"
#include "upgrader/ui/overviewstrip.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

// Height in pixels of the caption line at the bottom of each review view; LayoutChildren gives the
// text control the rest of the height less one pixel, so a view 400 pixels high gets a text area
// 377 pixels high.
constexpr int kCaptionHeight = 22;
// Width in pixels of the overview strip at the right edge, reserved only when the view returns a
// side strip.
constexpr int kStripWidth = 14;
constexpr int kContextLines = 3;  // lines shown above a change the view goes to

// Maps a chunk state to its slot in the document's colour table: standard text and the value 8
// share slot 0, and any state not listed gives -1, which FormatOfState replaces with the palette's
// text colour.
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

// The mark that tells a state apart without its colour.
void AddStateCue(QTextCharFormat& f, const CKorSiteUpgraderDoc& doc, int nState) {
    // Deleted text gets no cue here because FormatOfState already strikes it out; standard and
    // unknown states stay plain apart from their colour.
    switch (nState) {
    case kStateUserModified: f.setFontWeight(QFont::Bold); break;
    case kStateNewTheme: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case kStateNewUser: f.setFontItalic(true); break;
    case kStateConflict:
        f.setBackground(QColor(255, 236, 200));
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        f.setUnderlineColor(ConflictColour(doc));
        break;
    default: break;
    }
}

// The explicit length keeps any embedded null bytes in the text, and the bytes are read as UTF-8.
QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The top of the block in the document layout, in pixels; the views use it both as a vertical
// scroll bar value and to measure how far a view is scrolled into its top line.
int BlockTop(const QTextEdit* edit, const QTextBlock& b) {
    return static_cast<int>(edit->document()->documentLayout()->blockBoundingRect(b).top());
}

}  // namespace

QColor ToQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

QColor ConflictColour(const CKorSiteUpgraderDoc& doc) {
    // The table gains a Conflict colour; until then, a purple that reads on white.
    constexpr size_t n = std::tuple_size_v<std::decay_t<decltype(doc.m_colors)>>;
    // The size comes from the array type of m_colors at compile time, so with five or fewer
    // entries the branch that reads index 5 is discarded and the fixed purple is returned.
    if constexpr (n > 5)
        return ToQColor(doc.m_colors[5]);
    return QColor(128, 0, 128);
}

// Names shown as overview strip tips and as the caret's state in the status bar; standard and
// unknown states give an empty string, so common text shows no name.
QString StateName(int nState) {
    switch (nState) {
    case kStateUserModified: return QStringLiteral("User Modified");
    case kStateNewTheme: return QStringLiteral("New Theme");
    case kStateDeleted: return QStringLiteral("Deleted");
    case kStateNewUser: return QStringLiteral("New User");
    case kStateConflict: return QStringLiteral("Conflict");
    default: return QString();
    }
}

// Used both by the highlighter for text and by RefreshOverview, which takes only the foreground
// colour for the strip marks; strike-out is set only for deleted text.
QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback) {
    QTextCharFormat f;
    const int idx = ColourIndexOf(nState);
    // The table is indexed only when ColourIndexOf gave a slot; -1 selects the fallback colour the
    // caller passes in, usually the palette's text colour.
    f.setForeground(idx < 0 ? fallback : ToQColor(doc.m_colors[static_cast<size_t>(idx)]));
    f.setFontStrikeOut(nState == kStateDeleted);
    if (nState == kStateConflict && idx < 0)
        f.setForeground(ConflictColour(doc));
    // The cue comes after the colour, so a conflict's background and wavy underline are laid over
    // the foreground chosen above.
    AddStateCue(f, doc, nState);
    return f;
}

// The page title reads as the local short date and time, the site name, the file and the view
// name, as in "<time> - site: index.html - Merged File".
QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView) {
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    return QStringLiteral("%1 - %2: %3 - %4").arg(now, FromStd(doc.m_strSiteName), FromStd(strFile), strView);
}

// A stored value outside 1 to 16 gives 4, so a saved 0 or 32 reads back as a width of 4.
int TabWidthSetting() {
    const uint32_t n = ReadSetting("TabWidth", 4);
    return n >= 1 && n <= 16 ? static_cast<int>(n) : 4;
}

// The distance depends on the width of a space in the control's font at this moment, which is why
// each SetReviewFont sets the tab width again after changing the font.
void SetTabWidth(QTextEdit* edit, int nChars) {
    edit->setTabStopDistance(QFontMetricsF(edit->font()).horizontalAdvance(QChar(' ')) * nChars);
}

// ------------------------------------------------------------------ highlighter

CChunkHighlighter::CChunkHighlighter(QTextDocument* doc, const CChunkSpans& spans, const CKorSiteUpgraderDoc* pDoc)
    : QSyntaxHighlighter(doc), m_spans(spans), m_pDoc(pDoc) {}

void CChunkHighlighter::highlightBlock(const QString& text) {
    // Disabled, or with no document to read colours from, the block is left with no formats at
    // all.
    if (!m_bEnabled || !m_pDoc)
        return;
    // Read on each block, so a palette change shows at the next rehighlight.
    const QColor fallback = QApplication::palette().color(QPalette::Text);
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + static_cast<int>(text.size());
    int pos = blockStart;
    while (pos < blockEnd) {
        const int i = m_spans.ChunkAt(pos);
        // A position that lies in no chunk, or a chunk that does not reach past pos, ends the
        // walk; without these checks the loop could repeat forever on the same position.
        if (i < 0)
            break;
        const int end = std::min(m_spans.SpanStart(i) + m_spans.ShownLength(i), blockEnd);
        if (end <= pos)
            break;
        QTextCharFormat f = FormatOfState(*m_pDoc, m_spans.StateOf(i), fallback);
        // The user's side of a conflict is marked as the user's text is elsewhere.
        if (m_spans.IsUsersConflictText(i))
            f.setFontWeight(QFont::Bold);
        // setFormat takes offsets from the block's start, hence the subtraction of blockStart.
        setFormat(pos - blockStart, end - pos, f);
        pos = end;
    }
}

// The upper bound is at least first + 1, so an empty range such as 50..50 still rehighlights the
// block that holds position 50.
void CChunkHighlighter::Recolour(int first, int last) {
    QTextDocument* doc = document();
    for (QTextBlock b = doc->findBlock(first); b.isValid() && b.position() < std::max(last, first + 1); b = b.next())
        rehighlightBlock(b);
}

// ------------------------------------------------------------------ merged control

CMergedEditCtrl::CMergedEditCtrl(CKorSiteUpgraderDoc* pDoc, QWidget* parent)
    : CPrintRichEditCtrl(parent), m_pDoc(pDoc) {
    setObjectName(QStringLiteral("101"));
    // The model keeps the undo history: it brings the chunk states back with the text.
    document()->setUndoRedoEnabled(false);
    // Every change the program did not make is an edit: typing, Delete, Backspace,
    // Enter, Tab, pasting and dropping alike. Connected before the highlighter
    // exists, so that the model has taken the change when the highlighter colours
    // the changed lines in the same notification (one layout pass, not two).
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int pos, int removed, int added) { OnContentsChange(pos, removed, added); });
    m_highlighter = new CChunkHighlighter(document(), m_model, pDoc);
}

// The first visible line is read before the text is replaced and restored after it, so a refill
// keeps the view where it was.
void CMergedEditCtrl::Fill(CTemplateUpgrade* pItem, bool bShowDeleted) {
    const int first = FirstVisibleLine();
    // The same file shown again keeps its caret as well as its first line.
    const int caret = pItem != nullptr && pItem == m_model.Item() ? textCursor().position() : 0;
    // While m_bFilling is set, OnContentsChange ignores the document change that setPlainText
    // raises; without it the refill would be fed back into the model as a user edit.
    m_bFilling = true;
    // Again each time: a new comparison replaces the item's files.
    m_model.SetItem(pItem);
    // One document change for the whole text; the highlighter then colours each
    // line once.
    setPlainText(m_model.Fill(bShowDeleted));
    m_bFilling = false;
    // A refill drops the comparison failure that StatusLine appends to the caption.
    m_strFailure.clear();
    QTextCursor c(document());
    // characterCount includes the trailing paragraph separator, so count minus one is the last
    // caret position: a caret at 500 in text now 300 characters long moves to 300, and an empty
    // document puts it at 0.
    c.setPosition(std::clamp(caret, 0, static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(c);
    ScrollToLine(first);
}

// Recolours every block, as needed after the colour table changes.
void CMergedEditCtrl::RefreshColours() { m_highlighter->rehighlight(); }

void CMergedEditCtrl::OnContentsChange(int pos, int removed, int added) {
    // Changes the program makes itself (filling, applying model changes), changes made while
    // printing, and changes with no file loaded never reach the model.
    if (m_bFilling || IsPrinting() || !m_model.Item())
        return;
    // The change as the document reports it, when it accounts for the new length;
    // otherwise (the document reports more than it changed at its very end, for
    // example) the whole text.
    const int shown = static_cast<int>(m_model.Text().size());
    // The document's length without its trailing paragraph separator, comparable with the model's
    // text length.
    const int now = document()->characterCount() - 1;
    CMergedText::EditResult r;
    // The reported range is trusted only when it lies inside the model's text and the lengths
    // balance: with 100 characters shown and a report of 2 removed and 5 added at position 10, the
    // document must now hold 103.
    if (pos >= 0 && removed >= 0 && added >= 0 && pos + removed <= shown && shown - removed + added == now) {
        QTextCursor c(document());
        c.setPosition(pos);
        // The inserted text is read back from the document, since contentsChange gives only its
        // position and length.
        c.setPosition(pos + added, QTextCursor::KeepAnchor);
        r = m_model.ApplyChange(pos, removed, c.selectedText());
    } else {
        // The model receives the whole text and works out the change itself.
        r = m_model.ApplyEdit(document()->toRawText());
    }
    // An edit that left the model unchanged needs no recolouring and no chunksChanged signal.
    if (!r.changed)
        return;
    // The comparison's failure message is kept for the status line, and a later successful
    // comparison clears it.
    if (!r.compare)
        m_strFailure = QStringLiteral("Comparison failed: ") + FromStd(r.compare.error().message);
    else
        m_strFailure.clear();
    // The lines of the change itself the highlighter colours next, as it follows
    // the same notification (or a whole colouring is still to come); only chunks
    // elsewhere are coloured here, each a layout pass of its own.
    const QTextBlock from = document()->findBlock(pos);
    const QTextBlock to = document()->findBlock(pos + added + (removed > 0 ? 1 : 0));
    // The covered range runs from the start of the block holding pos to the end of the block
    // holding pos + added, one character further when text was removed; the highlighter colours
    // these lines itself in the same notification.
    const int coveredFrom = from.isValid() ? from.position() : 0;
    const int coveredTo = to.isValid() ? to.position() + to.length() : document()->characterCount();
    // Only ranges that reach outside the covered lines are recoloured here: with 200..260 covered,
    // a range 180..210 is recoloured and a range 210..240 is not.
    for (const PosRange& range : r.recolour)
        if (range.first < coveredFrom || std::max(range.last, range.first + 1) > coveredTo)
            m_highlighter->Recolour(range.first, range.last);
    // CTemplateView connects this signal to RefreshOverview, so the strip follows each edit.
    emit chunksChanged();
}

// Writes a change the model made (undo, redo or a chosen version) into the document; m_bFilling
// stops OnContentsChange from sending it back to the model, so the inserted range is recoloured
// here instead and the caret is put at the start of the change.
void CMergedEditCtrl::ApplyModelChange(const TextChange& change) {
    m_bFilling = true;
    QTextCursor cur(document());
    cur.setPosition(change.pos);
    cur.setPosition(change.pos + change.removed, QTextCursor::KeepAnchor);
    cur.insertText(change.text);
    m_bFilling = false;
    m_strFailure.clear();
    m_highlighter->Recolour(change.pos, change.pos + static_cast<int>(change.text.size()));
    QTextCursor caret(document());
    caret.setPosition(change.pos);
    setTextCursor(caret);
    emit chunksChanged();
}

bool CMergedEditCtrl::Undo() { return Step(true); }
bool CMergedEditCtrl::Redo() { return Step(false); }

// A read-only control takes no steps; the result tells whether the model had a step to give.
bool CMergedEditCtrl::Step(bool bUndo) {
    if (isReadOnly())
        return false;
    // The history lives in the model because the document's own undo is switched off in the
    // constructor, so this is the only path for undo and redo.
    const std::optional<TextChange> c = bUndo ? m_model.Undo() : m_model.Redo();
    if (c)
        ApplyModelChange(*c);
    return c.has_value();
}

// The undo and redo keys go to the model's history; every other key goes to the base control and
// reaches the model through contentsChange.
void CMergedEditCtrl::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Undo)) {
        Undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        Redo();
        return;
    }
    CPrintRichEditCtrl::keyPressEvent(e);
}

// Returns the model's chunk at or after the caret; GoToHunk reads a negative result as a position
// past the last chunk.
int CMergedEditCtrl::CaretChunk() const { return m_model.ChunkAtOrAfter(textCursor().position()); }

// Nothing happens with no file loaded or a negative index, so callers may pass a failed lookup
// straight in.
void CMergedEditCtrl::ShowChunk(int nIndex) {
    if (!m_model.Item() || nIndex < 0)
        return;
    QTextCursor caret(document());
    // The chunk's start is clamped to the last caret position, in case a span starts at the very
    // end of the text.
    caret.setPosition(std::min(m_model.SpanStart(nIndex), static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(caret);
    ScrollToLine(std::max(0, caret.blockNumber() - kContextLines));
}

// The point is in viewport coordinates; with a font 16 pixels high the line under y = 8 is taken
// as the first visible line.
int FirstVisibleLineOf(const QTextEdit* edit) {
    // Half a line below the top: the first line that shows, whatever the margins.
    return edit->cursorForPosition(QPoint(0, edit->fontMetrics().height() / 2)).blockNumber();
}

// Negative lines scroll to the top, and a line past the end leaves the scroll position unchanged;
// the block's pixel top is used directly as the scroll bar value.
void ScrollToLineOf(QTextEdit* edit, int nLine) {
    const QTextBlock b = edit->document()->findBlockByNumber(std::max(0, nLine));
    if (!b.isValid())
        return;
    edit->verticalScrollBar()->setValue(BlockTop(edit, b));
}

int CMergedEditCtrl::FirstVisibleLine() const { return FirstVisibleLineOf(this); }

void CMergedEditCtrl::ScrollToLine(int nLine) { ScrollToLineOf(this, nLine); }

// The owning view installs m_onContextMenu to replace the default editing menu with its own.
void CMergedEditCtrl::contextMenuEvent(QContextMenuEvent* e) {
    if (m_onContextMenu)
        m_onContextMenu(e);
    else
        CPrintRichEditCtrl::contextMenuEvent(e);
}

// ------------------------------------------------------------------ view base

CReviewViewBase::CReviewViewBase(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pRouter(pRouter) {
    // A read-only caption line below the text, showing the version name in the source view and the
    // status line in the merged view.
    m_caption = new QLineEdit(this);
    m_caption->setReadOnly(true);
    m_caption->setFrame(true);
    // Paired with RemoveView in the destructor.
    m_doc.AddView(this);
}

// Undoes the registrations with the document and, when there is one, the command router.
CReviewViewBase::~CReviewViewBase() {
    m_doc.RemoveView(this);
    if (m_pRouter)
        m_pRouter->Unregister(this);
}

void CReviewViewBase::resizeEvent(QResizeEvent*) { LayoutChildren(); }

// With a strip, a view 600 by 400 gets its text at 0,0 sized 586 by 377, its strip at 586,0 sized
// 14 by 377 and its caption at 0,378 sized 600 by 22.
void CReviewViewBase::LayoutChildren() {
    const int w = width(), h = height();
    const int textHeight = std::max(0, h - kCaptionHeight - 1);
    QWidget* strip = SideStrip();
    const int stripWidth = strip ? kStripWidth : 0;
    // A view with no text control lays out only the strip and the caption.
    if (CPrintRichEditCtrl* t = TextControl())
        t->setGeometry(0, 0, std::max(0, w - stripWidth), textHeight);
    if (strip)
        strip->setGeometry(w - stripWidth, 0, stripWidth, textHeight);
    m_caption->setGeometry(0, h - kCaptionHeight, w, kCaptionHeight);
}

int CReviewViewBase::FirstVisibleLine() const { return FirstVisibleLineOf(TextControl()); }

// Each scroll of this view's text goes to the router under the given relay number (1 for the
// source view, 2 for the merged view); while m_bApplyingRelay is set nothing is sent, so a
// position taken from the other view is not sent straight back.
void CReviewViewBase::ConnectScroll(int nRelay) {
    connect(TextControl()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, nRelay](int v) {
        if (!m_bApplyingRelay && m_pRouter)
            m_pRouter->ScrollRelay(nRelay, v);
    });
}

// The flag is held only while the scroll bar is set, which is when valueChanged fires for this
// position.
void CReviewViewBase::ApplyScroll(int nPosition) {
    m_bApplyingRelay = true;
    TextControl()->verticalScrollBar()->setValue(nPosition);
    m_bApplyingRelay = false;
}

// The message stays in the main window's status bar for four seconds; a view not inside a
// QMainWindow shows nothing.
void CReviewViewBase::Tell(const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text, 4000);
}

// Copy and select all are handled here, tab widths next; false means the command was not handled.
bool CReviewViewBase::EditCommand(int nID) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    case ID_EDIT_COPY: t->copy(); return true;
    case ID_EDIT_SELECT_ALL: t->selectAll(); return true;
    default: return TabCommand(nID);
    }
}

bool CReviewViewBase::EditCommandState(int nID, CmdUI& ui) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    // Copy is enabled only while some text is selected.
    case ID_EDIT_COPY: ui.bEnabled = t->textCursor().hasSelection(); return true;
    case ID_EDIT_SELECT_ALL: ui.bEnabled = true; return true;
    default: return TabCommandState(nID, ui);
    }
}

namespace {
// A result of 0 means the ID is not a tab width command.
int TabWidthOf(int nID) { return nID == ID_TAB_WIDTH_2 ? 2 : nID == ID_TAB_WIDTH_4 ? 4 : nID == ID_TAB_WIDTH_8 ? 8 : 0; }
}  // namespace

// Saves the width and applies it to this view's text; the other view reads the saved width the
// next time its SetReviewFont runs.
bool CReviewViewBase::TabCommand(int nID) {
    const int n = TabWidthOf(nID);
    if (n == 0)
        return false;
    WriteSetting("TabWidth", static_cast<uint32_t>(n));
    SetTabWidth(TextControl(), n);
    return true;
}

bool CReviewViewBase::TabCommandState(int nID, CmdUI& ui) {
    const int n = TabWidthOf(nID);
    if (n == 0)
        return false;
    ui.bEnabled = true;
    // The check mark follows the saved setting, so the width chosen last is marked in either view.
    ui.bChecked = TabWidthSetting() == n;
    return true;
}

// ------------------------------------------------------------------ source view

CSimpleTemplateView::CSimpleTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : CReviewViewBase(doc, pRouter, parent) {
    // The source text can be selected and copied but not edited, and its background takes the
    // button colour.
    m_edit = new CSimpleEditCtrl(this);
    m_edit->setObjectName(QStringLiteral("1000"));
    m_edit->setReadOnly(true);
    m_edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button));
    m_edit->setPalette(pal);
    // Colours the text by the spans of m_source, which OnUpdate fills.
    m_highlighter = new CChunkHighlighter(m_edit->document(), m_source, &doc);
    m_caption->setObjectName(QStringLiteral("1001"));
    // The saved mode is clamped to 3, so it always indexes the four file slots in OnUpdate and the
    // names in VersionName.
    m_nMode = static_cast<int>(std::min<uint32_t>(ReadSetting("SimpleViewShows", 0), 3));
    // The source view relays under 1; the merged view uses 2, and each view's OnScrollRelay
    // follows only the other's number.
    ConnectScroll(1);
    if (m_pRouter)
        m_pRouter->Register(this);
    LayoutChildren();
}

// The mode is saved when the view is destroyed, so the next session opens on the same version.
CSimpleTemplateView::~CSimpleTemplateView() { WriteSetting("SimpleViewShows", static_cast<uint32_t>(m_nMode)); }

const char* CSimpleTemplateView::VersionName(int nMode) {
    static const char* kNames[4] = {"Original Theme", "Original Site", "New Theme", "Upgraded Site File"};
    // Modes 0 to 3 follow the order of the file slots in OnUpdate; any other mode gives an empty
    // name.
    return nMode >= 0 && nMode < 4 ? kNames[nMode] : "";
}

// A colour change only rehighlights; hints about upgraded items and a null item leave the view
// unchanged.
void CSimpleTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    if (nHint == kHintColorsChanged) {
        m_highlighter->rehighlight();
        return;
    }
    if (nHint == kHintItemUpgraded || pItem == nullptr)
        return;
    // The slots follow the mode numbers: 0 original theme, 1 original site, 2 new theme, 3
    // upgraded file.
    const std::unique_ptr<CTemplateFile>* files[4] = {&pItem->m_pOldFile, &pItem->m_pUserFile, &pItem->m_pNewFile,
                                                      &pItem->m_pUpgradedFile};
    const CTemplateFile* f = files[m_nMode]->get();
    std::string bytes;
    // A version that has no file gives empty text.
    if (f)
        f->GetText(bytes, kTextHidden | kTextDropDeleted | kTextCrLf | kTextFileBytes);
    // The encoding chosen for the merged file, when these bytes read with it too.
    TextCodec codec = TextCodec::For(bytes);
    // The merged model is used only when it shows this same item and its encoding reads these
    // bytes; otherwise the encoding is chosen from the bytes alone.
    const CMergedText* merged = m_pPartner ? &m_pPartner->MergedControl()->Model() : nullptr;
    if (merged && merged->Item() == pItem && TextCodec::Fits(merged->Codec().kind(), bytes))
        codec = merged->Codec();
    // The line to keep is asked for before the text is replaced.
    const int first = m_pRouter ? m_pRouter->FirstLineQuery() : 0;
    // Held across the refill and the scroll that follows, so neither scroll change is relayed to
    // the merged view.
    m_bApplyingRelay = true;
    m_edit->setPlainText(m_source.Fill(f, m_nMode, codec));
    // The same file name keeps the scroll position; a different file starts at the top.
    if (pItem->m_strName == m_strLastName) {
        ScrollToLineOf(m_edit, first);
    } else {
        m_edit->verticalScrollBar()->setValue(0);
    }
    m_bApplyingRelay = false;
    m_caption->setText(QStringLiteral(" ") + QString::fromLatin1(VersionName(m_nMode)));
    m_strLastName = pItem->m_strName;
    m_pShown = pItem;
    // -1 is never a model generation, so the next EnsureAlignment rebuilds the chunk map.
    m_nAlignGeneration = -1;
    // Another version of the file the merged view shows: beside its chunks.
    if (merged && merged->Item() == pItem)
        AlignToMerged();
}

// Reports whether the chunk map between the merged view and this view can be used; it is cached by
// model generation, mode and file, and rebuilt only when one of them changes.
bool CSimpleTemplateView::EnsureAlignment() {
    if (!m_pPartner)
        return false;
    const CMergedText& m = m_pPartner->MergedControl()->Model();
    if (!m.Item() || m.Item() != m_pShown || !m_source.File())
        return false;
    if (m_nAlignGeneration == m.Generation() && m_nAlignMode == m_nMode && m_pAlignFile == m_source.File())
        return true;
    m_nAlignGeneration = m.Generation();
    m_nAlignMode = m_nMode;
    m_pAlignFile = m_source.File();
    // The upgraded file in mode 3 is mapped chunk for chunk, and its text is refilled with the
    // merged view's encoding so the spans match.
    if (m_nMode == 3 && m_source.File() == m.Item()->m_pUpgradedFile.get()) {
        // The upgraded file is the merged view's own list: shown afresh, chunk for chunk.
        m_bApplyingRelay = true;
        m_edit->setPlainText(m_source.Fill(m_source.File(), m_nMode, m.Codec()));
        m_bApplyingRelay = false;
        return true;
    }
    // Every other version is aligned with the upgraded file's chunks; the cache keys are already
    // set, so a failed build is not tried again until the generation, mode or file changes.
    return m_align.Build(m.Item()->m_pUpgradedFile->m_chunks, m_source.File()->m_chunks,
                         CTemplateUpgrade::DiffToolPathInUse())
        .ok();
}

// toSource maps a merged chunk to a source chunk through ToRight, the other way through ToLeft; a
// negative index stays -1.
int CSimpleTemplateView::MapChunk(int nIndex, bool toSource) {
    if (nIndex < 0)
        return -1;
    if (m_nMode == 3 && m_pPartner && m_source.File() == m_pPartner->MergedControl()->Model().Item()->m_pUpgradedFile.get())
        return nIndex;
    return toSource ? m_align.ToRight(nIndex) : m_align.ToLeft(nIndex);
}

// Finds the merged view's top line and how far it is scrolled into it, maps the chunk at or after
// that line, and scrolls the source so that chunk's line has the same offset: a merged scroll of
// 530 with its top line at 520 gives 10, and a source chunk whose line starts at 300 puts the
// source at 310.
void CSimpleTemplateView::AlignToMerged() {
    if (!EnsureAlignment())
        return;
    CMergedEditCtrl* merged = m_pPartner->MergedControl();
    const QTextBlock top = merged->document()->findBlockByNumber(merged->FirstVisibleLine());
    const int offset = merged->verticalScrollBar()->value() - BlockTop(merged, top);
    const int j = MapChunk(merged->Model().ChunkAtOrAfter(top.position()), true);
    if (j < 0)
        return;
    ApplyScroll(BlockTop(m_edit, m_edit->document()->findBlock(m_source.SpanStart(j))) + offset);
}

// The reverse mapping, giving a scroll value for the merged view, or -1 when no alignment exists,
// so the caller falls back to the relayed pixel position.
int CSimpleTemplateView::MergedScrollForSource() {
    if (!EnsureAlignment())
        return -1;
    const QTextBlock top = m_edit->document()->findBlockByNumber(FirstVisibleLineOf(m_edit));
    const int offset = m_edit->verticalScrollBar()->value() - BlockTop(m_edit, top);
    CMergedEditCtrl* merged = m_pPartner->MergedControl();
    const int i = MapChunk(m_source.ChunkAtOrAfter(top.position()), false);
    if (i < 0)
        return -1;
    return BlockTop(merged, merged->document()->findBlock(merged->Model().SpanStart(i))) + offset;
}

bool CSimpleTemplateView::OnCmdMsg(int nID) {
    if (nID >= ID_ORIGINAL_THEME && nID <= ID_UPGRADED_SITE) {
        // The four version commands are taken as consecutive IDs in slot order, so the offset from
        // ID_ORIGINAL_THEME is the mode.
        m_nMode = nID - ID_ORIGINAL_THEME;
        if (m_doc.m_pCurrent)
            OnUpdate(kHintCurrentItem, m_doc.m_pCurrent);
        return true;
    }
    if (nID == ID_PRINT_VIEWED) {
        // Printing uses the version name as the view name and the first colour of the table.
        if (m_doc.m_pCurrent)
            m_edit->PrintOnCurrentPrinter(
                PrintTitle(m_doc, m_doc.m_pCurrent->m_strName, QString::fromLatin1(VersionName(m_nMode))),
                ToQColor(m_doc.m_colors[0]));
        return true;
    }
    // Everything else goes to the shared copy, select all and tab width commands.
    return EditCommand(nID);
}

// True when PrintTo returns a positive value.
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
    // Editing commands are disabled here because the source text is read-only.
    if (nID == ID_EDIT_CUT || nID == ID_EDIT_PASTE || nID == ID_EDIT_UNDO || nID == ID_EDIT_REDO) {
        ui.bEnabled = false;
        return true;
    }
    return EditCommandState(nID, ui);
}

// Follows only the merged view's relay: by chunk alignment when it can be built, otherwise by the
// same pixel position.
void CSimpleTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    if (nRelay != 2)
        return;
    if (EnsureAlignment())
        AlignToMerged();
    else
        ApplyScroll(nPosition);
}

void CSimpleTemplateView::SetReviewFont(const QFont& font) {
    m_edit->setFont(font);
    // Set after the font, because the tab distance is measured from the new font's space width.
    SetTabWidth(m_edit, TabWidthSetting());
}

// Each entry's enabled and checked state is read from OnUpdateCmdUI when the menu opens; only the
// four version entries are checkable, and every entry runs through OnCmdMsg.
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
    // The merged control's menu is replaced by ShowMenu, which holds the version choices.
    m_edit->m_onContextMenu = [this](QContextMenuEvent* e) { ShowMenu(e); };
    m_strip = new COverviewStrip(this);
    // A click on the strip puts the caret at the start of that line, scrolls to leave context
    // lines above it and gives the focus back to the text.
    connect(m_strip, &COverviewStrip::lineClicked, this, [this](int line) {
        QTextCursor c(m_edit->document()->findBlockByNumber(line));
        m_edit->setTextCursor(c);
        m_edit->ScrollToLine(std::max(0, line - kContextLines));
        m_edit->setFocus();
    });
    m_caption->setObjectName(QStringLiteral("102"));
    // Edits and model changes update the strip at once, without waiting for the timer.
    connect(m_edit, &CMergedEditCtrl::chunksChanged, this, &CTemplateView::RefreshOverview);
    ConnectScroll(2);
    m_timer = new QTimer(this);
    // Every 200 ms the caption and the strip's visible range are refreshed, catching caret moves
    // and scrolling, which raise no chunksChanged; the marks themselves are rebuilt only when the
    // generation changed.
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

// The timer is stopped before the members and child widgets are destroyed.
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

// Rebuilt only when the model's generation moves; the mutable members let const callers such as
// FileCountsText refresh the cache. With no item the set is empty.
const CChunkHunks& CTemplateView::Hunks() const {
    const CMergedText& m = m_edit->Model();
    if (m_nHunksGeneration != m.Generation()) {
        m_nHunksGeneration = m.Generation();
        m_hunks = m.Item() ? CChunkHunks(m.Item()->m_pUpgradedFile->m_chunks) : CChunkHunks();
    }
    return m_hunks;
}

// The visible range is updated on every call, while the marks are rebuilt only for a new
// generation; a viewport 400 pixels high with a line spacing of 16 shows 25 lines.
void CTemplateView::RefreshOverview() {
    const int lineHeight = std::max(1, m_edit->fontMetrics().lineSpacing());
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
            // A mark spans from the line of its first chunk's start to the line of its last
            // chunk's final character; subtracting one keeps a chunk that ends in a line break off
            // the next line, and max(0, …) covers an empty chunk.
            mark.firstLine = d->findBlock(m.SpanStart(h.first)).blockNumber();
            mark.lastLine = d->findBlock(m.SpanStart(h.last) + std::max(0, m.ShownLength(h.last) - 1)).blockNumber();
            // The mark takes the same colour as the text of its state.
            mark.colour = FormatOfState(m_doc, h.state, fallback).foreground().color();
            mark.bConflict = h.IsConflict();
            mark.tip = StateName(h.state);
            marks.push_back(mark);
        }
    }
    m_strip->SetMarks(std::move(marks), d->blockCount());
}

// Hints about upgraded items and a null item load nothing; a list hint after which the document no
// longer owns the shown item clears the view.
void CTemplateView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    if (nHint == kHintItemUpgraded || pItem == nullptr) {
        if (nHint == kHintItemList && !m_doc.Owns(m_pItem)) {
            m_pItem = nullptr;
            m_edit->Fill(nullptr, ShowsDeleted());
        }
        return;
    }
    // Compared before m_pItem is overwritten.
    const bool another = pItem != m_pItem;
    m_pItem = pItem;
    m_edit->Fill(pItem, ShowsDeleted());
    // Items flagged as no-merge are shown read-only, which also disables undo, redo, cut, paste
    // and the version choices.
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
    // The source view is realigned after each refill, since the chunks may have changed.
    if (m_pPartner)
        m_pPartner->AlignToMerged();
}

// Names the state of the chunk under the caret, and when the model reports a conflict origin for
// it, adds which side that text came from.
QString CTemplateView::CaretStateName() const {
    if (!m_pItem)
        return QString();
    const CMergedText& m = m_edit->Model();
    const int chunk = m.ChunkAt(m_edit->textCursor().position());
    QString name = StateName(m.StateOf(chunk));
    if (const ConflictOrigin* o = m.ConflictOriginOf(chunk))
        name += o->fromUser ? QStringLiteral(": your version") : QStringLiteral(": the theme's version");
    return name;
}

QString CTemplateView::FileCountsText() const {
    if (!m_pItem)
        return QString();
    // When no conflict shows but the item has a hidden one, the counts report one conflict rather
    // than none.
    FileReview r{Hunks().ConflictCount(), Hunks().ChangeCount()};
    if (r.nConflicts == 0 && HasHiddenConflict(*m_pItem))
        r.nConflicts = 1;
    return QString::fromStdString(FileReviewText(r));
}

QString CTemplateView::EncodingText() const {
    if (!m_pItem)
        return QString();
    QString s = QString::fromLatin1(TextCodec::Name(m_edit->Model().Codec().kind()));
    // The line end name is added only when it is not empty.
    const std::string eol = LineEndName(*m_pItem->m_pUpgradedFile);
    if (!eol.empty())
        s += QStringLiteral(", ") + QString::fromStdString(eol);
    return s;
}

// -1 when the caret is in no chunk or in a chunk that belongs to no hunk.
int CTemplateView::HunkAtCaret() const {
    const int c = m_edit->Model().ChunkAt(m_edit->textCursor().position());
    return c < 0 ? -1 : Hunks().IndexOf(c);
}

bool CTemplateView::GoToHunk(bool bNext, bool bConflicts) {
    if (!m_pItem)
        return false;
    const int caret = m_edit->CaretChunk();
    // With the caret past the last chunk, the search starts from the chunk count, so a backward
    // search finds the last hunk.
    const int from = caret >= 0 ? caret : m_pItem->m_pUpgradedFile->Count();
    const int k = bNext ? Hunks().Next(from, bConflicts) : Hunks().Previous(from, bConflicts);
    // A search for conflicts that finds none, while the file has a hidden conflict, points the
    // user to the Original Site version instead.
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
    // of counts the hunks of the kind sought and nth the position of k among them: for change,
    // conflict, change, conflict with k = 3, a conflict search gives "Conflict 2 of 2".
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
    if (!m_pItem || m_edit->isReadOnly() || !CanChooseVersions(*m_pItem))
        return false;
    const int k = HunkAtCaret();
    if (k < 0) {
        Tell(QStringLiteral("Put the caret on a changed chunk first."));
        return false;
    }
    // Copied, so the chunk range stays fixed while the choice is worked out and the model is
    // replaced.
    const ChunkHunk h = Hunks().All()[static_cast<size_t>(k)];
    Result<ChunkList> chosen =
        ChooseVersion(*m_pItem, h.first, h.last, choice, CTemplateUpgrade::DiffToolPathInUse());
    if (!chosen) {
        Tell(QStringLiteral("%1: %2").arg(QString::fromLatin1(ChunkChoiceText(choice)),
                                          FromStd(chosen.error().message)));
        return false;
    }
    // Replace gives back the text change, which is written into the document as a single model
    // step with the caret at its start.
    m_edit->ApplyModelChange(m_edit->Model().Replace(h.first, h.last, std::move(*chosen)));
    RefreshOverview();
    if (m_pPartner)
        m_pPartner->AlignToMerged();
    return true;
}

namespace {

// Pairs the version choice commands with their choices; ChoiceOf searches the table and returns
// null for any other ID.
struct ChoiceCommand {
    int id;
    ChunkChoice choice;
};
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

// Any ID other than the UTF-8 and Latin-1 ones gives Windows-1252.
TextCodec::Kind EncodingOf(int nID) {
    return nID == ID_ENCODING_UTF8 ? TextCodec::Kind::Utf8
           : nID == ID_ENCODING_LATIN1 ? TextCodec::Kind::Latin1
                                       : TextCodec::Kind::Windows1252;
}

// The encoding IDs are taken as one consecutive range from UTF-8 to Latin-1.
bool IsEncoding(int nID) { return nID >= ID_ENCODING_UTF8 && nID <= ID_ENCODING_LATIN1; }

}  // namespace

bool CTemplateView::OnCmdMsg(int nID) {
    if (const ChoiceCommand* c = ChoiceOf(nID)) {
        Choose(c->choice);
        return true;
    }
    if (IsEncoding(nID)) {
        // When the model takes the new encoding, the merged text is decoded again and the source
        // view is reloaded so it can share that encoding.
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
            // The item is marked modified before the text changes; the change itself reaches the
            // model through contentsChange.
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
    case ID_EDIT_UNDO: m_edit->Undo(); return true;
    case ID_EDIT_REDO: m_edit->Redo(); return true;
    case ID_NEXT_CHANGE: GoToHunk(true, false); return true;
    case ID_PREV_CHANGE: GoToHunk(false, false); return true;
    case ID_NEXT_CONFLICT: GoToHunk(true, true); return true;
    case ID_PREV_CONFLICT: GoToHunk(false, true); return true;
    case ID_CHUNKS_REMOVED:
        if (m_pItem) {
            // Bit 0 of the show flags, read by ShowsDeleted, decides whether removed chunks appear
            // in the text.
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
    // editable needs both a loaded item and a writable control, so undo, redo and the choices stay
    // disabled for no-merge items.
    const bool editable = m_pItem != nullptr && !m_edit->isReadOnly();
    if (ChoiceOf(nID)) {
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

// Follows only the source view's relay, using the chunk-aligned position when the source view can
// give one.
void CTemplateView::OnScrollRelay(int nRelay, int nPosition) {
    if (nRelay != 1)
        return;
    const int aligned = m_pPartner ? m_pPartner->MergedScrollForSource() : -1;
    ApplyScroll(aligned >= 0 ? aligned : nPosition);
}

void CTemplateView::SetReviewFont(const QFont& font) {
    setFont(font);
    // The colours live apart from the text, so a new font keeps them.
    m_edit->setFont(font);
    // The document's default font is set as well, so text without formats takes the new font too.
    m_edit->document()->setDefaultFont(font);
    SetTabWidth(m_edit, TabWidthSetting());
}

// Upgrade Template is enabled from the document and sent through the router when there is one,
// otherwise straight to the document; every other entry runs through OnUpdateCmdUI and OnCmdMsg.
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
    // The only checkable entry; its check mark follows ShowsDeleted.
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
    menu.exec(e->globalPos());
}

}  // namespace kor::upgrader::views
