// The upgrader's command line: /s:<site>, /c and the framework's own parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upgrader/job/commandline.h"

namespace kor::upgrader {
namespace {

using Shell = CCommandLineInfo::ShellCommand;

// One table row: the parameters handed to the parser in order, then the site, restart-notice flag,
// shell command and file name the parser must leave behind.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> params;
    std::string site;
    bool restartNotice;
    Shell shell;
    std::string fileName;
};

// The rows pin the parser's rules. A flag may start with '/' or '-'. The key 's' matches in either
// case, but 'c' only in lower case. The site value is trimmed of blanks and tabs, is split at the
// first colon only, and the last /s: wins. /c counts only as the last parameter. Anything else,
// including an absolute path or a bare "/s", goes to the framework as a file or its own flag.
TEST(StartupCommandLine, Cases) {
    const CommandLineCase cases[] = {
        {"no parameters", {}, "", false, Shell::FileNew, ""},
        {"site", {"/s:Shop"}, "Shop", false, Shell::FileNew, ""},
        {"site with blanks around it", {"/s:  My Shop \t"}, "My Shop", false, Shell::FileNew, ""},
        {"capital key", {"/S:Shop"}, "Shop", false, Shell::FileNew, ""},
        {"dash flag", {"-s:Shop"}, "Shop", false, Shell::FileNew, ""},
        {"blank before the colon", {"/s :Shop"}, "Shop", false, Shell::FileNew, ""},
        {"nothing after the colon", {"/s:"}, "", false, Shell::FileNew, ""},
        {"colon inside the site", {"/s:a:b"}, "a:b", false, Shell::FileNew, ""},
        {"other key with a colon", {"/site:Shop"}, "", false, Shell::FileNew, ""},
        {"s without a colon", {"/s", "Shop"}, "", false, Shell::FileOpen, "Shop"},
        {"restart notice last", {"/s:Shop", "/c"}, "Shop", true, Shell::FileNew, ""},
        {"restart notice first", {"/c", "/s:Shop"}, "Shop", false, Shell::FileNew, ""},
        {"restart notice alone", {"-c"}, "", true, Shell::FileNew, ""},
        {"capital C is not the notice", {"/C"}, "", false, Shell::FileNew, ""},
        {"file after the notice", {"/c", "site.ksu"}, "", false, Shell::FileOpen, "site.ksu"},
        {"plain file opens it", {"site.ksu"}, "", false, Shell::FileOpen, "site.ksu"},
        {"file before the site", {"site.ksu", "/s:Shop"}, "Shop", false, Shell::FileOpen, "site.ksu"},
        {"print flag reaches the framework", {"/p", "site.ksu"}, "", false, Shell::FilePrint, "site.ksu"},
        {"later site wins", {"/s:One", "/s:Two"}, "Two", false, Shell::FileNew, ""},
        {"absolute path is a file", {"/home/me/shop.ksu"}, "", false, Shell::FileOpen, "/home/me/shop.ksu"},
        {"absolute path then site", {"/srv/a b/shop.ksu", "/s:Shop"}, "Shop", false, Shell::FileOpen,
         "/srv/a b/shop.ksu"},
    };
    // A fresh info object per case keeps one case's site or flags from leaking into the next, and
    // SCOPED_TRACE names the failing row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUpgraderCommandLineInfo info;
        ParseCommandLine(info, c.params);
        EXPECT_EQ(info.m_strSite, c.site);
        EXPECT_EQ(info.m_bRestartNotice, c.restartNotice);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        EXPECT_EQ(info.m_strFileName, c.fileName);
    }
}

}  // namespace
}  // namespace kor::upgrader
