// The directory tree's own rules over a source of folders kept in a table: the chain
// down to the start directory, listing on expansion, the paths it gives.
#include "netwizard/frame/directorytreecontrol.h"

#include <gtest/gtest.h>

#include <map>

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/tests/frametestsupport.h"

namespace kor::netwizard {
namespace {

// The folder source is a map from path to names. Open always succeeds, and every path asked for is
// recorded in `asked`.
class TableTree : public CDirectoryTreeControl {
public:
    TableTree(std::string start, std::map<std::string, std::vector<std::string>> folders)
        : m_start(std::move(start)), m_folders(std::move(folders)) {}
    bool Open() override { return m_open = true; }
    void Close() override { m_open = false; }
    bool IsOpen() override { return m_open; }
    bool GetStartDirectory(std::string& path) override {
        path = m_start;
        return true;
    }
    bool ListDirectory(const std::string& path, std::vector<std::string>& names) override {
        asked.push_back(path);
        // `operator[]` inserts an empty list for an unknown path, so any folder lists successfully
        // as empty.
        names = m_folders[path];
        return true;
    }
    std::vector<std::string> asked;

private:
    std::string m_start;
    std::map<std::string, std::vector<std::string>> m_folders;
    bool m_open = false;
};

// Collects the children's texts in tree order.
std::vector<std::string> Texts(const CDirectoryTreeControl::Item& item) {
    std::vector<std::string> texts;
    for (const auto& child : item.children) texts.push_back(child->text);
    return texts;
}

TEST(DirectoryTree, BuildsTheChainAndListsTheStartDirectory) {
    test::ScriptedUi ui;
    NetworkSettings record;
    // The start has a trailing "/", but the map keys have none, because ItemPath joins names
    // without one.
    TableTree tree("/home/u/www/", {{"/home/u/www", {"cgi-bin", "kcatalog"}}, {"/home/u", {"www", "logs"}}});
    tree.Bind(record);
    ASSERT_TRUE(tree.Build());
    const CDirectoryTreeControl::Item* root = tree.Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->text, "/");
    EXPECT_EQ(tree.SelectedPath(), "/home/u/www");
    EXPECT_EQ(Texts(*tree.Selected()), (std::vector<std::string>{"cgi-bin", "kcatalog"}));
    EXPECT_TRUE(tree.HasLinesAtRoot());
    // The status window's text appears in the scripted UI's log.
    EXPECT_NE(ui.Log().find(CDirectoryTreeControl::kStatusText), std::string::npos);

    // Listing the account's folder again keeps the chain item and adds the others.
    CDirectoryTreeControl::Item& account = *tree.Selected()->parent;
    // Build marked every folder above the start as expanded, and OnItemExpanding would return at
    // once without this reset.
    account.expanded = false;
    tree.OnItemExpanding(account);
    EXPECT_EQ(Texts(account), (std::vector<std::string>{"www", "logs"}));
    EXPECT_EQ(tree.asked.back(), "/home/u");
    // `children[0]` is the kept chain item "www", and it still holds "cgi-bin" and "kcatalog".
    EXPECT_EQ(account.children[0]->children.size(), 2u) << "the start directory kept its listing";
    tree.OnItemExpanding(account);
    // The two listings are of "/home/u/www" by Build and "/home/u" above.
    EXPECT_EQ(tree.asked.size(), 2u) << "an expanded folder is not listed again";
}

TEST(DirectoryTree, TheSelectedPathFollowsTheServersKind) {
    const struct {
        const char* name;
        int os;
        const char* start;
        const char* path;
    } cases[] = {
        {"unix", kServerOsOther, "/srv/www/", "/srv/www"},
        {"a drive on Windows", kServerOsWindows, "C:/inetpub/", "C:/inetpub"},
        {"a drive elsewhere", kServerOsOther, "C:/inetpub/", "/C:/inetpub"},
    };
    // Each case gets its own scripted UI and record, so one case's server kind cannot leak into
    // the next.
    for (const auto& c : cases) {
        test::ScriptedUi ui;
        NetworkSettings record;
        record.m_nServerOsKind = c.os;
        // An empty table lists nothing, so only the chain built from the start is checked.
        TableTree tree(c.start, {});
        tree.Bind(record);
        ASSERT_TRUE(tree.Build()) << c.name;
        EXPECT_EQ(tree.SelectedPath(), c.path) << c.name;
    }
}

}  // namespace
}  // namespace kor::netwizard
