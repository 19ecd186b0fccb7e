// The site view.
#include "upgrader/ui/siteview.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "upgrader/document/reviewcounts.h"
#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

// Rows keep a pointer to their CTemplateUpgrade under this role in column 0; RefreshRow stores its
// change key under the next role, kItemRole + 1, so the two never collide.
constexpr int kItemRole = Qt::UserRole + 1;
// The key under which the list's column widths are restored in OnInitialUpdate.
constexpr const char* kListName = "SiteViewList";
// Shown instead of the log's last line when that line is kMsgConflicts but the item, still
// awaiting approval, no longer has conflicts.
constexpr const char* kMsgConflictsSettled = "Conflicts settled in the review: user approval required.";

// Converts by explicit size, so a std::string holding embedded NUL bytes is not cut short.
QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The item's current condition: its last log line, unless the review has settled
// the conflicts that line reports (the log itself keeps what the merge found).
QString Condition(const CTemplateUpgrade& item) {
    // An item with no log lines shows an empty condition.
    if (item.m_log.empty())
        return QString();
    // All three must hold: the last line is the conflict message, the item still awaits approval,
    // and HasConflicts now finds none; otherwise the log line is shown as it stands.
    if (item.m_log.back() == kMsgConflicts && item.m_nStatus == kStatusAwaitingApproval && !HasConflicts(item))
        return QString::fromLatin1(kMsgConflictsSettled);
    return FromStd(item.m_log.back());
}

// Columns 4 to 6: the line counts the site status prints.
constexpr int kColumnCount = 7;
// Columns 0 to 3 are Status, File, Description and Condition; the sort compares the columns from
// here on as integers.
constexpr int kFirstCountColumn = 4;

// The badges' legend, for the tool tip of the "Status" header.
QString Legend() {
    // One line per badge: the plain and conflict forms of status 0, then statuses 1 to 3, each led
    // by the mark StatusImage draws for it, so the tool tip matches the icons.
    QString out = QStringLiteral("Status of each file:");
    out += QStringLiteral("\n  ?   ") + CSiteView::StatusLegend(0);
    out += QStringLiteral("\n  !!  ") + CSiteView::StatusLegend(0, true);
    // Status 1 gets "C", 2 "OK" and 3 "!", padded so the legend texts line up.
    for (int s = 1; s <= 3; ++s)
        out += QStringLiteral("\n  %1 ").arg(s == 1 ? "C  " : s == 2 ? "OK " : "!  ") + CSiteView::StatusLegend(s);
    return out;
}

}  // namespace

// The three check boxes start from the caller's current print choices; OnSiteStatus reads them
// back through the public members only after the dialog is accepted.
CPrintOptionsDlg::CPrintOptionsDlg(bool bDesc, bool bStatus, bool bInfo, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("153"));
    setWindowTitle(QStringLiteral("Print Options"));
    auto* lay = new QVBoxLayout(this);
    m_desc = new QCheckBox(QStringLiteral("Include &Description"), this);
    m_status = new QCheckBox(QStringLiteral("Include &Status"), this);
    m_info = new QCheckBox(QStringLiteral("Print &Lines Information"), this);
    m_desc->setChecked(bDesc);
    m_status->setChecked(bStatus);
    m_info->setChecked(bInfo);
    lay->addWidget(m_desc);
    lay->addWidget(m_status);
    lay->addWidget(m_info);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
}

QIcon CSiteView::StatusImage(int nStatus, bool bConflict) {
    // 32 x 16 images, one per status: awaiting approval, copied, accepted, original
    // missing; and a file awaiting approval with conflicts. The marks tell them
    // apart without their colours.
    static const QColor kColors[4] = {QColor(190, 30, 30), QColor(30, 90, 200), QColor(20, 120, 40),
                                      QColor(160, 100, 0)};
    static const char* kMarks[4] = {"?", "C", "OK", "!"};
    // Out-of-range statuses get an empty icon rather than indexing past the four-entry tables.
    if (nStatus < 0 || nStatus > 3)
        return QIcon();
    // The conflict badge applies only while the file awaits approval; a settled file with
    // bConflict set still gets its ordinary badge.
    const bool conflict = bConflict && nStatus == kStatusAwaitingApproval;
    QPixmap pm(32, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(conflict ? QColor(128, 0, 128) : kColors[nStatus]);
    p.setPen(Qt::NoPen);
    if (conflict) {
        // A diamond-ended badge: the shape differs too.
        const QPointF pts[6] = {{1, 8}, {7, 1}, {25, 1}, {31, 8}, {25, 15}, {7, 15}};
        p.drawPolygon(pts, 6);
    } else {
        // The rounded badge leaves a small border inside the 32 x 16 pixmap, the icon size the
        // constructor gives the list.
        p.drawRoundedRect(QRectF(2, 1, 28, 14), 5, 5);
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 1, 28, 14), Qt::AlignCenter, conflict ? QStringLiteral("!!") : QString::fromLatin1(kMarks[nStatus]));
    return QIcon(pm);
}

QString CSiteView::StatusLegend(int nStatus, bool bConflict) {
    // Checked before the switch so the conflict text replaces the plain awaiting-approval one;
    // bConflict with any other status falls through to that status's own text.
    if (nStatus == kStatusAwaitingApproval && bConflict)
        return QStringLiteral("Conflict: your changes and the new theme's meet; decide before upgrading");
    switch (nStatus) {
    case kStatusAwaitingApproval: return QStringLiteral("Awaiting your approval: a merged file is proposed");
    case kStatusCopied: return QStringLiteral("Settled: one version was copied");
    case kStatusSameOrAccepted: return QStringLiteral("Settled: the same in every version, or accepted");
    case kStatusOriginalMissing: return QStringLiteral("Settled: the new file was copied (no original theme file)");
    default: return QString();
    }
}

CSiteView::CSiteView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pRouter(pRouter) {
    setObjectName(QStringLiteral("CSiteView"));
    m_list = new COwnerDrawListCtrl(this);
    m_list->setObjectName(QStringLiteral("100"));
    // Matches StatusImage's 32 x 16 pixmaps, so the badges are not scaled.
    m_list->setIconSize(QSize(32, 16));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 1, 1);
    lay->addWidget(m_list);
    // Selecting a row makes its item the document's current item, except while the view itself
    // rebuilds or re-sorts (m_bFilling), so its own selection changes do not echo back to the
    // document.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (m_bFilling || !now)
            return;
        CTemplateUpgrade* item = ItemOfRow(now);
        // Skipping an item that is already current avoids a SetCurrentItem call, and the update
        // round it starts.
        if (item && item != m_doc.m_pCurrent)
            m_doc.SetCurrentItem(item);
    });
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CSiteView::SortBy);
    m_doc.AddView(this);
}

CSiteView::~CSiteView() {
    m_doc.RemoveView(this);
    if (m_pRouter)
        m_pRouter->Unregister(this);
    // Settings are written only after OnInitialUpdate has read them, so a view destroyed before
    // initialisation does not overwrite the stored values with its defaults.
    if (!m_bInitialised)
        return;
    WriteSetting("SiteViewSortCol", static_cast<uint32_t>(m_nSortCol));
    WriteSetting("SiteViewSortColToggle", m_bSortDesc ? 1 : 0);
    WriteSetting("SiteViewPrintStatus", m_bPrintStatus ? 1 : 0);
    WriteSetting("SiteViewPrintInfo", m_bPrintInfo ? 1 : 0);
    WriteSetting("SiteViewPrintDesc", m_bPrintDesc ? 1 : 0);
    m_list->SetSortColumns(m_nSortCol, m_bSortDesc ? 1 : 0);
}

// Runs once after construction: it registers the command target, builds the header and reads the
// stored sort and print settings that the destructor writes back.
void CSiteView::OnInitialUpdate() {
    if (m_pRouter)
        m_pRouter->Register(this);
    // Repaints stay off while columns and rows are rebuilt, and come back on after FillList.
    m_list->setUpdatesEnabled(false);
    m_list->setHeaderLabels({QStringLiteral("Status"), QStringLiteral("File"), QStringLiteral("Description"),
                             QStringLiteral("Condition"), QStringLiteral("No. Lines"),
                             QStringLiteral("No. Deleted Lines"), QStringLiteral("No. New Lines")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_list->headerItem()->setToolTip(0, Legend());
    for (int c = kFirstCountColumn; c < kColumnCount; ++c)
        m_list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_list->RestoreColumnWidths(kListName, 1);
    // A stored column of 7 or more, like a negative one, falls back to the Status column.
    int32_t col = static_cast<int32_t>(ReadSetting("SiteViewSortCol", 0));
    m_nSortCol = (col < 0 || col >= kColumnCount) ? 0 : col;  // a negative column counts as 0
    m_bSortDesc = ReadSetting("SiteViewSortColToggle", 0) != 0;
    m_bPrintStatus = ReadSetting("SiteViewPrintStatus", 1) != 0;
    m_bPrintInfo = ReadSetting("SiteViewPrintInfo", 1) != 0;
    m_bPrintDesc = ReadSetting("SiteViewPrintDesc", 1) != 0;
    m_bInitialised = true;
    FillList();
    m_list->setUpdatesEnabled(true);
}

CTemplateUpgrade* CSiteView::ItemOfRow(const QTreeWidgetItem* row) const {
    if (!row)
        return nullptr;
    // The pointer is returned only while the document still owns that item, so a row left from
    // before the item list changed yields nullptr instead of a stale pointer.
    auto* item = reinterpret_cast<CTemplateUpgrade*>(row->data(0, kItemRole).value<quintptr>());
    return m_doc.Owns(item) ? item : nullptr;
}

// A linear scan, returning the first row whose item matches.
int CSiteView::RowOf(const CTemplateUpgrade* pItem) const {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (ItemOfRow(m_list->topLevelItem(i)) == pItem)
            return i;
    return -1;
}

void CSiteView::SetRowTexts(QTreeWidgetItem* row, const CTemplateUpgrade& item) {
    const bool conflict = HasConflicts(item);
    row->setIcon(0, StatusImage(item.m_nStatus, conflict));
    row->setToolTip(0, StatusLegend(item.m_nStatus, conflict));
    row->setText(1, FromStd(item.m_strName));
    row->setText(2, FromStd(item.m_strDescription));
    row->setText(3, Condition(item));
    row->setTextAlignment(0, Qt::AlignCenter);
    // When CountLines gives nothing, the three count columns stay blank rather than showing 0; the
    // sort reads blanks as 0 through toInt.
    const std::optional<LineCounts> n = CountLines(item);
    const int counts[3] = {n ? n->nLines : 0, n ? n->nDeleted : 0, n ? n->nNew : 0};
    for (int c = 0; c < 3; ++c) {
        row->setText(kFirstCountColumn + c, n ? QString::number(counts[c]) : QString());
        row->setTextAlignment(kFirstCountColumn + c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CSiteView::FillList() {
    // m_bFilling stays set while rows are cleared and re-added, so the currentItemChanged handler
    // does not change the document's current item meanwhile.
    m_bFilling = true;
    // The old row index is taken before the clear, as a fallback when the current item is no
    // longer listed.
    const int selected = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    // The current file stays current when it is still listed.
    CTemplateUpgrade* const current = m_doc.Owns(m_doc.m_pCurrent) ? m_doc.m_pCurrent : nullptr;
    m_list->clear();
    for (const auto& item : m_doc.m_items) {
        // Unless all files are shown, only items awaiting approval are listed.
        if (item->m_nStatus != kStatusAwaitingApproval && !m_bShowAll)
            continue;
        auto* row = new QTreeWidgetItem(m_list);
        // The item's address is stored as an integer; ItemOfRow turns it back and checks
        // ownership.
        row->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.get())));
        SetRowTexts(row, *item);
    }
    Sort();
    m_list->FitColumnsToContent();
    // Cleared before the final selection, so the setCurrentItem below does make the chosen row's
    // item current in the document.
    m_bFilling = false;
    const int n = m_list->topLevelItemCount();
    int row = RowOf(current);
    // Fallback order: the current item's row, else the old row index if still in range, else the
    // first row, else none; e.g. with the current item filtered out, an old index of 3 stays 3
    // when 5 rows remain, but becomes 0 when only 2 remain.
    if (row < 0)
        row = (selected >= 0 && selected < n) ? selected : (n > 0 ? 0 : -1);
    if (row >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(row));  // makes its item current
}

void CSiteView::Sort() {
    QList<QTreeWidgetItem*> rows;
    // Rows are detached, sorted as a list and re-added, instead of using the list's own sorting.
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    const int col = m_nSortCol;
    const bool desc = m_bSortDesc;
    // Rows that are equal in the sort column keep a stable order: by name, then as
    // the document holds them.
    std::unordered_map<const CTemplateUpgrade*, int> order;
    // Maps each item to its position in the document's list, for the last tie-break.
    for (const auto& item : m_doc.m_items)
        order.emplace(item.get(), static_cast<int>(order.size()));
    const auto docIndex = [&](const CTemplateUpgrade* p) {
        auto it = order.find(p);
        // An item not found ranks -1, ahead of every document item.
        return it == order.end() ? -1 : it->second;
    };
    std::sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const CTemplateUpgrade* ia = ItemOfRow(a);
        const CTemplateUpgrade* ib = ItemOfRow(b);
        int cmp;
        // The status column sorts by numeric status, the count columns by their text parsed as
        // integers, the others by text without regard to case.
        if (col == 0)
            cmp = (ia ? ia->m_nStatus : 0) - (ib ? ib->m_nStatus : 0);
        else if (col >= kFirstCountColumn)
            cmp = a->text(col).toInt() - b->text(col).toInt();
        else
            cmp = QString::compare(a->text(col), b->text(col), Qt::CaseInsensitive);
        // Only the primary comparison is reversed; the name and document-order tie-breaks stay
        // ascending in both directions.
        if (desc)
            cmp = -cmp;
        if (cmp == 0)
            cmp = QString::compare(a->text(1), b->text(1), Qt::CaseInsensitive);
        if (cmp == 0)
            cmp = docIndex(ia) - docIndex(ib);
        return cmp < 0;
    });
    m_list->addTopLevelItems(rows);
}

void CSiteView::SortBy(int nColumn) {
    // A second click on the same header toggles the direction; a new column starts ascending.
    if (nColumn == m_nSortCol) {
        m_bSortDesc = !m_bSortDesc;
    } else {
        m_nSortCol = nColumn;
        m_bSortDesc = false;
    }
    CTemplateUpgrade* current = ItemOfRow(m_list->currentItem());
    // Re-sorting moves rows, so the current item's row is looked up again and reselected with
    // m_bFilling set, leaving the document's current item unchanged.
    m_bFilling = true;
    Sort();
    if (int row = RowOf(current); row >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(row));
    m_bFilling = false;
}

void CSiteView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    // A change to the item list rebuilds every row; the other hints need an item.
    if (nHint == kHintItemList) {
        FillList();
        return;
    }
    if (!pItem)
        return;
    const int row = RowOf(pItem);
    // Follows the document's current item without sending it back, since m_bFilling blocks the
    // selection handler.
    if (nHint == kHintCurrentItem && row >= 0 && m_list->currentItem() != m_list->topLevelItem(row)) {
        m_bFilling = true;
        m_list->setCurrentItem(m_list->topLevelItem(row));
        m_bFilling = false;
    } else if (nHint == kHintItemUpgraded && row >= 0) {
        SetRowTexts(m_list->topLevelItem(row), *pItem);  // the row stays until the list is rebuilt
    }
}

bool CSiteView::OnCmdMsg(int nID) {
    if (nID == ID_ALL_FILES) {
        // Toggling the all-files command rebuilds the list with or without the settled items.
        m_bShowAll = !m_bShowAll;
        FillList();
        return true;
    }
    // Both the site-status command and File Print open the print options and print the status.
    if (nID == ID_SITE_STATUS || nID == ID_FILE_PRINT) {
        OnSiteStatus();
        return true;
    }
    return false;
}

bool CSiteView::OnUpdateCmdUI(int nID, CmdUI& ui) {
    if (nID == ID_ALL_FILES) {
        ui.bEnabled = true;
        // The command's check mark mirrors m_bShowAll.
        ui.bChecked = m_bShowAll;
        return true;
    }
    if (nID == ID_SITE_STATUS || nID == ID_FILE_PRINT) {
        ui.bEnabled = true;
        return true;
    }
    return false;
}

void CSiteView::OnSiteStatus() {
    CPrintOptionsDlg dlg(m_bPrintDesc, m_bPrintStatus, m_bPrintInfo, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The choices are kept only when the dialog is accepted; the destructor saves them.
    m_bPrintDesc = dlg.m_desc->isChecked();
    m_bPrintStatus = dlg.m_status->isChecked();
    m_bPrintInfo = dlg.m_info->isChecked();
    // With a current printer the status goes straight to it; otherwise the user picks a PDF file,
    // and cancelling that dialog prints nothing.
    if (const QPrinterInfo current = CurrentPrinter(); !current.isNull()) {
        QPrinter printer(QPrinter::HighResolution);
        PreparePrinter(printer, QString());
        PrintStatus(printer);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Print to File"), QString(),
                                                      QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer, path);
    PrintStatus(printer);
}

int CSiteView::PrintStatus(QPrinter& printer) {
    // Full-page mode puts the origin at the paper's corner, so the margins below are applied by
    // hand.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    // Margins of four fifths of an inch on each side: at 600 dpi, 480 device pixels.
    const int mx = printer.logicalDpiX() * 4 / 5, my = printer.logicalDpiY() * 4 / 5;
    const QRect page = paper.adjusted(mx, my, -mx, -my);
    QFont font(QStringLiteral("Arial"), 10);
    p.setFont(font);
    // The line height is the font's box plus a sixth, and "|abc" spans the ascenders and
    // descenders; e.g. a 60-pixel box gives 70-pixel lines.
    const int lineH = p.fontMetrics().boundingRect(QStringLiteral("|abc")).height() * 7 / 6;
    const int indent = p.fontMetrics().horizontalAdvance(QStringLiteral("MMMM"));
    // Long texts wrap inside the margins (at a space where there is one).
    constexpr int kWrap = Qt::TextWordWrap | Qt::TextWrapAnywhere;
    const auto height = [&](const QString& text, int left) {
        // Measures in a very tall rectangle of the width right of left, so only the wrapped height
        // matters.
        const QRect r = p.boundingRect(QRect(left, 0, page.right() - left, 1 << 20), kWrap, text);
        // Rounds the wrapped height up to whole lines, at least one: with lineH 70, a text 150
        // pixels high takes 210.
        return std::max(lineH, (r.height() + lineH - 1) / lineH * lineH);
    };
    const auto draw = [&](int& y, const QString& text, int left) {
        const int h = height(text, left);
        p.drawText(QRect(left, y, page.right() - left, h), kWrap | Qt::AlignTop, text);
        y += h;
    };
    const auto lines = [&](const QTreeWidgetItem* row) {
        // Each file prints its name, then optionally its description, condition and counts, taken
        // from the row's texts so they match what the list shows.
        QStringList out{row->text(1)};
        if (m_bPrintDesc)
            out << row->text(2);
        if (m_bPrintStatus)
            out << row->text(3);
        if (m_bPrintInfo)
            out << QStringLiteral("No. Lines: %1; No. Deleted Lines: %2; No. New Lines: %3")
                       .arg(row->text(4), row->text(5), row->text(6));
        return out;
    };
    // next is the first row not yet printed; rows print in the list's current sort order.
    int next = 0, pageNo = 1;
    const int count = m_list->topLevelItemCount();
    for (;;) {
        int y = page.top();
        // Only the first page has the header: date and time, site name and title, a rule under
        // them, then a blank line.
        if (pageNo == 1) {
            const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
            draw(y, QStringLiteral("%1 - %2 - %3").arg(now, FromStd(m_doc.m_strSiteName), QStringLiteral("Site Upgrade Status")),
                 page.left());
            p.drawLine(page.left(), y + lineH / 2, page.right(), y + lineH / 2);
            y += 2 * lineH;
        }
        // At least one item per page, so a page too small for one never loops.
        bool first = true;
        while (next < count) {
            const QStringList texts = lines(m_list->topLevelItem(next));
            // Each file's block is measured before drawing, so a file is never split across pages.
            int need = lineH;  // the empty line after each file
            for (int i = 0; i < texts.size(); ++i)
                need += height(texts[i], page.left() + (i ? indent : 0));
            // A file that does not fit starts the next page, unless it is the page's first.
            if (!first && y + need > page.bottom())
                break;
            for (int i = 0; i < texts.size(); ++i)
                draw(y, texts[i], page.left() + (i ? indent : 0));
            y += lineH;
            ++next;
            first = false;
        }
        // The page number is centred in the bottom margin, below page.bottom().
        p.drawText(QRect(paper.left(), page.bottom(), paper.width(), my), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::asprintf("- Page %d -", pageNo));
        if (next >= count)
            break;
        printer.newPage();
        ++pageNo;
    }
    p.end();
    // Returns the page count; 0 only when the painter could not begin on the printer.
    return pageNo;
}

void CSiteView::RefreshRow(CTemplateUpgrade* pItem) {
    // Null items and items not listed are ignored.
    const int row = pItem ? RowOf(pItem) : -1;
    if (row < 0)
        return;
    // Only when something shown changed: the badge, the condition or the counts.
    QTreeWidgetItem* r = m_list->topLevelItem(row);
    const std::optional<LineCounts> n = CountLines(*pItem);
    // The key joins every shown value that can change; missing counts become -1, distinct from a
    // real 0.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(pItem->m_nStatus)
                            .arg(HasConflicts(*pItem))
                            .arg(Condition(*pItem))
                            .arg(n ? n->nLines : -1)
                            .arg(n ? n->nDeleted : -1)
                            .arg(n ? n->nNew : -1);
    // Rows built by FillList carry no key yet, so the first call for a row always rewrites it.
    if (r->data(0, kItemRole + 1).toString() == key)
        return;
    r->setData(0, kItemRole + 1, key);
    SetRowTexts(r, *pItem);
}

}  // namespace kor::upgrader::views
