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

#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {

constexpr int kItemRole = Qt::UserRole + 1;
constexpr const char* kListName = "SiteViewList";

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QString Condition(const CTemplateUpgrade& item) { return item.m_log.empty() ? QString() : FromStd(item.m_log.back()); }

}  // namespace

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

QIcon CSiteView::StatusImage(int nStatus) {
    // 32 x 16 images, one per status: awaiting approval, copied, accepted, original missing.
    static const QColor kColors[4] = {QColor(220, 40, 40), QColor(40, 110, 220), QColor(30, 150, 60),
                                      QColor(200, 140, 0)};
    static const char* kMarks[4] = {"?", "C", "OK", "!"};
    if (nStatus < 0 || nStatus > 3)
        return QIcon();
    QPixmap pm(32, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kColors[nStatus]);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 1, 28, 14), 5, 5);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 1, 28, 14), Qt::AlignCenter, QString::fromLatin1(kMarks[nStatus]));
    return QIcon(pm);
}

CSiteView::CSiteView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_pRouter(pRouter) {
    setObjectName(QStringLiteral("CSiteView"));
    m_list = new COwnerDrawListCtrl(this);
    m_list->setObjectName(QStringLiteral("100"));
    m_list->setIconSize(QSize(32, 16));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 1, 1);
    lay->addWidget(m_list);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        if (m_bFilling || !now)
            return;
        CTemplateUpgrade* item = ItemOfRow(now);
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
    if (!m_bInitialised)
        return;
    WriteSetting("SiteViewSortCol", static_cast<uint32_t>(m_nSortCol));
    WriteSetting("SiteViewSortColToggle", m_bSortDesc ? 1 : 0);
    WriteSetting("SiteViewPrintStatus", m_bPrintStatus ? 1 : 0);
    WriteSetting("SiteViewPrintInfo", m_bPrintInfo ? 1 : 0);
    WriteSetting("SiteViewPrintDesc", m_bPrintDesc ? 1 : 0);
    m_list->SetSortColumns(m_nSortCol, m_bSortDesc ? 1 : 0);
}

void CSiteView::OnInitialUpdate() {
    if (m_pRouter)
        m_pRouter->Register(this);
    m_list->setUpdatesEnabled(false);
    m_list->setHeaderLabels({QStringLiteral("Status"), QStringLiteral("File"), QStringLiteral("Description"),
                             QStringLiteral("Condition")});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_list->RestoreColumnWidths(kListName, 1);
    int32_t col = static_cast<int32_t>(ReadSetting("SiteViewSortCol", 0));
    m_nSortCol = (col < 0 || col > 3) ? 0 : col;  // a negative column counts as 0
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
    auto* item = reinterpret_cast<CTemplateUpgrade*>(row->data(0, kItemRole).value<quintptr>());
    return m_doc.Owns(item) ? item : nullptr;
}

int CSiteView::RowOf(const CTemplateUpgrade* pItem) const {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (ItemOfRow(m_list->topLevelItem(i)) == pItem)
            return i;
    return -1;
}

void CSiteView::SetRowTexts(QTreeWidgetItem* row, const CTemplateUpgrade& item) {
    row->setIcon(0, StatusImage(item.m_nStatus));
    row->setText(1, FromStd(item.m_strName));
    row->setText(2, FromStd(item.m_strDescription));
    row->setText(3, Condition(item));
    row->setTextAlignment(0, Qt::AlignCenter);
}

void CSiteView::FillList() {
    m_bFilling = true;
    const int selected = m_list->currentItem() ? m_list->indexOfTopLevelItem(m_list->currentItem()) : -1;
    m_list->clear();
    for (const auto& item : m_doc.m_items) {
        if (item->m_nStatus != kStatusAwaitingApproval && !m_bShowAll)
            continue;
        auto* row = new QTreeWidgetItem(m_list);
        row->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(item.get())));
        SetRowTexts(row, *item);
    }
    Sort();
    m_bFilling = false;
    const int n = m_list->topLevelItemCount();
    const int row = (selected >= 0 && selected < n) ? selected : (n > 0 ? 0 : -1);
    if (row >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(row));  // makes its item current
}

void CSiteView::Sort() {
    QList<QTreeWidgetItem*> rows;
    while (m_list->topLevelItemCount() > 0)
        rows.append(m_list->takeTopLevelItem(0));
    const int col = m_nSortCol;
    const bool desc = m_bSortDesc;
    std::sort(rows.begin(), rows.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        int cmp;
        if (col == 0) {
            const CTemplateUpgrade* ia = ItemOfRow(a);
            const CTemplateUpgrade* ib = ItemOfRow(b);
            cmp = (ia ? ia->m_nStatus : 0) - (ib ? ib->m_nStatus : 0);
        } else {
            cmp = QString::compare(a->text(col), b->text(col), Qt::CaseInsensitive);
        }
        return desc ? cmp > 0 : cmp < 0;
    });
    m_list->addTopLevelItems(rows);
}

void CSiteView::SortBy(int nColumn) {
    if (nColumn == m_nSortCol) {
        m_bSortDesc = !m_bSortDesc;
    } else {
        m_nSortCol = nColumn;
        m_bSortDesc = false;
    }
    CTemplateUpgrade* current = ItemOfRow(m_list->currentItem());
    m_bFilling = true;
    Sort();
    if (int row = RowOf(current); row >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(row));
    m_bFilling = false;
}

void CSiteView::OnUpdate(int nHint, CTemplateUpgrade* pItem) {
    if (nHint == kHintItemList) {
        FillList();
        return;
    }
    if (!pItem)
        return;
    const int row = RowOf(pItem);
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
        m_bShowAll = !m_bShowAll;
        FillList();
        return true;
    }
    if (nID == ID_SITE_STATUS || nID == ID_FILE_PRINT) {
        OnSiteStatus();
        return true;
    }
    return false;
}

bool CSiteView::OnUpdateCmdUI(int nID, CmdUI& ui) {
    if (nID == ID_ALL_FILES) {
        ui.bEnabled = true;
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
    m_bPrintDesc = dlg.m_desc->isChecked();
    m_bPrintStatus = dlg.m_status->isChecked();
    m_bPrintInfo = dlg.m_info->isChecked();
    if (const QPrinterInfo current = CurrentPrinter(); !current.isNull()) {
        QPrinter printer(current, QPrinter::HighResolution);
        PrintStatus(printer);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Print to File"), QString(),
                                                      QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    PrintStatus(printer);
}

int CSiteView::PrintStatus(QPrinter& printer) {
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const int mx = printer.logicalDpiX() * 4 / 5, my = printer.logicalDpiY() * 4 / 5;
    const QRect page = paper.adjusted(mx, my, -mx, -my);
    QFont font(QStringLiteral("Arial"), 10);
    p.setFont(font);
    const int lineH = p.fontMetrics().boundingRect(QStringLiteral("|abc")).height() * 7 / 6;
    const int indent = p.fontMetrics().horizontalAdvance(QStringLiteral("MMMM"));
    const int linesPerItem = 1 + (m_bPrintDesc ? 1 : 0) + (m_bPrintStatus ? 1 : 0) + (m_bPrintInfo ? 1 : 0);
    int next = 0, pageNo = 1;
    const int count = m_list->topLevelItemCount();
    for (;;) {
        int y = page.top();
        if (pageNo == 1) {
            const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
            p.drawText(page.left(), y + lineH, QStringLiteral("%1 - %2 - %3").arg(now, FromStd(m_doc.m_strSiteName),
                                                                                 QStringLiteral("Site Upgrade Status")));
            y += lineH;
            p.drawLine(page.left(), y + lineH / 2, page.right(), y + lineH / 2);
            y += 2 * lineH;
        }
        // At least one item per page, so a page too small for one never loops.
        bool first = true;
        while (next < count && (first || y + linesPerItem * lineH <= page.bottom())) {
            const QTreeWidgetItem* row = m_list->topLevelItem(next);
            p.drawText(page.left(), y + lineH, row->text(1));
            y += lineH;
            if (m_bPrintDesc) {
                p.drawText(page.left() + indent, y + lineH, row->text(2));
                y += lineH;
            }
            if (m_bPrintStatus) {
                p.drawText(page.left() + indent, y + lineH, row->text(3));
                y += lineH;
            }
            if (m_bPrintInfo) {
                p.drawText(page.left() + indent, y + lineH,
                           QStringLiteral("No. Lines: %1; No. Deleted Lines: %2; No. New Lines: %3")
                               .arg(row->text(4), row->text(5), row->text(6)));
                y += lineH;
            }
            y += lineH;
            ++next;
            first = false;
        }
        p.drawText(QRect(paper.left(), page.bottom(), paper.width(), my), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::asprintf("- Page %d -", pageNo));
        if (next >= count)
            break;
        printer.newPage();
        ++pageNo;
    }
    p.end();
    return pageNo;
}

}  // namespace kor::upgrader::views
