// A document with merged items and the main window over it, for the window tests.
#pragma once

#include <QColor>
#include <memory>
#include <string>

#include "uitestutil.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/job/upgradejob.h"
#include "upgrader/ui/mainframe.h"

class QTextEdit;

namespace kor::upgrader::views::test {

using kor::upgrader::views::test::Scratch;

// The colour a text control shows at a position (from the display layer), and
// whether it is struck through and bold there.
QColor ColourAt(const QTextEdit* edit, int pos, bool* strike = nullptr, bool* bold = nullptr);
// The caret at a line (0-based) and column of a text control.
void PutCaret(QTextEdit* edit, int line, int column = 0);

// Lines "line 0" .. "line n-1", each ended by LF.
std::string Lines(int n, const std::string& prefix = "line ");

class FrameFixture {
public:
    // Items: "notes.txt" (plain, 80 lines: the user changed line 3, the theme added
    // a line at the end), "page.html" (markup), "copied.txt" (settled, status 1),
    // "readonly.txt" (replaced without comparison: awaiting approval, read-only).
    FrameFixture();
    ~FrameFixture();

    // Makes the main window (again) over the same document and shows it.
    void OpenFrame();
    void CloseFrame();

    CTemplateUpgrade* Item(const std::string& name) const;

    Scratch s;
    CUpgradeJob job;
    std::unique_ptr<CKorSiteUpgraderDoc> doc;
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace kor::upgrader::views::test
