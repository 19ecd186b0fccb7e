// A real theme upgrade (69 pages with hand edits): every hand edit is kept in the
// merged page (which no stray character in a page may prevent).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "enginetestutil.h"
#include "platform/strings.h"

namespace kor::upgrader {
namespace {

// Returns an empty path when KOR_TEST_SOURCE_DIR is unset, and the test then skips.
std::string CorpusDir() {
    const char* root = std::getenv("KOR_TEST_SOURCE_DIR");
    return root ? path::Join(root, "../shared/corpus/adminlte") : std::string();
}

// Matches may overlap, because the search resumes one character past each hit; "aa" occurs twice
// in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

struct Edit {
    std::string file, kind, marker;
};

std::vector<Edit> ReadEdits(const std::string& dir) {
    std::vector<Edit> edits;
    std::ifstream in(path::Join(dir, "edits.tsv"));
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = str::Split(line, '\t');
        if (f.size() == 3)
            edits.push_back({f[0], f[1], f[2]});
    }
    return edits;
}

// A page missing from a role counts as empty, so its element count is 0.
std::string ReadOrEmpty(const std::string& p) {
    Result<std::string> r = fs::ReadFile(p);
    return r ? *r : std::string();
}

TEST(AdminLteUpgrade, EveryHandEditIsKept) {
    const std::string dir = CorpusDir();
    if (dir.empty() || !fs::IsDirectory(path::Join(dir, "base")))
        GTEST_SKIP() << "corpus not found beside the source tree";
    const std::vector<Edit> edits = ReadEdits(dir);
    ASSERT_FALSE(edits.empty());

    test::Scratch out;
    test::StatusRecorder rec;
    CTemplateUpgrade::SetDiffToolPath("/usr/bin/diff");
    std::map<std::string, std::pair<std::string, bool>> merged;  // file -> text, flagged
    // Several edits can name one page, so each page is merged once and its result reused for every
    // edit on it.
    for (const Edit& e : edits) {
        if (merged.count(e.file))
            continue;
        // g_nUserChoice is set before each Init so that every page goes through the same review
        // path.
        g_nUserChoice = kChoiceReview;
        CTemplateUpgrade item;
        ASSERT_TRUE(item.Init(1, path::Join(dir, "user/" + e.file), path::Join(dir, "base/" + e.file),
                              out.Path(e.file), path::Join(dir, "new/" + e.file)))
            << e.file << ": " << item.LastError();
        std::string text;
        // A merge awaiting approval holds its text in the upgraded file; otherwise Init has
        // already written the page to the out path.
        if (item.m_nStatus == kStatusAwaitingApproval)
            item.m_pUpgradedFile->GetText(text, kTextForSite);
        else
            text = out.Read(e.file);
        merged[e.file] = {text, item.m_log.back() == kMsgConflicts};
    }
    int kept = 0, flagged = 0;
    for (const Edit& e : edits) {
        const auto& [text, isFlagged] = merged[e.file];
        bool ok;
        if (e.kind == "delete") {
            // Deleted stays deleted: no more copies than the user left, plus any the theme added.
            const std::string element = e.marker.substr(4);
            const auto count = [&](const char* role) {
                return Occurrences(ReadOrEmpty(path::Join(dir, std::string(role) + "/" + e.file)), element);
            };
            // The element counts are unsigned, so the theme's additions are clamped at zero. For
            // example, base 2 and new 3 give 1, while new 1 gives 0 instead of wrapping.
            const size_t themeAdded = count("new") > count("base") ? count("new") - count("base") : 0;
            ok = Occurrences(text, element) <= count("user") + themeAdded;
        } else {
            ok = text.find(e.marker) != std::string::npos;
        }
        EXPECT_TRUE(ok) << e.file << (isFlagged ? " (flagged)" : "") << " lost " << e.kind << " edit " << e.marker;
        kept += ok;
        // Counts lost edits on pages whose merge ended in conflicts, where the loss was at least
        // flagged.
        flagged += !ok && isFlagged;
    }
    RecordProperty("kept", kept);
    RecordProperty("flagged", flagged);
    std::cout << kept << " of " << edits.size() << " edits kept, " << flagged << " flagged as conflicts\n";
}

}  // namespace
}  // namespace kor::upgrader
