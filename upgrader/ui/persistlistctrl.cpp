// The persistent, owner-drawn report list.
#include "upgrader/ui/persistlistctrl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QToolTip>
#include <algorithm>

#include "platform/registry.h"
#include "upgrader/ui/settings.h"

namespace kor::upgrader::views {

namespace {
constexpr int kMinLastColumn = 12;
}

CPersistListCtrl::CPersistListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // The header's own stretch stays off because StretchLastColumn sizes the last column itself,
    // with a floor at its content width.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    // Zero lets every column but the last be dragged shut; only the last one gets the 12-pixel
    // floor from the handler below.
    header()->setMinimumSectionSize(0);
    // A last column dragged narrower than 12 pixels is widened again.
    connect(header(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        // resizeSection emits sectionResized again, but with size 12, which is not below 12, so
        // the handler does not loop.
        if (col == columnCount() - 1 && size < kMinLastColumn)
            header()->resizeSection(col, kMinLastColumn);
    });
}

// Saving only happens after RestoreColumnWidths has set m_strKey, because Save returns at once on
// an empty key.
CPersistListCtrl::~CPersistListCtrl() { Save(); }

int CPersistListCtrl::HeaderWidth(int nColumn) const {
    // The header text's advance in the header's font plus 16 pixels of padding; for example, a
    // 60-pixel title gives 76.
    return header()->fontMetrics().horizontalAdvance(headerItem()->text(nColumn)) + 16;
}

int CPersistListCtrl::ContentWidth(int nColumn) const {
    int w = HeaderWidth(nColumn);
    const QFontMetrics fm = fontMetrics();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = topLevelItem(i);
        // Only a row with an icon in this column adds room for it. With a 16-pixel icon size, a
        // 100-pixel text needs 100 + 20 + 10 = 130.
        const int icon = row->icon(nColumn).isNull() ? 0 : iconSize().width() + 4;
        // The drawing leaves 3 pixels each side and cuts a text that comes within 6.
        w = std::max(w, fm.horizontalAdvance(row->text(nColumn)) + icon + 10);
    }
    return w;
}

void CPersistListCtrl::FitColumnsToContent() {
    // Widths are only raised here. StretchLastColumn then gives the last column whatever room is
    // left over.
    for (int n = 0; n < columnCount(); ++n)
        if (columnWidth(n) < ContentWidth(n))
            setColumnWidth(n, ContentWidth(n));
    StretchLastColumn();
}

void CPersistListCtrl::updateGeometries() {
    // The base class places the scroll bars first, so the viewport width read by StretchLastColumn
    // is already the new one.
    QTreeWidget::updateGeometries();
    StretchLastColumn();
}

void CPersistListCtrl::StretchLastColumn() {
    const int last = columnCount() - 1;
    // setColumnWidth below leads back here through updateGeometries, so the flag stops re-entry.
    // The rollback clears the flag on every return, and a list without columns does nothing.
    if (last < 0 || m_bStretching)
        return;
    const QScopedValueRollback<bool> guard(m_bStretching, true);
    int others = 0;
    for (int n = 0; n < last; ++n)
        others += columnWidth(n);
    // Down to its content when a scroll bar takes room, never below it.
    const int room = viewport()->width() - others;
    // With a viewport of 500 and others at 300, room is 200, and a last column of 150 with content
    // 120 becomes 200. With room 50, it becomes max(50, min(150, 120)) = 120.
    const int width = std::max(room, std::min(columnWidth(last), ContentWidth(last)));
    // A result under the content width is not applied. For example, with room 50, a current width
    // of 100 and content of 120, the width stays 100.
    if (width != columnWidth(last) && width >= ContentWidth(last))
        setColumnWidth(last, width);
}

void CPersistListCtrl::resizeEvent(QResizeEvent* e) {
    QTreeWidget::resizeEvent(e);
    StretchLastColumn();
}

bool CPersistListCtrl::RestoreColumnWidths(const std::string& strName, int nMode) {
    // Setting m_strKey here is what lets Save and the destructor write the widths later.
    m_strKey = ColumnWidthsKey(strName);
    reg::Hive hive;
    const Result<bool> open = hive.KeyExists(reg::Root::CurrentUser, m_strKey);
    const bool bOpen = open && *open;
    for (int n = 0; n < columnCount(); ++n) {
        if (bOpen) {
            const auto w = hive.GetDword(reg::Root::CurrentUser, m_strKey, QString::asprintf("Column%d", n).toStdString());
            // A failed read, or one that yields no value, falls back to the header width below.
            if (w && *w) {
                setColumnWidth(n, static_cast<int>(**w));
                continue;
            }
            setColumnWidth(n, HeaderWidth(n));
        } else if (nMode == 1) {
            setColumnWidth(n, HeaderWidth(n));
        }
    }
    return bOpen;
}

void CPersistListCtrl::GetSortColumns(const std::string& strName, int& nSortColumn, int& nLastSortColumn) {
    // The registry is read only while the -10 marker is still there. Later calls return the cached
    // values, or those from SetSortColumns, whatever name they are given.
    if (m_nSortColumn == -10) {
        reg::Hive hive;
        const std::string key = ColumnWidthsKey(strName);
        // Values come back through int32_t, so a -1 that Save wrote as a uint32_t is read back as
        // -1. A missing value reads as 0.
        m_nSortColumn = static_cast<int32_t>(hive.GetDwordOr(reg::Root::CurrentUser, key, "Sort Column", 0));
        m_nLastSortColumn = static_cast<int32_t>(hive.GetDwordOr(reg::Root::CurrentUser, key, "Last Sort Column", 0));
    }
    nSortColumn = m_nSortColumn;
    nLastSortColumn = m_nLastSortColumn;
}

void CPersistListCtrl::Save() {
    if (m_strKey.empty())
        return;
    reg::Hive hive;
    // The values are named Column0 up to one less than the column count. Write failures are
    // discarded.
    for (int n = 0; n < columnCount(); ++n)
        (void)hive.SetDword(reg::Root::CurrentUser, m_strKey, QString::asprintf("Column%d", n).toStdString(),
                            static_cast<uint32_t>(columnWidth(n)));
    (void)hive.SetDword(reg::Root::CurrentUser, m_strKey, "Sort Column", static_cast<uint32_t>(m_nSortColumn));
    (void)hive.SetDword(reg::Root::CurrentUser, m_strKey, "Last Sort Column", static_cast<uint32_t>(m_nLastSortColumn));
}

bool CPersistListCtrl::viewportEvent(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(e);
    auto* he = static_cast<QHelpEvent*>(e);
    const QModelIndex index = indexAt(he->pos());
    // A cell with a tool tip of its own (the status badges' legend) shows it.
    if (const QString tip = index.data(Qt::ToolTipRole).toString(); index.isValid() && !tip.isEmpty()) {
        QToolTip::showText(he->globalPos(), tip, viewport(), visualRect(index));
        return true;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    // A cell that is cut shows its whole text; others show none.
    if (index.isValid() && !text.isEmpty() && fontMetrics().horizontalAdvance(text) >= columnWidth(index.column()) - 6) {
        QToolTip::showText(he->globalPos(), text, viewport(), visualRect(index));
    } else {
        // Hiding also clears a tip still showing from another cell.
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

QString CEllipsisDelegate::Cut(const QString& text, const QFontMetrics& fm, int width) {
    // With a width of 100, the limit is 94. A 120-pixel text loses one character per pass until
    // the text plus "..." fits in 94; if even "..." is too wide, only "..." is returned.
    if (fm.horizontalAdvance(text) < width - 6 || text.size() <= 1)
        return text;
    QString t = text;
    while (!t.isEmpty() && fm.horizontalAdvance(t + "...") > width - 6)
        t.chop(1);
    return t + "...";
}

void CEllipsisDelegate::paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette& pal = opt.palette;
    p->save();
    // The background is filled by hand from the palette rather than by the style, so selected and
    // plain cells use highlight and base.
    p->fillRect(opt.rect, selected ? pal.highlight() : pal.base());
    // The clip keeps a long text or an oversized icon inside its own cell.
    p->setClipRect(opt.rect);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // Icons in other columns are not drawn, and their text takes the whole cell.
    if (index.column() == 0 && !icon.isNull()) {
        // The status image takes the whole first column.
        icon.paint(p, opt.rect.adjusted(1, 1, -1, -1), Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
        p->restore();
        return;
    }
    p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString shown = Cut(text, opt.fontMetrics, opt.rect.width());
    const QRect r = opt.rect.adjusted(3, 1, -3, 0);
    int align = index.data(Qt::TextAlignmentRole).toInt();
    // A cut text, or one with no alignment role set, is drawn left-aligned. Only the horizontal
    // bits of the role are kept, and vertical centring is always added.
    if (shown != text || align == 0)
        align = Qt::AlignLeft;
    p->drawText(r, static_cast<int>(Qt::AlignVCenter) | (align & Qt::AlignHorizontal_Mask), shown);
    p->restore();
}

COwnerDrawListCtrl::COwnerDrawListCtrl(QWidget* parent) : CPersistListCtrl(parent) {
    // The delegate's parent is the list, so Qt deletes it together with the list.
    setItemDelegate(new CEllipsisDelegate(this));
}

}  // namespace kor::upgrader::views
