// A narrow strip beside the merged view that shows where the changed chunks of the
// whole file are (conflicts as full-width bars, other changes as half bars) and the
// part that is on screen; a click goes to that place.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

namespace kor::upgrader::views {

class COverviewStrip : public QWidget {
    Q_OBJECT
public:
    struct Mark {
        int firstLine = 0;
        int lastLine = 0;
        QColor colour;
        bool bConflict = false;
        QString tip;  // the state's name, for the tool tip
    };

    explicit COverviewStrip(QWidget* parent = nullptr);
    // The marks of a file of `nLines` lines.
    void SetMarks(std::vector<Mark> marks, int nLines);
    // The lines on screen, [first, first + count).
    void SetVisibleLines(int nFirst, int nCount);
    const std::vector<Mark>& Marks() const { return m_marks; }
    // The line a point of the strip stands for.
    int LineAt(int y) const;
    QSize sizeHint() const override { return QSize(14, 100); }

signals:
    void lineClicked(int nLine);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    int YOf(int line) const;

    std::vector<Mark> m_marks;
    int m_nLines = 1;
    int m_nFirstVisible = 0, m_nVisibleCount = 0;
};

}  // namespace kor::upgrader::views
