// The merge over byte strings gives what korsite-merge writes for the same files:
// every golden case, text and conflict status alike.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "upgrader/merge/mergetexts.h"

namespace kor::upgrader {
namespace {

// A file that cannot be read turns into a marker naming its path, so a comparison shows which file
// was at fault instead of stopping.
std::string Read(const std::string& path) {
    Result<std::string> bytes = fs::ReadFile(path);
    return bytes ? *bytes : std::string("<unreadable " + path + ">");
}

TEST(MergeTexts, EveryGoldenCaseMergesAsTheCommandDoes) {
    // The golden data is found through this variable, which the run must set.
    const char* root = std::getenv("KOR_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string data = path::Join(root, "upgrader/merge/tests/data");
    int cases = 0;
    // Each .expected file defines one case. Dropping its 9 characters (".expected") gives the case
    // base: "x.html.expected" becomes "x.html", with extension ".html".
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".expected")
            continue;
        const std::string base = path::Join(data, name.substr(0, name.size() - 9));
        const std::string ext = std::filesystem::path(base).extension().string();  // .html, .txt
        SCOPED_TRACE(base);
        const std::string original = Read(base + ".orig"), user = Read(base + ".user"), theme = Read(base + ".new");
        TextVersions v;
        v.original = original;
        v.user = user;
        v.theme = theme;
        // Only .html and .htm cases merge as markup.
        v.markup = ext == ".html" || ext == ".htm";
        // The golden cases were merged as "korsite-merge origEXT userEXT newEXT".
        v.userLabel = "user" + ext;
        v.originalLabel = "orig" + ext;
        v.themeLabel = "new" + ext;
        const TextMerge m = MergeTexts(v);
        ASSERT_TRUE(m.ok) << m.error;
        EXPECT_EQ(m.text, Read(base + ".expected"));
        // A case counts as a conflict exactly when a .status file sits beside it.
        EXPECT_EQ(m.clean, !fs::IsReadable(base + ".status")) << "the status files all say 1: a conflict";
        ++cases;
    }
    // Guards against a wrong or empty data folder passing with no cases checked.
    EXPECT_GT(cases, 10);
}

TEST(MergeTexts, AConflictGivesItsThreeSidesWithTheMergesLineBreaks) {
    TextVersions v;
    v.original = "a\r\nb\r\nc\r\n";
    v.user = "a\r\nmine\r\nc\r\n";
    // The theme's LF text and added line must come out with the user's CRLF.
    v.theme = "a\ntheirs\nc\nd\n";
    const TextMerge m = MergeTexts(v);
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_FALSE(m.clean);
    ASSERT_EQ(m.conflicts.size(), 1u);
    // The merge takes the user file's line breaks throughout.
    EXPECT_EQ(m.conflicts[0].user, "mine\r\n");
    EXPECT_EQ(m.conflicts[0].original, "b\r\n");
    EXPECT_EQ(m.conflicts[0].theme, "theirs\r\n");
    EXPECT_EQ(m.text, "a\r\n<<<<<<< user\r\nmine\r\n||||||| original\r\nb\r\n=======\r\ntheirs\r\n"
                      ">>>>>>> theme\r\nc\r\nd\r\n");
}

}  // namespace
}  // namespace kor::upgrader
