// The window tests' document and main window.
#include "framefixture.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

namespace kor::upgrader::views::test {

// Looks only at the formats set on the block's layout, whose offsets count from the block start,
// so pos is made block-relative; the first range covering it gives the colour and, when asked,
// strike and bold, and an invalid QColor means no such range covers pos.
QColor ColourAt(const QTextEdit* edit, int pos, bool* strike, bool* bold) {
    const QTextBlock b = edit->document()->findBlock(pos);
    for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
        if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length) {
            if (strike)
                *strike = r.format.fontStrikeOut();
            if (bold)
                *bold = r.format.fontWeight() >= QFont::Bold;
            return r.format.foreground().color();
        }
    }
    return QColor();
}

void PutCaret(QTextEdit* edit, int line, int column) {
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    edit->setTextCursor(c);
}

std::string Lines(int n, const std::string& prefix) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += prefix + std::to_string(i) + "\n";
    return out;
}

FrameFixture::FrameFixture() {
    EnsureApp();
    job.m_nStatus = 1;
    job.m_nUpgradeID = 7;
    job.m_strSiteName = "demo";
    doc = std::make_unique<CKorSiteUpgraderDoc>(&job);
    doc->m_strSiteName = "demo";
    std::string user = Lines(80);
    user.replace(user.find("line 3\n"), 7, "mine 3\n");
    auto notes = MakeItem(s, "notes.txt", Lines(80), user, Lines(80) + "added\n", 1);
    notes->m_strName = "notes.txt";
    auto page = MakeItem(s, "page.html", "<html>\n<p>Hello</p>\n</html>\n", "<html>\n<p>Hello you</p>\n</html>\n",
                         "<html>\n<p class=\"n\">Hello</p>\n</html>\n", 2);
    page->m_strName = "page.html";
    auto copied = MakeItem(s, "copied.txt", "a\n", "a\n", "b\n", 3);
    copied->m_strName = "copied.txt";
    auto ro = MakeItem(s, "readonly.txt", "x\n", "y\n", "z\n", 4);
    ro->m_strName = "readonly.txt";
    ro->m_bNoMerge = 1;
    ro->m_nStatus = kStatusAwaitingApproval;
    // Moves the four items in this order, so notes.txt is the front item and becomes the current
    // one.
    for (auto* p : {&notes, &page, &copied, &ro})
        doc->m_items.push_back(std::move(*p));
    doc->m_pCurrent = doc->m_items.front().get();
    OpenFrame();
}

FrameFixture::~FrameFixture() { frame.reset(); }

void FrameFixture::OpenFrame() {
    frame = CreateMainFrame(*doc);
    frame->RestoreLayoutAndShow();
    // Whatever state the stored layout restored, the window is then forced to normal at 10, 10 and
    // 1000 by 700, so each test starts from the same size.
    frame->setWindowState(Qt::WindowNoState);
    frame->setGeometry(10, 10, 1000, 700);
    QApplication::processEvents();
}

void FrameFixture::CloseFrame() {
    // Destroying the window is what stores its layout, as the tests read it right after closing.
    frame.reset();
    QApplication::processEvents();
}

CTemplateUpgrade* FrameFixture::Item(const std::string& name) const {
    for (const auto& i : doc->m_items)
        if (i->m_strName == name)
            return i.get();
    return nullptr;
}

}  // namespace kor::upgrader::views::test
