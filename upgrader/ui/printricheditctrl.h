// The text control under both review views: shows text and prints it on pages
// with a bold underlined title on top and "- Page %d -" at the bottom of each page.
#pragma once

#include <QColor>
#include <QTextEdit>
#include <memory>

class QPageSize;
class QPrinter;
class QPrinterInfo;
class QTextDocument;
class QWidget;

namespace kor::upgrader::views {

class CPrintRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CPrintRichEditCtrl(QWidget* parent = nullptr);

    // Margins and paper, in twips. The paper follows the printer of the last print
    // (without a printer: the paper of the user's locale).
    int m_nLeftMargin = 1000, m_nTopMargin = 1000, m_nRightMargin = 1000, m_nBottomMargin = 1000;
    int m_nPaperWidth = 12240, m_nPaperHeight = 15840;

    // Prints the whole text with `title` (in `titleColor`) on top of page 1 and the
    // page footers; lines longer than the page wraps inside the margins. Returns
    // the number of pages printed, or 0 when the printer could not be started. The
    // control's own text is never changed.
    int PrintTo(QPrinter& printer, const QString& title, const QColor& titleColor);
    // The same into a PDF file on the paper of the user's locale (for users
    // without a printer).
    int PrintToPdf(const QString& path, const QString& title, const QColor& titleColor);
    // Prints on the current printer; without one, into a PDF file the user names.
    // False when nothing was printed (no file chosen, printer failure).
    bool PrintOnCurrentPrinter(const QString& title, const QColor& titleColor);

    // True while a print job is building its pages.
    bool IsPrinting() const { return m_bPrinting; }

protected:
    // A copy of the text for printing, with the colours the control shows.
    virtual std::unique_ptr<QTextDocument> PrintableDocument() const;

private:
    bool m_bPrinting = false;
};

// The paper size of the user's locale (LC_PAPER; A4 when it says nothing usable).
QPageSize LocalePaperSize();
// A printer for printing now: the current printer on its own default paper, or,
// without one, a PDF file named `pdfPath` on the locale's paper.
void PreparePrinter(QPrinter& printer, const QString& pdfPath);

// The program's current printer: the one chosen with "Print Setup..." while it is
// still installed, else the system's default printer (null when there is none).
QPrinterInfo CurrentPrinter();
// "Print Setup...": the printer dialog over the current printer; a printer chosen
// with OK becomes the current one. Cancel changes nothing.
void PrintSetup(QWidget* parent);

// Prints `doc` (changed: paginated for the printer) with the page footers; the
// helper both review controls and the site status print share. 0 on failure.
int PrintPagedDocument(QPrinter& printer, QTextDocument& doc, int leftTw, int topTw, int rightTw, int bottomTw);

}  // namespace kor::upgrader::views
