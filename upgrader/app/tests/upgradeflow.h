// The fixture of the upgrade flow tests: a host home written by storlane-host (the
// registry hive, the real data source, a job "Shop" for host 7.0.2), site files,
// and runs of KorSiteUpgrader through "storlane-host run-upgrader" whose message
// boxes are answered through KOR_UI_ANSWERS and read back from KOR_UI_LOG.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "tests/pg/pgserver.h"

namespace kor::flowtest {

using Env = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kQuestion =
    "The Site Upgrader has detected that files in your site have been manually amended.";
inline constexpr const char* kStageWelcome = "Welcome!";

// A file that needs a merge: the user changed the first paragraph, the theme the second.
inline constexpr const char* kMergeOld = "<p>one</p>\n<p>two</p>\n";
inline constexpr const char* kMergeUser = "<p>ONE mine</p>\n<p>two</p>\n";
inline constexpr const char* kMergeNew = "<p>one</p>\n<p>two new</p>\n";
inline constexpr const char* kMerged = "<p>ONE mine</p>\n<p>two new</p>\n";

inline std::string BinDir() {
    const char* env = std::getenv("KOR_BIN_DIR");
    return env ? env : proc::SelfDir() + "/../bin";
}

struct RunResult {
    int rc = -1;
    std::string out;
    std::string ui;  // the message boxes and progress texts shown
};

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class UpgradeFlow : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> init{"init", "--version", "7.0.2"};
        if (pgtest::Wanted()) init.insert(init.end(), {"--data-source", pgtest::NewDatabase()});
        ASSERT_EQ(Host(init).rc, 0);
        job = Host({"upgrade-job", "add", "--site", "Shop", "--document", Doc()}).out;
        job = str::Trim(job);
        ASSERT_FALSE(job.empty());
        ASSERT_TRUE(fs::MakeDirs(P("tmp")).ok());
    }

    std::string Home() const { return home.path(); }
    std::string Doc() const { return path::Join(Home(), "site/shop.ksu"); }
    std::string P(const std::string& name) const { return path::Join(Home(), name); }
    std::string Read(const std::string& name) const {
        auto r = fs::ReadFile(P(name));
        return r ? *r : std::string("<missing>");
    }

    RunResult Host(const std::vector<std::string>& args, const Env& env = {}) {
        std::vector<std::string> argv{"--home", Home()};
        argv.insert(argv.end(), args.begin(), args.end());
        proc::Options o;
        o.setEnv = env;
        o.setEnv.emplace_back("STORLANE_HOME", Home());
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), argv, o);
        RunResult run;
        if (!r) {
            ADD_FAILURE() << r.error().message;
            return run;
        }
        run.rc = r->signal != 0 ? 128 + r->signal : r->exitCode;
        run.out = r->output;
        return run;
    }

    // One site file: old theme, user's backup, new theme; the site copy starts as the user's.
    std::string AddFile(const std::string& name, const std::string& o, const std::string& u, const std::string& n,
                        bool script = false) {
        for (const auto& [dir, text] : {std::pair{"old", o}, {"user", u}, {"new", n}, {"site", u}}) {
            EXPECT_TRUE(fs::MakeDirs(P(std::string(dir) + "/" + path::Parent(name))).ok());
            EXPECT_TRUE(fs::WriteFileAtomic(P(std::string(dir) + "/" + name), text).ok());
        }
        std::vector<std::string> args{"upgrade-file", "add", "--job", job, "--old", P("old/" + name),
                                      "--user", P("user/" + name), "--new", P("new/" + name),
                                      "--upgrade", P("site/" + name)};
        if (script) args.push_back("--script");
        return str::Trim(Host(args).out);
    }

    // Starts the upgrader through the host with scripted answers; its temporary
    // folders go in <home>/tmp.
    RunResult Upgrade(const std::string& answers, const std::string& cancels = "", const Env& extra = {}) {
        const std::string log = P("ui" + std::to_string(++runs) + ".log");
        Env env{{"KOR_UI_ANSWERS", answers},
                {"KOR_UI_LOG", log},
                {"KOR_UI_PROGRESS_CANCEL", cancels},
                {"KOR_UPGRADER_MIN_STAGE_SECONDS", "0"},
                {"TMPDIR", P("tmp")}};
        env.insert(env.end(), extra.begin(), extra.end());
        RunResult run = Host({"run-upgrader", "--site", "Shop"}, env);
        auto text = fs::ReadFile(log);
        run.ui = text ? *text : std::string();
        return run;
    }

    std::string Sql(const std::string& statement) { return str::Trim(Host({"sql", statement}).out); }
    std::string FileStatus(const std::string& id) {
        return Sql("SELECT [nStatus] FROM [UpgradeFiles] WHERE [nID] = " + id);
    }
    std::string JobStatus() { return Sql("SELECT [nStatus] FROM [UpgradeJobs] WHERE [nUpgradeID] = " + job); }

    // What runs left behind: the writer's temporary files anywhere in the home, and
    // anything in the runs' temporary folder.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(Home(), ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const bool inTmp = it->path().parent_path() == std::filesystem::path(P("tmp"));
            if (inTmp || fs::WriteTemporaryOwner(name) != 0) found.push_back(it->path().string());
        }
        return found;
    }

    fs::TempDir home{"kor-upgrade-flow"};
    std::string job;
    int runs = 0;
};

}  // namespace kor::flowtest
