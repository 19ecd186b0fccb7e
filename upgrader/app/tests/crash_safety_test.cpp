// Crash safety over a real theme upgrade (pages of the AdminLTE corpus): the
// upgrader is killed with SIGKILL at chosen steps of its writes (the writer's test
// hook KOR_TEST_WRITE_KILL_AT), during "Upgrade Site" and the document save of a
// review run, and during the copies and the save of a run that needs nobody. After
// each kill every page holds its old or its new bytes and the document is the
// previous one or loads; the next run ends exactly as an uninterrupted one and
// leaves no temporary file. KOR_CRASH_TEST_FULL=1 takes every page of the corpus and
// kills at every step (minutes instead of seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "upgradeflow.h"

namespace {

using namespace kor;
using namespace kor::flowtest;
namespace stdfs = std::filesystem;

std::string CorpusDir() {
    const char* root = std::getenv("KOR_TEST_SOURCE_DIR");
    return root ? path::Join(root, "../shared/corpus/adminlte") : std::string();
}

bool FullRun() {
    const char* full = std::getenv("KOR_CRASH_TEST_FULL");
    return full != nullptr && std::string(full) == "1";
}

// Pages the user edited where the theme changed too (merged, or replaced on "No"),
// pages the user edited where it did not (kept), pages the user left alone.
const char* const kPages[] = {
    "iframe.html",
    "pages__search__simple.html",
    "pages__examples__404.html",
    "pages__examples__contact-us.html",
    "pages__layout__boxed.html",
    "pages__examples__login.html",
    "pages__examples__register.html",
    "pages__examples__500.html",
    "pages__examples__blank.html",
    "starter.html",
};

// One step of a write, as the trace lists it.
struct Step {
    long number = 0;
    std::string phase;  // created, half, synced, renamed
    std::string path;
};

// What a run leaves: every page, the document, the rows and the job.
struct Outcome {
    std::map<std::string, std::string> pages;
    std::string document;
    std::string rows;
    std::string job;
};

class CrashSafety : public UpgradeFlow {
protected:
    void SetUp() override {
        UpgradeFlow::SetUp();
        if (!fs::IsDirectory(path::Join(CorpusDir(), "base"))) GTEST_SKIP() << "corpus not found beside the tree";
        const std::string corpus = CorpusDir();
        if (FullRun()) {
            for (const auto& e : stdfs::directory_iterator(path::Join(corpus, "base")))
                pages.push_back(e.path().filename().string());
            std::sort(pages.begin(), pages.end());
        } else {
            pages.assign(std::begin(kPages), std::end(kPages));
        }
        const auto corpusFile = [&](const char* version, const std::string& page) {
            auto bytes = fs::ReadFile(path::Join(corpus, std::string(version) + "/" + page));
            EXPECT_TRUE(bytes.ok()) << page;
            return bytes ? *bytes : std::string();
        };
        for (const std::string& page : pages)
            AddFile(page, corpusFile("base", page), corpusFile("user", page), corpusFile("new", page));
    }

    // The state a kill case starts from (pages, document, database), kept aside.
    void Snapshot() {
        stdfs::remove_all(P("snapshot"));
        stdfs::create_directories(P("snapshot"));
        stdfs::copy(P("site"), P("snapshot/site"), stdfs::copy_options::recursive);
        stdfs::copy_file(P("storlane.db"), P("snapshot/storlane.db"));
        before = Capture();
    }
    void Restore() {
        stdfs::remove_all(P("site"));
        stdfs::copy(P("snapshot/site"), P("site"), stdfs::copy_options::recursive);
        stdfs::copy_file(P("snapshot/storlane.db"), P("storlane.db"), stdfs::copy_options::overwrite_existing);
        stdfs::remove_all(P("tmp"));
        stdfs::create_directories(P("tmp"));
    }

    Outcome Capture() {
        Outcome o;
        for (const std::string& page : pages) o.pages[page] = Read("site/" + page);
        o.document = Read("site/shop.ksu");
        o.rows = Sql("SELECT [nID], [nStatus] FROM [UpgradeFiles] ORDER BY [nID]");
        o.job = JobStatus();
        return o;
    }

    // The uninterrupted run, traced: its outcome and the steps of its writes.
    std::vector<Step> Reference(const std::string& answers, const Env& env) {
        Restore();
        Env traced = env;
        traced.emplace_back("KOR_TEST_WRITE_TRACE", P("trace"));
        const RunResult run = Upgrade(answers, "", traced);
        EXPECT_EQ(run.rc, 0) << run.out << run.ui;
        after = Capture();
        EXPECT_EQ(after.job, "3");
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        std::vector<Step> steps;
        for (const std::string& line : str::Split(Read("trace"), '\n')) {
            const std::vector<std::string> f = str::Split(line, '\t');
            if (f.size() == 3) steps.push_back({std::stol(f[0]), f[1], f[2]});
        }
        (void)fs::RemoveFile(P("trace"));
        return steps;
    }

    // Where to kill: every step of the document's writes, and over the pages a step
    // every few writes, the phase turning each time, so that each phase is hit
    // early, in the middle and at the last page. Every step in a full run.
    static std::vector<Step> KillPoints(const std::vector<Step>& steps) {
        if (FullRun()) return steps;
        std::vector<Step> points;
        std::vector<std::vector<Step>> pageWrites;
        for (const Step& s : steps) {
            const bool document = s.path.size() > 4 && s.path.compare(s.path.size() - 4, 4, ".ksu") == 0;
            if (document) points.push_back(s);
            else if (s.phase == "created") pageWrites.push_back({s});
            else if (!pageWrites.empty()) pageWrites.back().push_back(s);
        }
        const size_t n = pageWrites.size();
        for (size_t i = 0, k = 0; i < n; i += std::max<size_t>(1, n / 5), ++k)
            if (pageWrites[i].size() == 4) points.push_back(pageWrites[i][k % 4]);
        if (n > 1 && pageWrites[n - 1].size() == 4) points.push_back(pageWrites[n - 1][1]);
        return points;
    }

    // Kills the run at `step`, checks what the kill left, then runs again and
    // expects the uninterrupted outcome.
    void KillAndRecover(const Step& step, const std::string& answers, const Env& env, bool documentIsStable) {
        SCOPED_TRACE("killed at step " + std::to_string(step.number) + " (" + step.phase + " " + step.path + ")");
        Restore();
        Env killed = env;
        killed.emplace_back("KOR_TEST_WRITE_KILL_AT", std::to_string(step.number));
        const RunResult run = Upgrade(answers, "", killed);
        ASSERT_EQ(run.rc, 128 + 9) << run.out << run.ui;

        const Outcome left = Capture();
        for (const std::string& page : pages)
            EXPECT_TRUE(left.pages.at(page) == before.pages.at(page) || left.pages.at(page) == after.pages.at(page))
                << page << " is neither its old nor its new text";
        EXPECT_NE(left.job, "3") << "the job is done only once the document is on disk";
        if (documentIsStable)
            EXPECT_TRUE(left.document == before.document || left.document == after.document)
                << "the document is neither the previous one nor the new one";
        else
            EXPECT_TRUE(left.document == before.document || step.phase == "renamed")
                << "a new document appears only once it is whole";

        const RunResult again = Upgrade(answers, "", env);
        EXPECT_EQ(again.rc, 0) << again.out << again.ui;
        EXPECT_EQ(again.ui.find("Failed to open document."), std::string::npos) << again.ui;
        const Outcome recovered = Capture();
        EXPECT_EQ(recovered.pages, after.pages);
        EXPECT_EQ(recovered.rows, after.rows);
        EXPECT_EQ(recovered.job, "3");
        if (documentIsStable) EXPECT_EQ(recovered.document, after.document);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    std::vector<std::string> pages;
    Outcome before, after;
};

// Review run: the merges were proposed and saved; "Upgrade Site" writes them and
// the document is saved. The document holds no time of this run, so the recovered
// one must equal the uninterrupted one byte for byte.
TEST_F(CrashSafety, KilledDuringUpgradeSiteAndTheSave) {
    const RunResult review = Upgrade("yes,yes");  // review merges; save on closing
    ASSERT_EQ(review.rc, 0) << review.out << review.ui;
    ASSERT_TRUE(fs::Exists(Doc()));
    Snapshot();
    const Env commands{{"KOR_UPGRADER_COMMANDS", "upgrade-site,save"}};
    const std::vector<Step> steps = Reference("yes", commands);
    ASSERT_GT(steps.size(), 8u) << "Upgrade Site wrote no page";
    for (const Step& step : KillPoints(steps)) KillAndRecover(step, "yes", commands, true);
}

// A run that needs nobody ("No": use the new files): the pages are copied while
// preparing, then the document is saved.
TEST_F(CrashSafety, KilledDuringARunThatNeedsNobody) {
    Snapshot();
    const std::vector<Step> steps = Reference("no", {});
    ASSERT_GT(steps.size(), 8u);
    for (const Step& step : KillPoints(steps)) KillAndRecover(step, "no", {}, false);
}

}  // namespace
