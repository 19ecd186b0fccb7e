// The review views' common base.
#include "upgrader/ui/reviewviewbase.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <algorithm>

#include "upgrader/ui/mergededitctrl.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

// Sizes in pixels: the caption field's height and the side strip's width.
constexpr int kCaptionHeight = 22;
constexpr int kStripWidth = 14;

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView) {
    // The date and time use the user's locale in its short format.
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    return QStringLiteral("%1 - %2: %3 - %4").arg(now, FromStd(doc.m_strSiteName), FromStd(strFile), strView);
}

int TabWidthSetting() {
    // A stored value of 0 or 20 falls back to 4, as does a missing one.
    const uint32_t n = ReadSetting("TabWidth", 4);
    return n >= 1 && n <= 16 ? static_cast<int>(n) : 4;
}

void SetTabWidth(QTextEdit* edit, int nChars) {
    // The tab distance is the width of one space in the control's current font times nChars. It
    // goes stale after a font change unless this is called again, as SetReviewFont does.
    edit->setTabStopDistance(QFontMetricsF(edit->font()).horizontalAdvance(QChar(' ')) * nChars);
}


CReviewViewBase::CReviewViewBase(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pRouter(pRouter) {
    m_caption = new QLineEdit(this);
    m_caption->setReadOnly(true);
    m_caption->setFrame(true);
    // Joining the document here and leaving it in the destructor pairs the two calls. Registering
    // with the router is left to the subclasses, but the destructor unregisters from it.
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
    // For a height of 100, the text gets 77 pixels, 1 pixel stays free, and the caption fills
    // 78..100. A width of 300 with a strip gives 286 pixels of text and the strip at x 286.
    const int textHeight = std::max(0, h - kCaptionHeight - 1);
    QWidget* strip = SideStrip();
    const int stripWidth = strip ? kStripWidth : 0;
    if (CPrintRichEditCtrl* t = TextControl())
        t->setGeometry(0, 0, std::max(0, w - stripWidth), textHeight);
    if (strip)
        strip->setGeometry(w - stripWidth, 0, stripWidth, textHeight);
    m_caption->setGeometry(0, h - kCaptionHeight, w, kCaptionHeight);
}

int CReviewViewBase::FirstVisibleLine() const { return FirstVisibleLineOf(TextControl()); }

void CReviewViewBase::ConnectScroll(int nRelay) {
    // m_bApplyingRelay is set while ApplyScroll moves the bar. This keeps a position received from
    // another view from being relayed back to it.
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

void CReviewViewBase::Tell(const QString& text) {
    // The message clears after 4000 ms. Nothing is shown when the top window is not a QMainWindow.
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text, 4000);
}

bool CReviewViewBase::EditCommand(int nID) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    case ID_EDIT_COPY: t->copy(); return true;
    case ID_EDIT_SELECT_ALL: t->selectAll(); return true;
    // Any other ID falls through to the tab width commands. A false return means the ID is not
    // handled here.
    default: return TabCommand(nID);
    }
}

bool CReviewViewBase::EditCommandState(int nID, CmdUI& ui) {
    CPrintRichEditCtrl* t = TextControl();
    switch (nID) {
    case ID_EDIT_COPY: ui.bEnabled = t->textCursor().hasSelection(); return true;
    case ID_EDIT_SELECT_ALL: ui.bEnabled = true; return true;
    default: return TabCommandState(nID, ui);
    }
}

namespace {
// 0 marks an ID that is not a tab width command.
int TabWidthOf(int nID) { return nID == ID_TAB_WIDTH_2 ? 2 : nID == ID_TAB_WIDTH_4 ? 4 : nID == ID_TAB_WIDTH_8 ? 8 : 0; }
}  // namespace

bool CReviewViewBase::TabCommand(int nID) {
    const int n = TabWidthOf(nID);
    if (n == 0)
        return false;
    // The setting is stored, but only this view's control gets the new stops right away.
    WriteSetting("TabWidth", static_cast<uint32_t>(n));
    SetTabWidth(TextControl(), n);
    return true;
}

bool CReviewViewBase::TabCommandState(int nID, CmdUI& ui) {
    const int n = TabWidthOf(nID);
    if (n == 0)
        return false;
    ui.bEnabled = true;
    // Checked when the stored width equals this item's width. A stored 3 or 16 checks none of the
    // three items.
    ui.bChecked = TabWidthSetting() == n;
    return true;
}


}  // namespace kor::upgrader::views
