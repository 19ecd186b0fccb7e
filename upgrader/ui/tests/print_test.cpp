// Printing into PDF files, read back with pdftotext.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "framefixture.h"
#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {
namespace {

using test::FrameFixture;

// The text of each page of a PDF file.
QStringList PdfPages(const QString& path) {
    // The "-" output argument makes pdftotext write to standard output, and "-layout" keeps each
    // printed line's columns together.
    QProcess p;
    p.start("pdftotext", {"-layout", path, "-"});
    // If pdftotext does not finish within 30 seconds, the result is an empty list, so each
    // caller's page-count assertion fails instead of the test hanging.
    if (!p.waitForFinished(30000))
        return {};
    // pdftotext ends every page with a form feed, so splitting on '\f' gives one entry per page
    // plus a blank tail, which the next step drops.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Grows the merged text ten lines at a time until printing it takes three pages, then checks the
// footers, the title, that no line is lost or doubled across page breaks, and the red ink.
TEST(PrintTest, AThreePageMergedFileGivesThreePagesWithFootersAndTheTitle) {
    FrameFixture f;
    CTemplateView* view = f.frame->TemplatePane()->MergedView();
    CMergedEditCtrl* edit = view->MergedControl();
    // Lines per page at the review font on Letter paper with 1000-twip margins.
    const QString pdf = QString::fromStdString(f.s.Path("probe.pdf"));
    // A first print of the unchanged text with the title "T" checks that the page count PrintToPdf
    // returns matches the pages pdftotext finds.
    const int probePages = edit->PrintToPdf(pdf, "T", Qt::black);
    ASSERT_GE(probePages, 1);
    const QStringList probe = PdfPages(pdf);
    ASSERT_EQ(probe.size(), probePages);
    // Grow the text until it takes three pages.
    QString text;
    int lines = 0;
    int pages = 0;
    const QString out = QString::fromStdString(f.s.Path("merged.pdf"));
    // The loop runs at most 400 steps, so at most 4000 lines. It stops as soon as the count
    // reaches three; if one step jumped from two pages to four, the assertion below fails.
    for (int step = 0; step < 400 && pages < 3; ++step) {
        for (int i = 0; i < 10; ++i)
            text += QString("printed line %1\n").arg(lines++);
        edit->setPlainText(text);
        // Each step prints the whole text again into the same file, replacing the previous print.
        pages = edit->PrintToPdf(out, PrintTitle(*f.doc, "notes.txt", "Merged File"), Qt::black);
    }
    ASSERT_EQ(pages, 3);
    const QStringList got = PdfPages(out);
    ASSERT_EQ(got.size(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(got[n].contains(QString("- Page %1 -").arg(n + 1))) << n;
    EXPECT_TRUE(got[0].contains("demo: notes.txt - Merged File"));
    EXPECT_TRUE(got[0].contains("printed line 0"));
    EXPECT_TRUE(got[2].contains(QString("printed line %1").arg(lines - 1)));
    // Every line printed exactly once.
    const QString all = got.join("\n");
    for (int i = 0; i < lines; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QString("printed line %1\\b").arg(i))), 1) << i;
    // The chunk colours are printed: the merged file holds the user's text in red.
    QProcess ppm;
    const QString png = QString::fromStdString(f.s.Path("page1"));
    // Renders only page 1, at 40 dpi. With -singlefile, pdftoppm writes to the given stem plus
    // ".png", without a page-number suffix.
    ppm.start("pdftoppm", {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile", out, png});
    ASSERT_TRUE(ppm.waitForFinished(30000));
    const QImage img(png + ".png");
    ASSERT_FALSE(img.isNull());
    bool red = false;
    for (int y = 0; y < img.height() && !red; ++y)
        for (int x = 0; x < img.width() && !red; ++x) {
            const QColor c = img.pixelColor(x, y);
            // A pixel counts as red only if red is high and both green and blue are low, which
            // leaves out grey and black text edges. Both loops stop at the first hit.
            red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(red);
    // The control's text never held the title.
    EXPECT_FALSE(edit->toPlainText().contains("Merged File"));
    // The printing flag must be cleared once PrintToPdf returns.
    EXPECT_FALSE(edit->IsPrinting());
}

TEST(PrintTest, SiteStatusPrintsTitleFilesAndFooters) {
    FrameFixture f;
    CSiteView* site = f.frame->SiteView();
    // The chained assignment turns all three optional sections off, so the line-count text checked
    // at the end must be absent.
    site->m_bPrintDesc = site->m_bPrintStatus = site->m_bPrintInfo = false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = QString::fromStdString(f.s.Path("status.pdf"));
    printer.setOutputFileName(out);
    // PrintStatus returns the number of pages it printed.
    ASSERT_EQ(site->PrintStatus(printer), 1);
    const QStringList got = PdfPages(out);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].contains("demo - Site Upgrade Status"));
    EXPECT_TRUE(got[0].contains("notes.txt"));
    EXPECT_TRUE(got[0].contains("- Page 1 -"));
    EXPECT_FALSE(got[0].contains("No. Lines"));
}

// The page rendered at `dpi` dots per inch.
QImage Rendered(const QString& pdf, const QString& stem, int dpi) {
    // Same rendering as in the first test, but at a chosen resolution, and only page 1.
    QProcess ppm;
    ppm.start("pdftoppm", {"-png", "-r", QString::number(dpi), "-f", "1", "-l", "1", "-singlefile", pdf, stem});
    // On a timeout the caller gets a null image, which each caller asserts against.
    if (!ppm.waitForFinished(30000))
        return {};
    return QImage(stem + ".png");
}

// A pixel is ink if any channel is below 200, so very light anti-aliasing with all channels at 200
// or more counts as paper.
bool Inked(const QColor& c) { return c.red() < 200 || c.green() < 200 || c.blue() < 200; }

TEST(PrintTest, ALongStruckLineWrapsInsideTheMarginsOnTheLocalesPaper) {
    FrameFixture f;
    // The user deleted a 300-character line that the theme keeps: shown struck through.
    const std::string longLine(300, 'W');
    auto item = test::MakeItem(f.s, "long.txt", "a\n" + longLine + "\nb\n", "a\nb\n", "a\n" + longLine + "\nb\nc\n", 9);
    item->m_strName = "long.txt";
    CTemplateUpgrade* p = item.get();
    f.doc->m_items.push_back(std::move(item));
    f.doc->SetCurrentItem(p);
    // Precondition: the long line's chunk must be in the deleted state, so it prints struck
    // through.
    ASSERT_EQ(p->m_pUpgradedFile->At(1)->m_nState, kStateDeleted);
    CMergedEditCtrl* edit = f.frame->TemplatePane()->MergedView()->MergedControl();
    const QString pdf = QString::fromStdString(f.s.Path("long.pdf"));
    ASSERT_EQ(edit->PrintToPdf(pdf, "T", Qt::black), 1);
    // Paper size is kept in twips, at 1440 per inch. For example, an 8.5-inch width gives 12240.
    const QSizeF paper = LocalePaperSize().size(QPageSize::Inch);
    EXPECT_EQ(edit->m_nPaperWidth, qRound(paper.width() * 1440));
    EXPECT_EQ(edit->m_nPaperHeight, qRound(paper.height() * 1440));
    // Every character is printed, on several lines.
    QString text = PdfPages(pdf).join("");
    // Removing all whitespace joins the wrapped pieces back together, so the 300 'W's must appear
    // as one run.
    text.remove(QRegularExpression("\\s"));
    EXPECT_TRUE(text.contains(QString::fromStdString(longLine))) << text.toStdString();
    // No ink in the left and right margins (1000 twips) above the footer.
    constexpr int kDpi = 72;
    const QImage page = Rendered(pdf, QString::fromStdString(f.s.Path("long")), kDpi);
    ASSERT_FALSE(page.isNull());
    // 1000 twips at 72 dpi is 1000 * 72 / 1440 = 50 pixels. Subtracting 1 gives 49, which allows
    // one pixel of tolerance at the margin's edge.
    const int margin = 1000 * kDpi / 1440 - 1;
    // Only rows above the bottom 50 pixels are scanned, so the footer in the bottom margin is not
    // counted.
    const int footerTop = page.height() - 1000 * kDpi / 1440;
    int inkInMargins = 0, inkInBody = 0;
    for (int y = 0; y < footerTop; ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (!Inked(page.pixelColor(x, y)))
                continue;
            // Columns 0 to 48, and the last 49 columns of the page, form the left and right
            // margins.
            if (x < margin || x >= page.width() - margin)
                ++inkInMargins;
            else
                ++inkInBody;
        }
    EXPECT_EQ(inkInMargins, 0);
    // Requiring ink in the body shows the page was not blank, which gives the zero count in the
    // margins its meaning.
    EXPECT_GT(inkInBody, 0);
}

// Turns on all three optional sections and gives one file a description whose 200-'D' word has no
// space to break at.
TEST(PrintTest, SiteStatusPrintsTheLineCountsAndWrapsLongTexts) {
    FrameFixture f;
    CSiteView* site = f.frame->SiteView();
    site->m_bPrintDesc = site->m_bPrintStatus = site->m_bPrintInfo = true;
    f.Item("notes.txt")->m_strDescription = std::string(40, 'd') + " " + std::string(200, 'D');
    // The list hint makes the site view pick up the new description before printing.
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    const QString out = QString::fromStdString(f.s.Path("status-lines.pdf"));
    PreparePrinter(printer, out);
    ASSERT_EQ(site->PrintStatus(printer), 1);
    QString text = PdfPages(out).join("");
    // Checked before whitespace is removed, because the expected text contains spaces. It reads 81
    // lines with one new, the same figures the list shows.
    EXPECT_TRUE(text.contains("No. Lines: 81; No. Deleted Lines: 0; No. New Lines: 1")) << text.toStdString();
    text.remove(QRegularExpression("\\s"));
    // With whitespace removed, the pieces of the wrapped 200-character word must join back into
    // one run.
    EXPECT_TRUE(text.contains(QString(200, 'D')));
    const QImage page = Rendered(out, QString::fromStdString(f.s.Path("status-lines")), 72);
    ASSERT_FALSE(page.isNull());
    // 72 * 4 / 5 is 57 in integer arithmetic (four fifths of an inch at 72 dpi is 57.6), and
    // subtracting 1 gives 56.
    const int margin = 72 * 4 / 5 - 1;
    for (int y = 0; y < page.height() - margin; ++y)
        for (int x : {margin - 1, page.width() - margin}) {
            for (int dx = 0; dx < 1 && x + dx < page.width(); ++dx)
                ASSERT_FALSE(Inked(page.pixelColor(x + dx, y))) << x << "," << y;
        }
}

}  // namespace
}  // namespace kor::upgrader::views
