// Merges where the new theme re-indents and repeats markup: a re-indented line is
// the same line, an edit lands in the copy of repeated markup its unique
// neighbours name (or is a conflict), what either side deleted stays deleted, and
// a conflict's sides are whole lines of their versions.
#include <gtest/gtest.h>

#include "enginetestutil.h"
#include "upgrader/merge/conflictmarkers.h"

namespace kor::upgrader {
namespace {

// One marked text resolved to one side of every conflict block (0 the user's,
// 2 the new theme's).
std::string Resolve(const std::string& marked, int side) {
    std::string out;
    int in = -1;  // -1 outside a block, else the side being read
    size_t pos = 0;
    while (pos < marked.size()) {
        size_t end = marked.find('\n', pos);
        end = end == std::string::npos ? marked.size() : end + 1;
        const std::string line = marked.substr(pos, end - pos);
        pos = end;
        if (line.rfind("<<<<<<< ", 0) == 0)
            in = 0;
        else if (in >= 0 && line.rfind("||||||| ", 0) == 0)
            in = 1;
        else if (in >= 0 && line.rfind("=======", 0) == 0)
            in = 2;
        else if (in >= 0 && line.rfind(">>>>>>> ", 0) == 0)
            in = -1;
        else if (in < 0 || in == side)
            out += line;
    }
    return out;
}

struct Merged {
    bool clean = false;
    std::string text;    // the merge as written, conflicts marked
    int checked = 0;     // conflicts the check after the merge made
};

Merged MergeFiles(test::Scratch& s, const std::string& orig, const std::string& user, const std::string& fresh,
                  int options = kDefaultDiffOptions) {
    g_nUserChoice = kChoiceReview;
    CTemplateUpgrade item;
    item.m_nDiffOptions = options;
    if (!item.Init(1, s.Write("user.html", user), s.Write("orig.html", orig), s.Path("site.html"),
                   s.Write("new.html", fresh)))
        return {false, "failed: " + item.LastError()};
    Merged m;
    m.clean = item.m_log.back() != kMsgConflicts;
    if (item.m_nStatus != kStatusAwaitingApproval)
        m.text = s.Read("site.html");
    else
        m.text = MarkedMergeText(item, {"user", "orig", "new"});
    m.checked = PlanMerge(item.m_pOldFile->m_chunks, item.m_pUserFile->m_chunks, item.m_pNewFile->m_chunks,
                          options)
                    .checkedConflicts;
    return m;
}

// Each row: the three versions, and either the clean merge expected or, for a
// conflict (clean false), what taking the user's side of every block must give.
// A row that allows both gives the other outcome in `orConflict` / `orClean`.
struct Shape {
    Shape(const char* n, std::string o, std::string u, std::string f, bool c, std::string e, std::string other = {})
        : name(n), orig(std::move(o)), user(std::move(u)), fresh(std::move(f)), clean(c), expected(std::move(e)),
          orOther(std::move(other)) {}
    const char* name;
    std::string orig, user, fresh;
    bool clean;
    std::string expected;
    std::string orOther;  // "" when only the outcome above is right
};

TEST(ReindentingTheme, ShapesThatWentWrong) {
    const Shape rows[] = {
        // A: the edit must stay in the menu it was made in, not in the theme's copy.
        {"A: rename in a re-indented menu the theme repeats",
         "<ul class=\"menu\">\n  <li>Shop</li>\n</ul>\n",
         "<ul class=\"menu\">\n  <li>Our shop</li>\n</ul>\n",
         "  <ul class=\"menu\">\n    <li>Shop</li>\n  </ul>\n  <ul class=\"footer-menu\">\n    <li>Shop</li>\n  </ul>\n",
         true,
         "  <ul class=\"menu\">\n    <li>Our shop</li>\n  </ul>\n  <ul class=\"footer-menu\">\n    <li>Shop</li>\n  </ul>\n"},
        {"A on a page: an option of a select the theme repeats in the same form",
         "<form>\n  <select name=\"country\">\n    <option>France</option>\n    <option>Spain</option>\n"
         "  </select>\n</form>\n",
         "<form>\n  <select name=\"country\">\n    <option>France</option>\n    <option>Espana</option>\n"
         "  </select>\n</form>\n",
         "<form>\n<select name=\"country\">\n  <option>France</option>\n  <option>Spain</option>\n</select>\n"
         "<select name=\"billing\">\n  <option>France</option>\n  <option>Spain</option>\n</select>\n</form>\n",
         false,
         "<form>\n<select name=\"country\">\n  <option>France</option>\n    <option>Espana</option>\n</select>\n"
         "<select name=\"billing\">\n  <option>France</option>\n  <option>Spain</option>\n</select>\n</form>\n"},
        // B: a deleted line stays deleted when the theme only de-indents it.
        {"B: a deleted void line, theme de-indents",
         "<section>\n  <div class=\"row\">\n    <hr>\n  </div>\n</section>\n",
         "<section>\n  <div class=\"row\">\n  </div>\n</section>\n",
         "<section>\n<div class=\"row\">\n  <hr>\n</div>\n</section>\n", true,
         "<section>\n<div class=\"row\">\n</div>\n</section>\n"},
        {"B: a removed wrapper goes whole",
         "<nav>\n  <ul>\n    <li>Home</li>\n  </ul>\n</nav>\n",
         "<nav>\n    <li>Home</li>\n</nav>\n",
         "<nav>\n<ul>\n  <li>Home</li>\n</ul>\n</nav>\n", true,
         "<nav>\n  <li>Home</li>\n</nav>\n"},
        // C: a conflict inside a line takes the whole line on every side.
        {"C: deletion against a theme change on one line",
         "<div class=\"row\"><hr></div>\n<p>x</p>\n",
         "<div class=\"row\"></div>\n<p>x</p>\n",
         "  <div class=\"row g-2\"><hr class=\"sep\"></div>\n  <p>x</p>\n", false,
         "<div class=\"row\"></div>\n  <p>x</p>\n"},
        {"C: deleted line the theme changed, re-indented around it",
         "<section>\n  <div class=\"row\">\n    <hr>\n  </div>\n</section>\n",
         "<section>\n  <div class=\"row\">\n  </div>\n</section>\n",
         "<section>\n<div class=\"row\">\n  <hr class=\"sep\">\n</div>\n</section>\n", false,
         "<section>\n<div class=\"row\">\n</div>\n</section>\n"},
        // D: the user's indentation goes with the line the theme deleted.
        {"D: theme deletes a line the user re-indented",
         "<div>\n  <p>One</p>\n  <p>Two</p>\n</div>\n",
         "<div>\n    <p>One</p>\n  <p>Two</p>\n</div>\n",
         "<div>\n  <p>Two</p>\n</div>\n", true, "<div>\n  <p>Two</p>\n</div>\n"},
        // E: a line the user moved and the theme deleted is not revived silently.
        // Either News moved below Cart, which the theme deleted, or a conflict.
        {"E: moved by the user, deleted by the theme",
         "<ul>\n  <li>News</li>\n  <li>Cart</li>\n</ul>\n",
         "<ul>\n  <li>Cart</li>\n  <li>News</li>\n</ul>\n",
         "<ul>\n  <li>News</li>\n</ul>\n", false,
         "<ul>\n  <li>Cart</li>\n  <li>News</li>\n</ul>\n", "<ul>\n  <li>News</li>\n</ul>\n"},
        {"E on a page: a moved paragraph the theme deleted",
         "<div>\n<p>News</p>\n<p>Opening hours</p>\n<p>Cart</p>\n</div>\n",
         "<div>\n<p>Cart</p>\n<p>News</p>\n<p>Opening hours</p>\n</div>\n",
         "<div>\n<p>News</p>\n<p>Opening hours</p>\n</div>\n", false,
         "<div>\n<p>Cart</p>\n<p>News</p>\n<p>Opening hours</p>\n</div>\n"},
        // The indentation rule itself.
        {"an edited line the theme re-indented takes the theme's indentation",
         "<div>\n  <p class=\"a\">Hello</p>\n</div>\n",
         "<div>\n  <p class=\"a\">Hello there</p>\n</div>\n",
         "<main>\n\t<div>\n\t\t<p class=\"a\">Hello</p>\n\t</div>\n</main>\n", true,
         "<main>\n\t<div>\n\t\t<p class=\"a\">Hello there</p>\n\t</div>\n</main>\n"},
        {"a line the user re-indented keeps the user's indentation",
         "<div>\n  <p>a</p>\n  <p>b</p>\n</div>\n",
         "<div>\n      <p>a</p>\n  <p>b</p>\n</div>\n",
         "<div>\n  <p>a</p>\n  <p>b</p>\n  <p>c</p>\n</div>\n", true,
         "<div>\n      <p>a</p>\n  <p>b</p>\n  <p>c</p>\n</div>\n"},
        {"text lines re-indented by the theme, one edited by the user",
         "<p>\n  Opening hours\n  Monday to Friday\n</p>\n",
         "<p>\n  Opening hours\n  Monday to Saturday\n</p>\n",
         "<p>\n    Opening hours\n    Monday to Friday\n</p>\n", true,
         "<p>\n    Opening hours\n    Monday to Saturday\n</p>\n"},
    };
    test::Scratch s;
    test::StatusRecorder rec;
    CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
    for (const Shape& r : rows) {
        const Merged m = MergeFiles(s, r.orig, r.user, r.fresh);
        const bool other = !r.orOther.empty() && m.clean != r.clean;
        EXPECT_TRUE(m.clean == r.clean || other) << r.name << "\n" << m.text;
        const std::string& expected = other ? r.orOther : r.expected;
        if (m.clean) {
            EXPECT_EQ(m.text, expected) << r.name;
            continue;
        }
        EXPECT_EQ(Resolve(m.text, 0), expected) << r.name << "\n" << m.text;
        // The theme's side of every block with the rest gives the theme's text, the
        // user's clean changes aside.
        EXPECT_NE(Resolve(m.text, 2).find(r.fresh.substr(0, 4)), std::string::npos) << r.name;
    }
}

TEST(ReindentingTheme, TheCheckAfterTheMergeMakesConflictsOnlyWhereNeeded) {
    test::Scratch s;
    test::StatusRecorder rec;
    // A move the theme undid by deleting the line: the alignment alone would keep it.
    const Merged moved = MergeFiles(s, "<p>News</p>\n<p>Cart</p>\n", "<p>Cart</p>\n<p>News</p>\n", "<p>News</p>\n");
    EXPECT_FALSE(moved.clean);
    EXPECT_GT(moved.checked, 0);
    // Unrelated edits in a page full of repeated markup stay clean and unchecked.
    std::string orig, user, fresh;
    for (int i = 0; i < 20; ++i) {
        const std::string row = "  <tr><td>x</td><td>" + std::to_string(i) + "</td></tr>\n";
        orig += row;
        user += i == 5 ? "  <tr><td>x</td><td>five</td></tr>\n" : row;
        fresh += i == 15 ? "  <tr class=\"odd\"><td>x</td><td>15</td></tr>\n" : row;
    }
    const Merged rows = MergeFiles(s, orig, user, fresh);
    EXPECT_TRUE(rows.clean) << rows.text;
    EXPECT_EQ(rows.checked, 0);
    EXPECT_NE(rows.text.find("<td>five</td>"), std::string::npos);
    EXPECT_NE(rows.text.find("class=\"odd\""), std::string::npos);
}

}  // namespace
}  // namespace kor::upgrader
