// The site view's report list: column widths and sort values kept per user in the
// registry layer, long cells cut with "..." and shown whole as a tool tip.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <string>

namespace kor::upgrader::views {

class CPersistListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CPersistListCtrl(QWidget* parent = nullptr);
    // Writes the widths and the two sort values when a name was given; errors ignored.
    ~CPersistListCtrl() override;

    // Gives the list its name and sets each column's stored width; columns without
    // one are sized to their header (always when mode is 1 and nothing is stored).
    // True when the settings key exists.
    bool RestoreColumnWidths(const std::string& strName, int nMode = 1);
    // The stored sort column and last sort column, read the first time only.
    void GetSortColumns(const std::string& strName, int& nSortColumn, int& nLastSortColumn);
    void SetSortColumns(int nSortColumn, int nLastSortColumn) {
        m_nSortColumn = nSortColumn;
        m_nLastSortColumn = nLastSortColumn;
    }
    void Save();

    // The width a column's header text needs.
    int HeaderWidth(int nColumn) const;
    // The width a column needs to show its header and every cell whole.
    int ContentWidth(int nColumn) const;
    // Widens every column that is narrower than its content; never narrows one.
    void FitColumnsToContent();
    // The last column takes whatever room the others leave.
    void StretchLastColumn();

protected:
    bool viewportEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Also when a scroll bar comes or goes and the room changes.
    void updateGeometries() override;

private:
    int m_nSortColumn = -10;  // -10: not read yet
    int m_nLastSortColumn = -10;
    std::string m_strKey;
    bool m_bStretching = false;
};

// Draws cells cut with "..." when they do not fit, and the row's status image
// over the whole first column.
class CEllipsisDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    // The text as drawn in `width` pixels: whole, or cut with "...".
    static QString Cut(const QString& text, const QFontMetrics& fm, int width);
};

class COwnerDrawListCtrl : public CPersistListCtrl {
    Q_OBJECT
public:
    explicit COwnerDrawListCtrl(QWidget* parent = nullptr);
};

}  // namespace kor::upgrader::views
