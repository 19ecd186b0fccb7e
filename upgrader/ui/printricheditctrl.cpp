// Printing the review text: title block, pages, footers.
#include "upgrader/ui/printricheditctrl.h"

#include <langinfo.h>

#include <cstdint>

#include <QAbstractTextDocumentLayout>
#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace kor::upgrader::views {

CPrintRichEditCtrl::CPrintRichEditCtrl(QWidget* parent) : QTextEdit(parent) {
    // On screen, lines never wrap. Only the printable copy turns wrapping on.
    setLineWrapMode(QTextEdit::NoWrap);
    setAcceptRichText(false);
}

std::unique_ptr<QTextDocument> CPrintRichEditCtrl::PrintableDocument() const {
    // The clone takes the text and character formats but not the block layouts. Undo is off
    // because the copy is only laid out and printed.
    std::unique_ptr<QTextDocument> copy(document()->clone());
    copy->setUndoRedoEnabled(false);
    copy->setDefaultFont(font());
    // A line wider than the page wraps, at a space or else anywhere.
    QTextOption wrap = copy->defaultTextOption();
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    copy->setDefaultTextOption(wrap);
    // Colours given by the display layer live in the layouts, which a copy lacks:
    // write them into the copy's text.
    QTextBlock src = document()->begin();
    QTextBlock dst = copy->begin();
    QTextCursor cur(copy.get());
    // The clone has the same blocks as the original, so walking both in step pairs each block with
    // its copy.
    for (; src.isValid() && dst.isValid(); src = src.next(), dst = dst.next()) {
        if (!src.layout())
            continue;
        for (const QTextLayout::FormatRange& r : src.layout()->formats()) {
            // A format range's start is relative to its block, so the copy block's position is
            // added to it.
            cur.setPosition(dst.position() + r.start);
            cur.setPosition(dst.position() + r.start + r.length, QTextCursor::KeepAnchor);
            // Merging overlays only the properties set in the range and keeps the copy's other
            // formatting.
            cur.mergeCharFormat(r.format);
        }
    }
    return copy;
}

namespace {

// Empty: the system's default printer.
QString& ChosenPrinterName() {
    // One name is shared by the whole program. It is empty until PrintSetup stores a printer.
    static QString name;
    return name;
}

}  // namespace

QPageSize LocalePaperSize() {
#ifdef _NL_PAPER_WIDTH
    // glibc gives the locale's paper in millimetres, as a number in the pointer.
    const auto mm = [](nl_item item) { return static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo(item))); };
    const int w = mm(_NL_PAPER_WIDTH), h = mm(_NL_PAPER_HEIGHT);
    // Zero or implausible values fall back to A4. A size such as 210 x 297 fuzzy-matches a named
    // size, and any other size becomes a custom millimetre size.
    if (w > 0 && h > 0 && w < 2000 && h < 2000) {
        const QPageSize::PageSizeId id = QPageSize::id(QSizeF(w, h), QPageSize::Millimeter, QPageSize::FuzzyMatch);
        return id != QPageSize::Custom ? QPageSize(id) : QPageSize(QSizeF(w, h), QPageSize::Millimeter);
    }
#endif
    return QPageSize(QPageSize::A4);
}

void PreparePrinter(QPrinter& printer, const QString& pdfPath) {
    // An installed printer is used only when no PDF path is given. A non-empty path always means
    // PDF output on the locale's paper.
    if (const QPrinterInfo current = CurrentPrinter(); !current.isNull() && pdfPath.isEmpty()) {
        printer.setPrinterName(current.printerName());
        if (const QPageSize size = current.defaultPageSize(); size.isValid())
            printer.setPageSize(size);
        return;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageSize(LocalePaperSize());
}

QPrinterInfo CurrentPrinter() {
    if (!ChosenPrinterName().isEmpty()) {
        // A remembered printer that is no longer installed is skipped in favour of the system
        // default.
        const QPrinterInfo chosen = QPrinterInfo::printerInfo(ChosenPrinterName());
        if (!chosen.isNull())
            return chosen;
    }
    return QPrinterInfo::defaultPrinter();
}

void PrintSetup(QWidget* parent) {
    const QPrinterInfo current = CurrentPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (!current.isNull())
        printer.setPrinterName(current.printerName());
    QPrintDialog dlg(&printer, parent);
    dlg.setWindowTitle(QStringLiteral("Print Setup"));
    // Printing to a file is turned off here, and the check below still stores only a native
    // printer that has a name.
    dlg.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        ChosenPrinterName() = printer.printerName();
}

namespace {

// Draws the lines whose middle lies on page n, each exactly once: a line that the
// layout pushed to the next page still belongs to a block that starts above it.
void DrawPageLines(QPainter& p, QTextDocument& doc, int n, double pageHeight) {
    const double top = n * pageHeight, bottom = top + pageHeight;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QRectF br = layout->blockBoundingRect(b);
        // A block that spans two pages is visited for both, and the middle test below picks its
        // lines for each page.
        if (br.bottom() < top || br.top() > bottom)
            continue;
        QTextLayout* tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            // A block's layout carries its own position in the document.
            const QRectF lr = line.rect().translated(tl->position());
            const double mid = lr.center().y();
            // The half-open range puts a line that straddles the page edge on exactly one page,
            // the one holding its middle.
            if (mid < top || mid >= bottom)
                continue;
            // The whole block layout is drawn, but the clip is narrowed to this line's band, inset
            // by half a pixel top and bottom, so only this line's pixels land. The origin is (0,
            // 0) because the layout's position is already in document coordinates.
            tl->draw(&p, QPointF(0, 0), {}, QRectF(-1e6, lr.top() + 0.5, 2e6, lr.height() - 1));
        }
    }
}

}  // namespace

int PrintPagedDocument(QPrinter& printer, QTextDocument& doc, int leftTw, int topTw, int rightTw, int bottomTw) {
    QPainter p;
    if (!p.begin(&printer))
        return 0;
    // PrintTo sets full-page mode, so these coordinates start at the paper's corner rather than
    // the printable area's.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    // A twip is 1/1440 inch. At 1200 dpi, dx is about 0.833, so a 1000-twip margin is about 833
    // device pixels.
    const double dx = printer.logicalDpiX() / 1440.0, dy = printer.logicalDpiY() / 1440.0;
    const QRectF body(leftTw * dx, topTw * dy, paper.width() - (leftTw + rightTw) * dx,
                      paper.height() - (topTw + bottomTw) * dy);
    doc.documentLayout()->setPaintDevice(&printer);
    doc.setDocumentMargin(0);
    // Giving the layout the body size makes it paginate at the body height. Even an empty text
    // counts as one page.
    doc.setPageSize(body.size());
    const int pages = std::max(1, doc.pageCount());
    // The footer band is the bottom margin across the full paper width, and the page label is
    // centred in it.
    const QRectF footer(0, paper.height() - bottomTw * dy, paper.width(), bottomTw * dy);
    for (int n = 0; n < pages; ++n) {
        if (n > 0 && !printer.newPage())
            break;
        p.save();
        // The shift puts document height n times the body height at the body's top. The clip keeps
        // only that page's slice of the document.
        p.translate(body.left(), body.top() - n * body.height());
        p.setClipRect(QRectF(0, n * body.height(), body.width(), body.height()));
        DrawPageLines(p, doc, n, body.height());
        p.restore();
        p.save();
        p.setFont(doc.defaultFont());
        p.drawText(footer, Qt::AlignCenter | Qt::TextSingleLine, QString::asprintf("- Page %d -", n + 1));
        p.restore();
    }
    p.end();
    return pages;
}

int CPrintRichEditCtrl::PrintTo(QPrinter& printer, const QString& title, const QColor& titleColor) {
    // The title goes into the copy only, so the control's own text stays as it is.
    m_bPrinting = true;
    std::unique_ptr<QTextDocument> doc = PrintableDocument();
    // The title block: the title, a line break and an empty line.
    QTextCursor cur(doc.get());
    cur.movePosition(QTextCursor::Start);
    QTextCharFormat fmt;
    fmt.setFontWeight(QFont::Bold);
    fmt.setFontUnderline(true);
    fmt.setForeground(titleColor);
    cur.insertText(title, fmt);
    // The first break ends the title paragraph and the second leaves an empty line, both before
    // the original first line.
    cur.insertBlock();
    cur.insertBlock();
    printer.setFullPage(true);
    // The paper is the printer's.
    const QRectF inches = printer.paperRect(QPrinter::Inch);
    if (inches.width() > 0 && inches.height() > 0) {
        // The paper size is stored in twips. US Letter at 8.5 x 11 inches gives 12240 x 15840, the
        // starting values.
        m_nPaperWidth = qRound(inches.width() * 1440);
        m_nPaperHeight = qRound(inches.height() * 1440);
    }
    const int pages = PrintPagedDocument(printer, *doc, m_nLeftMargin, m_nTopMargin, m_nRightMargin, m_nBottomMargin);
    m_bPrinting = false;
    return pages;
}

int CPrintRichEditCtrl::PrintToPdf(const QString& path, const QString& title, const QColor& titleColor) {
    QPrinter printer(QPrinter::HighResolution);
    // The path is not empty, so PreparePrinter always chooses PDF output on the locale's paper
    // here.
    PreparePrinter(printer, path);
    return PrintTo(printer, title, titleColor);
}

bool CPrintRichEditCtrl::PrintOnCurrentPrinter(const QString& title, const QColor& titleColor) {
    if (const QPrinterInfo current = CurrentPrinter(); !current.isNull()) {
        QPrinter printer(QPrinter::HighResolution);
        // An empty path makes PreparePrinter pick the current printer and its default paper.
        PreparePrinter(printer, QString());
        return PrintTo(printer, title, titleColor) > 0;
    }
    const QString path = QFileDialog::getSaveFileName(this, tr("Print to File"), QString(), tr("PDF files (*.pdf)"));
    // A cancelled file dialog gives an empty path, which returns false without printing.
    return !path.isEmpty() && PrintToPdf(path, title, titleColor) > 0;
}

}  // namespace kor::upgrader::views
