// Random small theme upgrades (seeded, so every run merges the same triples): user
// and theme edit texts and attributes, insert, delete and move elements. A clean
// merge must hold every user edit and balanced tags, and where `git merge-file`
// merges cleanly too, give its result up to white space. A conflict must still hold
// every user edit, in the merged chunks and in the marked text. Half the themes
// re-indent the page (two blanks more, two less, tabs). The second test
// does the same on pages of repeated menus and void elements whose new theme
// re-indents everything, judging each edit by its own token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "enginetestutil.h"
#include "platform/process.h"
#include "upgrader/merge/conflictmarkers.h"

namespace kor::upgrader {
namespace {

struct Element {
    std::string id;  // empty: a divider line, repeated and alike
    std::string tag, cls, text;
};
using Page = std::vector<Element>;

// `in` indents the elements (a theme may re-indent them).
std::string Render(const Page& page, const std::string& eol, const std::string& in = "  ") {
    std::string out = "<div class=\"page\">" + eol;
    for (const Element& e : page) {
        if (e.id.empty()) {
            out += in + "<li class=\"divider\"></li>" + eol;
        } else if (e.tag == "a") {
            out += in + "<li><a id=\"" + e.id + "\" class=\"" + e.cls + "\" href=\"#\">" + e.text + "</a></li>" + eol;
        } else {
            out += in + "<" + e.tag + " id=\"" + e.id + "\" class=\"" + e.cls + "\">" + e.text + "</" + e.tag + ">" + eol;
        }
    }
    return out + "</div>" + eol;
}

// One side's edits, as the checks need them.
struct Edits {
    std::vector<std::string> markers;         // texts the side wrote
    std::set<std::string> deleted, moved;     // element ids
    std::set<std::string> touched;            // ids edited, deleted or moved
    struct Insertion {
        std::string marker, before, after;    // ids of the neighbours ("" at an end or a divider)
    };
    std::vector<Insertion> insertions;
};

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    Page Base() {
        Page page;
        const int n = 5 + Pick(8);
        for (int i = 0; i < n; ++i) {
            if (Pick(5) == 0) {
                page.push_back({});
                continue;
            }
            static const char* kTags[] = {"li", "p", "a"};
            const std::string id = "e" + std::to_string(i);
            page.push_back({id, kTags[Pick(3)], "item", "Item " + std::to_string(i)});
        }
        return page;
    }

    // Applies 1 to 3 edits; `side` names the markers ("usr" or "thm").
    Page Edit(Page page, const std::string& side, Edits& edits) {
        const int count = 1 + Pick(3);
        for (int k = 0; k < count; ++k) {
            const std::string marker = side + std::to_string(m_next++);
            std::vector<size_t> editable;
            for (size_t i = 0; i < page.size(); ++i)
                if (!page[i].id.empty() && page[i].id[0] == 'e' && !edits.touched.count(page[i].id))
                    editable.push_back(i);
            const int kind = editable.empty() ? 2 : Pick(side == "usr" ? 6 : 5);
            if (kind == 2) {  // insert
                const size_t at = static_cast<size_t>(Pick(static_cast<int>(page.size()) + 1));
                page.insert(page.begin() + static_cast<long>(at), Element{marker, "p", "new", marker});
                edits.markers.push_back(marker);
                edits.insertions.push_back({marker, at > 0 ? page[at - 1].id : "",
                                            at + 1 < page.size() ? page[at + 1].id : ""});
                continue;
            }
            Element& e = page[editable[static_cast<size_t>(Pick(static_cast<int>(editable.size())))]];
            edits.touched.insert(e.id);
            switch (kind) {
            case 0:
                e.text = marker;
                edits.markers.push_back(marker);
                break;
            case 1:
                e.cls = marker;
                edits.markers.push_back(marker);
                break;
            case 3:
                edits.deleted.insert(e.id);
                page.erase(std::find_if(page.begin(), page.end(), [&](const Element& x) { return x.id == e.id; }));
                break;
            case 4: {
                const Element moved = e;
                const auto from = std::find_if(page.begin(), page.end(), [&](const Element& x) { return x.id == moved.id; });
                const long was = from - page.begin();
                page.erase(from);
                const long to = Pick(static_cast<int>(page.size()) + 1);
                page.insert(page.begin() + to, moved);
                if (to != was)
                    edits.moved.insert(moved.id);
                break;
            }
            default:  // a case-only edit
                std::transform(e.text.begin(), e.text.end(), e.text.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                edits.markers.push_back(e.text);
                break;
            }
        }
        return page;
    }

    int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

private:
    std::mt19937 m_rng;
    int m_next = 0;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string WithoutBlanks(const std::string& s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

// Opening minus closing tags per element name.
std::map<std::string, int> TagBalance(const std::string& text) {
    std::map<std::string, int> balance;
    for (size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        size_t j = i + 1 + closing;
        std::string name;
        while (j < text.size() && std::isalnum(static_cast<unsigned char>(text[j])))
            name += text[j++];
        if (!name.empty())
            balance[name] += closing ? -1 : 1;
    }
    std::erase_if(balance, [](const auto& kv) { return kv.second == 0; });
    return balance;
}

std::map<std::string, int> ExpectedBalance(const std::string& base, const std::string& user, const std::string& fresh) {
    std::map<std::string, int> b = TagBalance(user);
    for (const auto& [name, n] : TagBalance(fresh))
        b[name] += n;
    for (const auto& [name, n] : TagBalance(base))
        b[name] -= n;
    std::erase_if(b, [](const auto& kv) { return kv.second == 0; });
    return b;
}

std::string IdAttr(const std::string& id) { return "id=\"" + id + "\""; }

// A triple merged both ways: ours through an upgrade item, and git merge-file's
// (left in git.html).
struct BothMerges {
    std::unique_ptr<CTemplateUpgrade> item;
    bool clean = false;   // ours had no conflict
    std::string merged;   // ours, as the site would get it
    bool gitClean = false;
};
// Fails the test when either merge cannot run.
void MergeBothWays(test::Scratch& s, const std::string& git, int options, const std::string& orig,
                   const std::string& user, const std::string& fresh, BothMerges& out) {
    g_nUserChoice = kChoiceReview;
    out.item = std::make_unique<CTemplateUpgrade>();
    CTemplateUpgrade& item = *out.item;
    item.m_nDiffOptions = options;
    ASSERT_TRUE(item.Init(1, s.Write("user.html", user), s.Write("orig.html", orig), s.Path("site.html"),
                          s.Write("new.html", fresh)))
        << item.LastError();
    out.clean = item.m_log.back() != kMsgConflicts;
    out.merged = s.Read("site.html");
    if (item.m_nStatus == kStatusAwaitingApproval)
        item.m_pUpgradedFile->GetText(out.merged, kTextForSite);
    s.Write("git.html", user);
    Result<proc::Outcome> g = proc::Run(git, {"merge-file", "-q", s.Path("git.html"), s.Path("orig.html"),
                                              s.Path("new.html")});
    ASSERT_TRUE(g && g->exitCode >= 0 && g->exitCode < 128) << (g ? g->output : g.error().message);
    out.gitClean = g->exitCode == 0;
}

TEST(MergeProperty, RandomUpgradesNeverLoseAUserEdit) {
    const std::string git = proc::FindInPath("git");
    if (git.empty())
        GTEST_SKIP() << "git not found";
    test::Scratch s;
    test::StatusRecorder rec;
    CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
    Generator gen(20261216);
    constexpr int kTriples = 300;
    int bothClean = 0, onlyGitClean = 0, onlyOursClean = 0, bothConflict = 0;
    for (int t = 0; t < kTriples; ++t) {
        const Page base = gen.Base();
        Edits mine, theirs;
        const Page userPage = gen.Edit(base, "usr", mine);
        const Page themePage = gen.Edit(base, "thm", theirs);
        const std::string userEol = gen.Pick(6) == 0 ? "\r\n" : "\n";
        // One theme in two re-indents its elements: two blanks more, two less, a tab.
        static const char* kThemeIndents[] = {"  ", "    ", "", "\t", "  ", "  "};
        const std::string orig = Render(base, "\n"), user = Render(userPage, userEol),
                          fresh = Render(themePage, "\n", kThemeIndents[gen.Pick(6)]);
        static const int kOptions[] = {9, 0, 4};
        const int options = kOptions[gen.Pick(3)];
        SCOPED_TRACE("triple " + std::to_string(t) + ", options " + std::to_string(options) + "\n--- original\n" +
                     orig + "--- user\n" + user + "--- new theme\n" + fresh);

        BothMerges both;
        ASSERT_NO_FATAL_FAILURE(MergeBothWays(s, git, options, orig, user, fresh, both));
        const CTemplateUpgrade& item = *both.item;
        const bool clean = both.clean, gitClean = both.gitClean;
        const std::string& merged = both.merged;
        bothClean += clean && gitClean;
        onlyGitClean += !clean && gitClean;
        onlyOursClean += clean && !gitClean;
        bothConflict += !clean && !gitClean;

        SCOPED_TRACE("--- merged (" + std::string(clean ? "clean" : "conflict") + ")\n" + merged +
                     "--- git merge-file (" + (gitClean ? "clean" : "conflict") + ")\n" + s.Read("git.html"));
        // Every text the user wrote is there, clean or not.
        for (const std::string& m : mine.markers)
            EXPECT_NE(merged.find(m), std::string::npos) << "lost " << m;
        if (!clean) {
            const std::string marked = MarkedMergeText(item, {"user", "orig", "new"});
            for (const std::string& m : mine.markers)
                EXPECT_NE(marked.find(m), std::string::npos) << "marked text lost " << m;
            continue;
        }
        EXPECT_EQ(TagBalance(merged), ExpectedBalance(orig, user, fresh));
        // Deleted stays deleted, unless the theme put the element (back) somewhere.
        for (const std::string& id : mine.deleted)
            EXPECT_LE(Count(merged, IdAttr(id)), theirs.moved.count(id)) << "deleted " << id << " is back";
        // A moved element stays (where the theme deleted it, a swap of neighbours
        // may as well have moved the others).
        for (const std::string& id : mine.moved) {
            if (!theirs.touched.count(id)) {
                EXPECT_GE(Count(merged, IdAttr(id)), 1u) << "moved " << id << " is gone";
            }
        }
        // An insertion stays between the elements it was written between, where the
        // theme left those alone.
        for (const Edits::Insertion& ins : mine.insertions) {
            const size_t at = merged.find(IdAttr(ins.marker));
            for (const std::string& id : {ins.before, ins.after}) {
                if (id.empty() || theirs.touched.count(id) || mine.touched.count(id) || id.rfind("e", 0) != 0)
                    continue;
                const size_t other = merged.find(IdAttr(id));
                ASSERT_NE(other, std::string::npos);
                EXPECT_EQ(other < at, id == ins.before) << ins.marker << " moved away from " << id;
            }
        }
        // A merge takes the user's line ends (a user file that differs from the
        // original only in them is unchanged, and the new theme is copied as it is).
        if (userEol == "\r\n" && item.m_nStatus == kStatusAwaitingApproval) {
            EXPECT_EQ(Count(merged, "\n"), Count(merged, "\r\n")) << "mixed line ends";
        }
        if (gitClean) {
            EXPECT_EQ(WithoutBlanks(merged), WithoutBlanks(s.Read("git.html")));
        }
    }
    std::cout << kTriples << " triples: " << bothClean << " clean in both, " << onlyGitClean
              << " conflicts where git merges cleanly, " << onlyOursClean << " clean where git has a conflict, "
              << bothConflict << " conflicts in both\n";
}

// ------------------------------------------------------------------ re-indenting themes

// A page of menus whose items repeat from menu to menu, void elements that repeat,
// and elements of their own; every block is one line or a list of lines.
struct Block {
    enum Kind { kMenu, kVoid, kElement } kind = kElement;
    std::string name;                  // menu class, void tag, or element id
    std::vector<std::string> items;    // a menu's labels
    std::string text;                  // an element's text
};
using BlockPage = std::vector<Block>;

// How a theme indents: `step` per level, in blanks or tabs.
struct Indent {
    int base = 2, step = 2;
    bool tabs = false;
    std::string At(int level) const {
        const int n = base + step * level;
        return tabs ? std::string(static_cast<size_t>(std::max(0, n / 2)), '\t') : std::string(static_cast<size_t>(std::max(0, n)), ' ');
    }
};

std::string RenderBlocks(const BlockPage& page, const Indent& in) {
    std::string out = "<div class=\"page\">\n";
    for (const Block& b : page) {
        if (b.kind == Block::kVoid) {
            out += in.At(0) + "<" + b.name + (b.name == "img" ? " src=\"a.png\"" : "") + ">\n";
        } else if (b.kind == Block::kElement) {
            out += in.At(0) + "<p id=\"" + b.name + "\">" + b.text + "</p>\n";
        } else {
            out += in.At(0) + "<ul class=\"" + b.name + "\">\n";
            for (const std::string& item : b.items)
                out += in.At(1) + "<li><a href=\"#\">" + item + "</a></li>\n";
            out += in.At(0) + "</ul>\n";
        }
    }
    return out + "</div>\n";
}

struct BlockEdits {
    struct Rename {
        std::string menu, marker;
    };
    std::vector<Rename> renames;              // a menu item the user renamed
    std::vector<std::string> markers;         // every text the side wrote
    std::set<std::string> deletedIds, touched;  // element ids; touched: ids and menu classes
    std::map<std::string, int> voidsDeleted;  // void tag -> lines deleted
};

class BlockGenerator {
public:
    explicit BlockGenerator(unsigned seed) : m_rng(seed) {}

    BlockPage Base() {
        static const char* kLabels[] = {"Home", "Shop", "Cart", "Help"};
        static const char* kVoids[] = {"hr", "br", "img"};
        BlockPage page;
        const int n = 4 + Pick(6);
        for (int i = 0; i < n; ++i) {
            Block b;
            switch (Pick(3)) {
            case 0:
                b.kind = Block::kMenu;
                b.name = "menu-" + std::to_string(i);
                for (int k = 0, items = 1 + Pick(3); k < items; ++k)
                    b.items.push_back(kLabels[Pick(4)]);
                break;
            case 1:
                b.kind = Block::kVoid;
                b.name = kVoids[Pick(3)];
                break;
            default:
                b.name = "e" + std::to_string(i);
                b.text = "Item " + std::to_string(i);
            }
            page.push_back(b);
        }
        return page;
    }

    // 1 to 2 edits of the user's (`user`) or the theme's.
    BlockPage Edit(BlockPage page, bool user, BlockEdits& e) {
        for (int k = 0, count = 1 + Pick(2); k < count; ++k) {
            const std::string marker = (user ? "usr" : "thm") + std::to_string(m_next++);
            const size_t at = static_cast<size_t>(Pick(static_cast<int>(page.size())));
            Block& b = page[at];
            if (e.touched.count(b.name))
                continue;
            switch (Pick(4)) {
            case 0:  // a menu item renamed, or an element's text changed
                if (b.kind == Block::kMenu) {
                    b.items[static_cast<size_t>(Pick(static_cast<int>(b.items.size())))] = marker;
                    e.renames.push_back({b.name, marker});
                } else if (b.kind == Block::kElement) {
                    b.text = marker;
                } else {
                    continue;
                }
                e.touched.insert(b.name);
                e.markers.push_back(marker);
                break;
            case 1:  // a block deleted
                if (b.kind == Block::kVoid)
                    ++e.voidsDeleted[b.name];
                else if (b.kind == Block::kElement)
                    e.deletedIds.insert(b.name);
                e.touched.insert(b.name);
                page.erase(page.begin() + static_cast<long>(at));
                break;
            case 2: {  // a new element
                Block fresh;
                fresh.name = marker;
                fresh.text = marker;
                page.insert(page.begin() + static_cast<long>(at), fresh);
                e.markers.push_back(marker);
                e.touched.insert(marker);
                break;
            }
            default:  // the theme repeats a menu elsewhere; the user adds an item
                if (b.kind != Block::kMenu)
                    continue;
                if (user) {
                    b.items.push_back(marker);
                    e.renames.push_back({b.name, marker});
                    e.markers.push_back(marker);
                    e.touched.insert(b.name);
                } else {
                    Block copy = b;
                    copy.name = b.name + "-footer";
                    page.insert(page.begin() + static_cast<long>(Pick(static_cast<int>(page.size()) + 1)), copy);
                }
            }
        }
        return page;
    }

    int Pick(int n) { return static_cast<int>(m_rng() % static_cast<unsigned>(n)); }

private:
    std::mt19937 m_rng;
    int m_next = 0;
};

// The text of a menu block in a merged page ("" when it is not there once).
std::string MenuOf(const std::string& page, const std::string& cls) {
    const std::string open = "<ul class=\"" + cls + "\">";
    const size_t at = page.find(open);
    if (at == std::string::npos || page.find(open, at + 1) != std::string::npos)
        return {};
    return page.substr(at, page.find("</ul>", at) - at);
}

TEST(MergeProperty, ReindentingThemesNeverMisplaceReviveOrLose) {
    const std::string git = proc::FindInPath("git");
    if (git.empty())
        GTEST_SKIP() << "git not found";
    test::Scratch s;
    test::StatusRecorder rec;
    CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
    BlockGenerator gen(20261217);
    const Indent kIndents[] = {{2, 2, false}, {4, 2, false}, {0, 2, false}, {4, 4, true}, {2, 2, false}};
    constexpr int kTriples = 400;
    int clean = 0, gitClean = 0, bothClean = 0;
    for (int t = 0; t < kTriples; ++t) {
        const BlockPage base = gen.Base();
        BlockEdits mine, theirs;
        const BlockPage userPage = gen.Edit(base, true, mine);
        const BlockPage themePage = gen.Edit(base, false, theirs);
        const Indent& themeIndent = kIndents[gen.Pick(5)];
        const std::string orig = RenderBlocks(base, {}), user = RenderBlocks(userPage, {}),
                          fresh = RenderBlocks(themePage, themeIndent);
        SCOPED_TRACE("triple " + std::to_string(t) + "\n--- original\n" + orig + "--- user\n" + user +
                     "--- new theme\n" + fresh);
        BothMerges both;
        ASSERT_NO_FATAL_FAILURE(MergeBothWays(s, git, kDefaultDiffOptions, orig, user, fresh, both));
        const CTemplateUpgrade& item = *both.item;
        const bool isClean = both.clean;
        const std::string& merged = both.merged;
        clean += isClean;
        gitClean += both.gitClean;
        bothClean += isClean && both.gitClean;
        SCOPED_TRACE("--- merged (" + std::string(isClean ? "clean" : "conflict") + ")\n" + merged);

        // Never lost: every text the user wrote, clean or not (a conflict in its marked text).
        const std::string marked = isClean ? merged : MarkedMergeText(item, {"user", "orig", "new"});
        for (const std::string& m : mine.markers)
            EXPECT_EQ(Count(marked, ">" + m + "<"), 1u) << "lost or doubled " << m;
        if (!isClean)
            continue;
        // Never misplaced: a menu item stays in its menu, where the theme left the menu alone.
        for (const BlockEdits::Rename& r : mine.renames)
            if (!theirs.touched.count(r.menu)) {
                EXPECT_NE(MenuOf(merged, r.menu).find(">" + r.marker + "<"), std::string::npos)
                    << r.marker << " is not in " << r.menu;
            }
        // Never revived: what either side deleted stays deleted.
        for (const std::string& id : mine.deletedIds)
            EXPECT_EQ(Count(merged, "id=\"" + id + "\""), 0u) << "deleted " << id << " is back";
        for (const std::string& id : theirs.deletedIds)
            if (!mine.touched.count(id)) {
                EXPECT_EQ(Count(merged, "id=\"" + id + "\""), 0u) << "the theme's deleted " << id << " is back";
            }
        for (const auto& entry : mine.voidsDeleted) {
            const std::string& tag = entry.first;
            const std::string open = "<" + tag + (tag == "img" ? " " : ">");
            // The theme's lines less the user's deletions, but those both made count once.
            const long k = static_cast<long>(Count(orig, open)), m = static_cast<long>(Count(fresh, open));
            const long d = k - static_cast<long>(Count(user, open));
            const long expected = m - d + std::min(d, std::max(0L, k - m));
            EXPECT_LE(static_cast<long>(Count(merged, open)), expected) << "a deleted <" << tag << "> is back";
        }
        // Void elements never close: which of several alike both sides deleted is
        // not known, so only the others must balance.
        const auto closing = [](std::map<std::string, int> b) {
            for (const char* v : {"br", "hr", "img"})
                b.erase(v);
            return b;
        };
        EXPECT_EQ(closing(TagBalance(merged)), closing(ExpectedBalance(orig, user, fresh)));
    }
    std::cout << kTriples << " re-indenting triples: " << clean << " clean (git: " << gitClean << ", both "
              << bothClean << ")\n";
    RecordProperty("clean", clean);
    RecordProperty("git_clean", gitClean);
    EXPECT_GE(clean, gitClean);
}

// New themes whose comparison with the original costs far more than a shortest
// edit may (a rewrite sharing only common markup, the lines reversed or shuffled,
// random lines from a small set): the comparison is then near-minimal, and the
// merge may show more conflicts, but every line the user changed or added is in
// a clean merge, and in the marked text where there are conflicts.
TEST(MergeProperty, ExpensiveComparisonsNeverLoseAUserEdit) {
    static const char* kMarkup[] = {"<div class=\"row\">", "</div>", "<li>", "</li>", "<td>x</td>", "<p>", "</p>"};
    std::mt19937 rng(31);
    const auto page = [&](const char* tag) {
        std::vector<std::string> l;
        for (int k = 0; k < 3000; ++k)
            l.push_back(rng() % 2 ? std::string(kMarkup[rng() % std::size(kMarkup)])
                                  : "<a href=\"" + std::string(tag) + std::to_string(rng()) + "\">item</a>");
        return l;
    };
    const auto smallSet = [&] {
        std::vector<std::string> l;
        for (int k = 0; k < 3000; ++k)
            l.push_back("<td>" + std::to_string(rng() % 16) + "</td>");
        return l;
    };
    const auto text = [](const std::vector<std::string>& l) {
        std::string t;
        for (const std::string& line : l)
            t += line + "\n";
        return t;
    };
    const std::vector<std::string> orig = page("a"), random = smallSet();
    std::vector<std::string> shuffled = orig;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    const struct {
        const char* name;
        std::vector<std::string> base, theme;
    } cases[] = {{"unrelated", orig, page("b")},
                 {"reversed", orig, {orig.rbegin(), orig.rend()}},
                 {"shuffled", orig, shuffled},
                 {"random", random, smallSet()}};
    test::Scratch s;
    test::StatusRecorder rec;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The user changes every 40th line and adds one after every 40th.
        std::vector<std::string> user, markers;
        for (size_t i = 0; i < c.base.size(); ++i) {
            if (i % 40 == 7) {
                markers.push_back("<p>user edit " + std::to_string(i) + "</p>");
                user.push_back(markers.back());
            } else {
                user.push_back(c.base[i]);
            }
            if (i % 40 == 23) {
                markers.push_back("<p>user line " + std::to_string(i) + "</p>");
                user.push_back(markers.back());
            }
        }
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade item;
        ASSERT_TRUE(item.Init(1, s.Write("user.html", text(user)), s.Write("orig.html", text(c.base)),
                              s.Path("site.html"), s.Write("new.html", text(c.theme))))
            << item.LastError();
        ASSERT_EQ(item.m_nStatus, kStatusAwaitingApproval);
        std::string merged;
        item.m_pUpgradedFile->GetText(merged, kTextForSite);
        const bool clean = item.m_log.back() != kMsgConflicts;
        const std::string marked = clean ? merged : MarkedMergeText(item, {"user", "orig", "new"});
        for (const std::string& m : markers)
            EXPECT_NE(marked.find(m), std::string::npos) << (clean ? "clean merge lost " : "marked text lost ") << m;
    }
}

}  // namespace
}  // namespace kor::upgrader
