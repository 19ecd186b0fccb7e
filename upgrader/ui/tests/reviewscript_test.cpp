// The review window's scripted run: reading the action list, and a run that goes to
// a conflict, decides it, undoes, finds, changes the font, narrows the window to
// 640 pixels and prints, with the state it prints after each action.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>
#include <QStatusBar>
#include <cstdio>
#include <cstdlib>

#include "framefixture.h"
#include "platform/process.h"
#include "upgrader/ui/colorbar.h"
#include "upgrader/ui/reviewscript.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {
namespace {

struct ParseCase {
    const char* list;
    const char* error;  // a piece of the message, nullptr when the list is good
    size_t count;       // actions read from a good list
};

TEST(ReviewScriptTest, ReadsTheActionListAndNamesTheFirstWrongAction) {
    const ParseCase cases[] = {
        {"next-conflict,take:user,undo,redo,find:Anna,font:12,print:/tmp/x.pdf,upgrade", nullptr, 8},
        {"", nullptr, 0},
        {"fly", "unknown action 'fly'", 0},
        {"undo:2", "'undo' takes no argument", 0},
        {"find:", "'find' needs a text", 0},
        {"take:nobody", "take: 'nobody' is not theme, user", 0},
        {"font:200", "font: '200' is not a size from 6 to 72", 0},
        {"size:640", "size: '640' is not WIDTHxHEIGHT", 0},
        {"view:left", "view: 'left'", 0},
        {"shot:../x", "shot: '../x' is not a plain file name", 0},
    };
    for (const ParseCase& c : cases) {
        auto r = ParseReviewActions(c.list);
        if (c.error == nullptr) {
            ASSERT_TRUE(r) << c.list << ": " << r.error().message;
            EXPECT_EQ(r->size(), c.count) << c.list;
        } else {
            ASSERT_FALSE(r) << c.list;
            EXPECT_NE(r.error().message.find(c.error), std::string::npos) << r.error().message;
        }
    }
    auto escaped = ParseReviewActions("find:a\\,b,undo");
    ASSERT_TRUE(escaped);
    ASSERT_EQ(escaped->size(), 2u);
    EXPECT_EQ((*escaped)[0].arg, "a,b");
}

// What a run printed, from a memory stream.
class Printed {
public:
    Printed() : m_file(open_memstream(&m_buf, &m_size)) {}
    ~Printed() {
        if (m_file)
            std::fclose(m_file);
        std::free(m_buf);
    }
    std::FILE* File() const { return m_file; }
    std::string Text() {
        std::fflush(m_file);
        return std::string(m_buf, m_size);
    }

private:
    char* m_buf = nullptr;
    size_t m_size = 0;
    std::FILE* m_file;
};

// The widgets that ask for more than 600 pixels, for a readable failure.
std::string WideChildren(const QWidget& w) {
    std::string out;
    for (const QWidget* c : w.findChildren<QWidget*>())
        if (c->isVisible() && c->minimumSizeHint().width() > 600)
            out += std::string(c->metaObject()->className()) + " '" + c->objectName().toStdString() + "' " +
                   std::to_string(c->minimumSizeHint().width()) + "\n";
    return out;
}

// The part of the printed run that belongs to action `n` ("" when there is none).
std::string StepOf(const std::string& all, int n) {
    const std::string head = "Action " + std::to_string(n) + ": ";
    const size_t from = all.find(head);
    if (from == std::string::npos)
        return {};
    const size_t to = all.find("\nAction " + std::to_string(n + 1) + ": ", from);
    return all.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(ReviewScriptTest, ARunShowsTheConflictLabelledKeepsTheStyleWithTheFontWorksAt640PixelsAndPrints) {
    test::FrameFixture f;
    auto owned = test::MakeItem(f.s, "contact.html",
                                "<html>\n<body>\n<p>Call 01234 567</p>\n<p>Write to us</p>\n</body>\n</html>\n",
                                "<html>\n<body>\n<p>Call 09876 543, ask for Anna</p>\n<p>Write to us</p>\n</body>\n</html>\n",
                                "<html>\n<body class=\"shop\">\n<p>Phone: 01234 567 (9 to 5)</p>\n<p>Write to us at shop</p>\n</body>\n"
                                "</html>\n",
                                9);
    owned->m_strName = "contact.html";
    f.doc->m_items.push_back(std::move(owned));
    f.doc->UpdateAllViews(kHintItemList, nullptr);
    const std::string pdf = f.s.Path("merged.pdf");
    auto actions = ParseReviewActions("file:contact.html,next-conflict,take:user,undo,redo,undo,find:Anna,font:12,"
                                      "size:640x480,print:" + pdf);
    ASSERT_TRUE(actions) << actions.error().message;
    Printed out;
    const int rc = RunReviewActions(*f.frame, *actions, f.s.Path("shots"), out.File());
    const std::string all = out.Text();
    EXPECT_EQ(rc, 0) << all;

    // The conflict: each side on its own line under a label saying whose it is.
    const std::string conflict = StepOf(all, 2);
    EXPECT_NE(conflict.find("=== Conflict: your version ===\n"), std::string::npos) << conflict;
    EXPECT_NE(conflict.find("  <p>Call 09876 543, ask for Anna</p>\n"), std::string::npos) << conflict;
    EXPECT_NE(conflict.find("=== Conflict: the theme's version ===\n"), std::string::npos) << conflict;
    EXPECT_NE(conflict.find("  <p>Phone: 01234 567 (9 to 5)</p>\n"), std::string::npos) << conflict;
    EXPECT_NE(conflict.find("message: Conflict 1 of 1"), std::string::npos) << conflict;
    // Deciding it: the counts, the message and the Condition column agree.
    const std::string taken = StepOf(all, 3);
    EXPECT_NE(taken.find("(0 conflicts, 3 changes;"), std::string::npos) << taken;
    EXPECT_NE(taken.find("message: Use my version: no conflicts left in this file."), std::string::npos) << taken;
    EXPECT_NE(taken.find("condition: Conflicts settled in the review"), std::string::npos) << taken;
    EXPECT_EQ(taken.find("=== Conflict"), std::string::npos) << taken;
    EXPECT_NE(StepOf(all, 4).find("=== Conflict: your version ==="), std::string::npos) << StepOf(all, 4);
    EXPECT_NE(StepOf(all, 4).find("condition: Conflicts were detected"), std::string::npos) << StepOf(all, 4);
    EXPECT_EQ(StepOf(all, 5).find("=== Conflict"), std::string::npos) << StepOf(all, 5);
    EXPECT_NE(StepOf(all, 7).find("(Conflict: your version)"), std::string::npos) << StepOf(all, 7);
    // The font: the size changes, the face and the upright normal style stay, and the
    // user's side keeps its bold cue.
    const std::string font = StepOf(all, 8);
    EXPECT_NE(font.find(" 12 pt, normal weight, upright"), std::string::npos) << font;
    bool bold = false;
    CMergedEditCtrl* edit = f.frame->TemplatePane()->MergedView()->MergedControl();
    const int anna = static_cast<int>(edit->toPlainText().indexOf(QStringLiteral("ask for Anna")));
    ASSERT_GE(anna, 0);
    (void)test::ColourAt(edit, anna, nullptr, &bold);
    EXPECT_TRUE(bold);
    // 640 pixels wide: the window takes it, and the views and the Upgrade button are on it.
    EXPECT_NE(StepOf(all, 9).find("window: 640x480"), std::string::npos) << StepOf(all, 9);
    EXPECT_EQ(f.frame->width(), 640);
    EXPECT_LE(f.frame->minimumSizeHint().width(), 640) << WideChildren(*f.frame);
    auto* upgrade = f.frame->TemplatePane()->findChild<QToolButton*>(QStringLiteral("32779"));
    ASSERT_NE(upgrade, nullptr);
    const QRect button(upgrade->mapTo(f.frame.get(), QPoint(0, 0)), upgrade->size());
    EXPECT_TRUE(f.frame->rect().contains(button)) << button.x() << "," << button.y();
    EXPECT_GE(edit->width(), 200);
    // The printout, read back: the labels are on paper too.
    EXPECT_NE(StepOf(all, 10).find("printed: " + pdf), std::string::npos) << StepOf(all, 10);
    auto text = proc::Run("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE(text->output.find("=== Conflict: your version ==="), std::string::npos) << text->output;
    EXPECT_NE(text->output.find("=== Conflict: the theme's version ==="), std::string::npos) << text->output;
    EXPECT_NE(text->output.find("Call 09876 543, ask for Anna</p>\n"), std::string::npos) << text->output;
    // A picture before the first action and after each.
    EXPECT_TRUE(fs::Exists(f.s.Path("shots/00-start.png")));
    EXPECT_TRUE(fs::Exists(f.s.Path("shots/02-next-conflict.png")));
}

TEST(ReviewScriptTest, AnActionThatCannotBeDoneIsReportedAndTheRunGoesOn) {
    test::FrameFixture f;
    auto actions = ParseReviewActions("file:notes.txt,next-conflict,find:nowhere-to-be-found,file:nothing.txt,undo");
    ASSERT_TRUE(actions);
    Printed out;
    EXPECT_EQ(RunReviewActions(*f.frame, *actions, std::string(), out.File()), 1);
    const std::string all = out.Text();
    EXPECT_NE(StepOf(all, 2).find("not done: No more conflicts below."), std::string::npos) << all;
    EXPECT_NE(StepOf(all, 3).find("not done: 'nowhere-to-be-found' not found"), std::string::npos) << all;
    EXPECT_NE(StepOf(all, 4).find("not done: no file 'nothing.txt' in the upgrade"), std::string::npos) << all;
    EXPECT_NE(StepOf(all, 5).find("not done: Undo is not available here"), std::string::npos) << all;
}

}  // namespace
}  // namespace kor::upgrader::views
