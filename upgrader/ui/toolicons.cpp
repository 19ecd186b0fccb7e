// Tool bar pictures.
#include "upgrader/ui/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPixmap>

#include "upgrader/ui/commands.h"

namespace kor::upgrader::views {

namespace {

// Side of the square pixmap each picture is drawn in; every coordinate below is in this 32-unit
// space, and Arrow flips about it.
constexpr int kSize = 32;  // drawn large, shown at 16 or 24 pixels

const QColor kInk(40, 40, 40);
const QColor kPaper(250, 250, 250);

// Draws a page whose top-right corner is cut off by a fold of 30% of the width; for a width of 22
// the fold is 6.6, so the cut runs from (right-6.6, top) to (right, top+6.6). The pen and brush
// stay set for the caller.
void Page(QPainter& p, const QRectF& r, const QColor& fill) {
    QPainterPath path;
    const double fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 2));
    p.setBrush(fill);
    p.drawPath(path);
}

// A page with a letter: the four versions of a file.
void VersionPage(QPainter& p, const QString& letter, const QColor& colour) {
    // The text box starts five units below the page top, so the letter is centred in the page's
    // lower 22 units rather than across the folded corner.
    Page(p, QRectF(5, 2, 22, 28), kPaper);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(5, 7, 22, 22), Qt::AlignCenter, letter);
}

void Scissors(QPainter& p) {
    p.setPen(QPen(kInk, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 3), QPointF(21, 20));
    p.drawLine(QPointF(23, 3), QPointF(11, 20));
    // The rings are outlines only; the handles are drawn in ink and the rings in red.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 40, 40), 2.5));
    p.drawEllipse(QPointF(9, 24), 5, 5);
    p.drawEllipse(QPointF(23, 24), 5, 5);
}

void Printer(QPainter& p) {
    p.setPen(QPen(kInk, 2));
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 10));                      // paper going in
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);         // body
    p.setBrush(kPaper);
    p.drawRect(QRectF(8, 20, 16, 9));                       // paper coming out
    p.setPen(QPen(kInk, 1.5));
    p.drawLine(QPointF(11, 24), QPointF(21, 24));
}

// Draws a tick through at+(0,5s), at+(4s,9s) and at+(12s,0), with the pen width scaled as well;
// with scale 1.1 the tick is 13.2 wide and 9.9 tall.
void Check(QPainter& p, const QPointF& at, double scale, const QColor& colour) {
    p.setPen(QPen(colour, 3.5 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(at + QPointF(0, 5 * scale));
    path.lineTo(at + QPointF(4 * scale, 9 * scale));
    path.lineTo(at + QPointF(12 * scale, 0));
    p.drawPath(path);
}

// Several pages, every one accepted: the whole site.
void SitePages(QPainter& p) {
    Page(p, QRectF(11, 1, 17, 21), QColor(225, 230, 240));
    Page(p, QRectF(7, 5, 17, 21), QColor(235, 238, 245));
    Page(p, QRectF(3, 9, 17, 21), kPaper);
    // At (14,17) with scale 1.1 the tick spans x 14 to 27.2 and y 17 to 26.9, over the front
    // page's lower right.
    Check(p, QPointF(14, 17), 1.1, QColor(20, 130, 40));
}

void Arrow(QPainter& p, bool down, const QColor& colour) {
    // save/restore keeps the flip from reaching the caller's painter.
    p.save();
    if (!down) {
        // The up arrow is the down arrow upside down.
        p.translate(0, kSize);
        // With the translate, y becomes 32 - y: the tip at y 28 lands at y 4.
        p.scale(1, -1);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The shaft runs from x 12 to 20 and from y 3 to 15; the head widens to x 5..27 and closes at
    // the tip (16,28).
    const QPointF shape[7] = {{12, 3}, {20, 3}, {20, 15}, {27, 15}, {16, 28}, {5, 15}, {12, 15}};
    p.drawPolygon(shape, 7);
    p.restore();
}

// The step to a conflict: the arrow with a warning mark beside it.
void ConflictArrow(QPainter& p, bool down) {
    p.save();
    // Moves the arrow four units left to make room for the mark at x 28; the restore keeps the
    // mark unshifted and unflipped.
    p.translate(-4, 0);
    Arrow(p, down, QColor(190, 40, 40));
    p.restore();
    p.setPen(QPen(QColor(190, 40, 40), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28, 5), QPointF(28, 20));
    p.drawPoint(QPointF(28, 27));
}

}  // namespace

// Paints into a transparent pixmap; an unknown id returns a null icon, and the painter then ends
// when it goes out of scope.
QIcon CommandIcon(int nID) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (nID) {
    case ID_ORIGINAL_THEME: VersionPage(p, QStringLiteral("T"), QColor(90, 90, 90)); break;
    case ID_ORIGINAL_SITE: VersionPage(p, QStringLiteral("S"), QColor(20, 60, 200)); break;
    case ID_NEW_THEME: VersionPage(p, QStringLiteral("N"), QColor(0, 120, 0)); break;
    case ID_UPGRADED_SITE: VersionPage(p, QStringLiteral("U"), QColor(150, 60, 0)); break;
    case ID_EDIT_CUT: Scissors(p); break;
    case ID_FILE_PRINT: Printer(p); break;
    case ID_UPGRADE_SITE: SitePages(p); break;
    case ID_UPGRADE_TEMPLATE:
        Page(p, QRectF(5, 2, 22, 28), kPaper);
        Check(p, QPointF(9, 12), 1.1, QColor(20, 130, 40));
        break;
    case ID_NEXT_CHANGE: Arrow(p, true, QColor(30, 80, 170)); break;
    case ID_PREV_CHANGE: Arrow(p, false, QColor(30, 80, 170)); break;
    case ID_NEXT_CONFLICT: ConflictArrow(p, true); break;
    case ID_PREV_CONFLICT: ConflictArrow(p, false); break;
    default: return QIcon();
    }
    // Ends painting so that all drawing is finished before the pixmap goes into the icon.
    p.end();
    return QIcon(pm);
}

}  // namespace kor::upgrader::views
