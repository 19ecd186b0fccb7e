// The host's data on one PostgreSQL server shared by several programs at once:
// two site upgrades and a payment settings save lose no row, and a server that goes
// away in the middle of an upgrade loses nothing already written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "tests/pg/pgserver.h"

namespace {

using namespace kor;
using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the host program as separate processes against one PostgreSQL database to check that
// concurrent writers lose nothing. SharedServer keeps a temporary folder and runs the host with
// its home inside that folder. It builds upgrade jobs whose files are compared through a copied
// upgrader beside a diff wrapper that sleeps, so that runs overlap. Results are read back through
// the host's sql command, which prints one row per line with tab-separated columns. Call Init
// first for each database, then MakeSlowTool before any Upgrade.
struct Outcome {
    int rc = -1;
    std::string out;
};

// KOR_BIN_DIR overrides where the host and upgrader binaries are found; otherwise they come from
// the bin folder beside this executable's folder.
std::string BinDir() {
    const char* env = std::getenv("KOR_BIN_DIR");
    return env ? env : proc::SelfDir() + "/../bin";
}

class SharedServer : public ::testing::Test {
protected:
    std::string P(const std::string& name) const { return path::Join(m_dir.path(), name); }

    // Every call puts --home ahead of its own arguments, so all calls in one test share the host's
    // state. A failed launch becomes rc -1 with the error text as output. A death by signal
    // becomes 128 plus the signal, so any abnormal end gives a nonzero rc.
    Outcome Host(const std::vector<std::string>& args, const Env& env = {}) const {
        std::vector<std::string> argv{"--home", P("home")};
        argv.insert(argv.end(), args.begin(), args.end());
        proc::Options o;
        o.setEnv = env;
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), argv, o);
        if (!r) return {-1, r.error().message};
        return {r->signal ? 128 + r->signal : r->exitCode, r->output};
    }
    // Trimmed so that comparisons don't depend on trailing whitespace.
    std::string Sql(const std::string& statement) const { return str::Trim(Host({"sql", statement}).out); }

    void Init(const std::string& url) {
        const Outcome r = Host({"init", "--version", "7.0.2", "--data-source", url});
        ASSERT_EQ(r.rc, 0) << r.out;
    }

    // A site whose files all need the comparison tool: odd ones untouched by the
    // user (the new theme's copy wins), even ones edited by the user only (kept).
    // Returns the job's id.
    std::string AddSite(const std::string& site, int files) {
        // The job's id is whatever the host prints, trimmed.
        const std::string job =
            str::Trim(Host({"upgrade-job", "add", "--site", site, "--document", P(site + "/doc.ksu")}).out);
        for (int i = 0; i < files; ++i) {
            const std::string name = str::Format("f%02d.html", i);
            // Even-numbered files carry a user edit while the new theme keeps the old text. For
            // i=0, user is "<p>mine f00.html</p>" and new equals old, so the edit should survive.
            // For i=1, user equals old and new is "<p>new f01.html</p>", so the new copy should
            // win.
            const bool userEdited = i % 2 == 0;
            const std::string old = "<p>" + name + "</p>\n";
            const std::string user = userEdited ? "<p>mine " + name + "</p>\n" : old;
            const std::string fresh = userEdited ? old : "<p>new " + name + "</p>\n";
            // The site copy starts as the user's copy; it is the upgrade target that the tests
            // read afterwards.
            for (const auto& [dir, text] : {std::pair{"old", old}, {"user", user}, {"new", fresh}, {"site", user}}) {
                EXPECT_TRUE(fs::MakeDirs(P(site + "/" + dir)).ok());
                EXPECT_TRUE(fs::WriteFileAtomic(P(site + "/" + dir + "/" + name), text).ok());
            }
            // The file row's rc isn't checked here; a missing row shows up later in the Statuses
            // and COUNT checks.
            Host({"upgrade-file", "add", "--job", job, "--old", P(site + "/old/" + name), "--user",
                  P(site + "/user/" + name), "--new", P(site + "/new/" + name), "--upgrade", P(site + "/site/" + name)});
        }
        return job;
    }

    // The upgrader as the host starts it, comparing with a tool that takes its time,
    // so that runs overlap.
    Outcome Upgrade(const std::string& site) const {
        // Each site logs to its own UI file, so the concurrent runs don't share one log and the
        // failure test can read Shop.ui.log.
        return Host({"run-upgrader", "--site", site}, {{"KOR_UPGRADER", P("tool/KorSiteUpgrader")},
                                                       {"KOR_UPGRADER_DIFF_TOOL", "1"},
                                                       {"KOR_UI_ANSWERS", ""},
                                                       {"KOR_UI_LOG", P(site + ".ui.log")},
                                                       {"KOR_UPGRADER_MIN_STAGE_SECONDS", "0"}});
    }
    // Copies the upgrader into tool/ next to a shell script named diff. The script sleeps `delay`
    // seconds and then runs diff with the same arguments. The chmod makes the script executable.
    void MakeSlowTool(const char* delay) {
        ASSERT_TRUE(fs::MakeDirs(P("tool")).ok());
        ASSERT_TRUE(fs::CopyFileAtomic(path::Join(BinDir(), "KorSiteUpgrader"), P("tool/KorSiteUpgrader")).ok());
        ASSERT_TRUE(fs::WriteFileAtomic(P("tool/diff"), std::string("#!/bin/sh\nsleep ") + delay + "\nexec diff \"$@\"\n").ok());
        ASSERT_EQ(::chmod(P("tool/diff").c_str(), 0755), 0);
    }

    // One status per file row of the job, in id order, separated by newlines.
    std::string Statuses(const std::string& job) const {
        return Sql("SELECT [nStatus] FROM [UpgradeFiles] WHERE [nUpgradeID] = " + job + " ORDER BY [nID]");
    }

    // Every path the helpers make goes through P, under this per-test folder.
    fs::TempDir m_dir{"kor-pg-shared"};
};

// What Statuses returns when every row has status 1: for files=3 it is "1\n1\n1", with no trailing
// newline, matching the trimmed sql output.
std::string AllSettled(int files) {
    std::string s;
    for (int i = 0; i < files; ++i) s += (i ? "\n" : "") + std::string("1");
    return s;
}

TEST_F(SharedServer, TwoUpgradesAndAPaymentSaveAtOnceLoseNoRow) {
    // A fresh database on the shared server, so rows from other tests can't change the counts.
    Init(pgtest::NewDatabase());
    MakeSlowTool("0.05");
    // 12 files at 0.05 s of diff each keep both upgrades running while the saves happen.
    const int kFiles = 12;
    const std::string shop = AddSite("Shop", kFiles), outlet = AddSite("Outlet", kFiles);
    ASSERT_EQ(Host({"psp", "register", "CashPay"}).rc, 0);
    const std::string provider = str::Trim(
        Host({"psp", "provider", "add", "ProviderName=Shared PSP", "MerchantID=M-1", "MerchantPassword=key 0",
              "ProviderURL=https://psp.example.com", "RemoteProcessScript=pay.pl", "PlugInScriptName=plugin.pl",
              "TemplateName=psp.htm", "SiteSubDirectory=Common"})
            .out);
    ASSERT_FALSE(provider.empty());

    Outcome a, b;
    std::vector<Outcome> saves;
    // The two upgrades run on their own threads while this thread saves three times in a row, each
    // save writing SecretKey "key i".
    std::thread first([&] { a = Upgrade("Shop"); });
    std::thread second([&] { b = Upgrade("Outlet"); });
    for (int i = 1; i <= 3; ++i)
        saves.push_back(Host({"psp", "show", "CashPay", "--provider", provider, "--press",
                              "type:SecretKey=key " + std::to_string(i) + ",save"},
                             {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", m_dir.path()},
                              {"KOR_UI_ANSWERS", "ok"}, {"KOR_UI_LOG", P("psp.ui.log")}}));
    first.join();
    second.join();

    EXPECT_EQ(a.rc, 0) << a.out;
    EXPECT_EQ(b.rc, 0) << b.out;
    for (const Outcome& s : saves) EXPECT_EQ(s.rc, 0) << s.out;
    EXPECT_EQ(Statuses(shop), AllSettled(kFiles));
    EXPECT_EQ(Statuses(outlet), AllSettled(kFiles));
    // Both jobs reach status 3.
    EXPECT_EQ(Sql("SELECT [nUpgradeID], [nStatus] FROM [UpgradeJobs] ORDER BY [nUpgradeID]"),
              shop + "\t3\n" + outlet + "\t3");
    // 24 rows in all: no file row was lost or added twice across the two jobs.
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM [UpgradeFiles]"), std::to_string(2 * kFiles));
    // The third save's key is the one stored as MerchantPassword, and the provider's other fields
    // remain.
    EXPECT_EQ(Sql("SELECT [ID], [MerchantPassword], [ProviderName] FROM [OCCProvider]"), provider + "\tkey 3\tShared PSP");
    // An odd file takes the new theme's copy, and an even one keeps the user's edit.
    EXPECT_EQ(fs::ReadFile(P("Shop/site/f01.html")).value_or(""), "<p>new f01.html</p>\n");
    EXPECT_EQ(fs::ReadFile(P("Outlet/site/f02.html")).value_or(""), "<p>mine f02.html</p>\n");
}

// The server stops while the upgrader works through a site: the run fails, the
// rows it wrote before stay, and once the server is back the next run finishes.
TEST_F(SharedServer, ServerGoneMidUpgradeLosesNothingWritten) {
    // A server of its own, not the shared one, because this test stops it.
    auto server = pgtest::Start(P("cluster"));
    ASSERT_TRUE(server) << server.error().message;
    Init("postgresql://" + server->user + "@127.0.0.1:" + std::to_string(server->port) + "/postgres");
    // 16 files at 0.3 s each leave several seconds in which to stop the server mid-run.
    MakeSlowTool("0.3");
    const int kFiles = 16;
    const std::string job = AddSite("Shop", kFiles);

    Outcome cut;
    std::thread run([&] { cut = Upgrade("Shop"); });
    std::string before;
    // Wrapping in newlines lets a "1" on the first or last line match, while a value such as "10"
    // doesn't. For "1\n0" the check sees "\n1\n0\n", which matches.
    const auto settledOne = [&] { return ("\n" + before + "\n").find("\n1\n") != std::string::npos; };
    // Polls at most 400 times at 25 ms, about 10 s, until some file row has settled.
    for (int i = 0; i < 400 && !settledOne(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        before = Statuses(job);
    }
    ASSERT_TRUE(settledOne()) << before;
    ASSERT_TRUE(pgtest::Stop(*server));
    run.join();
    // The log is read before the restart, so it shows only the failed run.
    const std::string ui = fs::ReadFile(P("Shop.ui.log")).value_or("");
    ASSERT_TRUE(pgtest::Restart(*server));

    EXPECT_NE(cut.rc, 0) << cut.out << ui;
    EXPECT_NE(ui.find("KorvaneStorlane7"), std::string::npos) << ui;
    const std::string after = Statuses(job);
    // Every row settled before the server went is still settled.
    const auto was = str::Split(before, '\n'), is = str::Split(after, '\n');
    // All 16 rows are still there after the restart.
    ASSERT_EQ(is.size(), static_cast<size_t>(kFiles)) << after;
    for (size_t i = 0; i < was.size(); ++i) {
        if (was[i] == "1") EXPECT_EQ(is[i], "1") << "file row " << i;
    }
    // The interrupted job must not be marked complete.
    EXPECT_NE(Sql("SELECT [nStatus] FROM [UpgradeJobs] WHERE [nUpgradeID] = " + job), "3");

    // The next run finishes the rows the cut run left.
    const Outcome next = Upgrade("Shop");
    EXPECT_EQ(next.rc, 0) << next.out << fs::ReadFile(P("Shop.ui.log")).value_or("");
    EXPECT_EQ(Statuses(job), AllSettled(kFiles));
    EXPECT_EQ(Sql("SELECT [nStatus] FROM [UpgradeJobs] WHERE [nUpgradeID] = " + job), "3");
    EXPECT_TRUE(pgtest::Stop(*server));
}

}  // namespace
