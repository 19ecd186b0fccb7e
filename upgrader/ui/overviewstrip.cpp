// The overview strip beside the merged view.
#include "upgrader/ui/overviewstrip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace kor::upgrader::views {

COverviewStrip::COverviewStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overview"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Where the changes are; click to go there"));
}

void COverviewStrip::SetMarks(std::vector<Mark> marks, int nLines) {
    m_marks = std::move(marks);
    m_nLines = std::max(1, nLines);
    update();
}

void COverviewStrip::SetVisibleLines(int nFirst, int nCount) {
    if (nFirst == m_nFirstVisible && nCount == m_nVisibleCount)
        return;
    m_nFirstVisible = nFirst;
    m_nVisibleCount = nCount;
    update();
}

int COverviewStrip::YOf(int line) const {
    return static_cast<int>(static_cast<long long>(line) * std::max(1, height()) / m_nLines);
}

// Inverse of YOf, clamped to [0, m_nLines - 1] so a point at or beyond the bottom edge still names
// the last line.
int COverviewStrip::LineAt(int y) const {
    return std::clamp(static_cast<int>(static_cast<long long>(y) * m_nLines / std::max(1, height())), 0, m_nLines - 1);
}

void COverviewStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The lines on screen, as a light band.
    if (m_nVisibleCount > 0) {
        const int top = YOf(m_nFirstVisible);
        // At least 3 pixels high, so a screenful in a very long file stays visible.
        const int bottom = std::max(top + 3, YOf(m_nFirstVisible + m_nVisibleCount));
        p.fillRect(QRect(0, top, width(), bottom - top), palette().color(QPalette::Midlight));
    }
    for (const Mark& m : m_marks) {
        const int top = YOf(m.firstLine);
        // lastLine + 1 makes the mark reach the bottom of its last line, and it is never shorter
        // than 3 pixels.
        const int h = std::max(3, YOf(m.lastLine + 1) - top);
        // Conflicts take the whole width, other changes the right half: told apart
        // without their colour.
        const QRect r = m.bConflict ? QRect(1, top, width() - 2, h) : QRect(width() / 2, top, width() / 2 - 1, h);
        p.fillRect(r, m.colour);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, 0, height());
}

void COverviewStrip::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        emit lineClicked(LineAt(static_cast<int>(e->position().y())));
}

bool COverviewStrip::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    auto* he = static_cast<QHelpEvent*>(e);
    const int line = LineAt(he->pos().y());
    // A mark is only a few pixels high: one pixel either side still counts.
    const int slack = std::max(1, m_nLines / std::max(1, height()));
    for (const Mark& m : m_marks) {
        // The first mark in m_marks that is within reach wins, and its line is shown counted from
        // 1.
        if (line + slack >= m.firstLine && line - slack <= m.lastLine) {
            QToolTip::showText(he->globalPos(), QStringLiteral("%1, line %2").arg(m.tip).arg(m.firstLine + 1), this);
            return true;
        }
    }
    // When no mark is near, the strip's own hint is shown. The event counts as handled either way.
    QToolTip::showText(he->globalPos(), toolTip(), this);
    return true;
}

}  // namespace kor::upgrader::views
