// storlane-host's command line as users and scripts meet it: help and version on every
// command, and usage errors that name the argument and exit 2. Run as a real child.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"

using namespace kor;

namespace {

class HostCli : public ::testing::Test {
protected:
    proc::Outcome Host(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", m_home});
        auto r = proc::Run(path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host"), args);
        EXPECT_TRUE(r) << r.error().message;
        return r ? *r : proc::Outcome{};
    }
    static std::string Joined(const std::vector<std::string>& args) {
        std::string out;
        for (const auto& a : args) out += (out.empty() ? "" : " ") + a;
        return out;
    }

    fs::TempDir m_dir{"kor-host-cli"};
    std::string m_home = path::Join(m_dir.path(), "home");
};

TEST_F(HostCli, EveryCommandAnswersHelpWithItsUsageAndExitStatuses) {
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"-h"}, {"help"}, {"help", "net"}, {"init", "--help"}, {"reg", "-h"}, {"sql", "--help"},
        {"upgrade-job", "--help"}, {"upgrade-file", "add", "--help"}, {"run-upgrader", "--help"},
        {"demo", "--help"}, {"demo", "upgrade", "-h"}, {"wizard", "--help"}, {"net", "request", "--help"},
        {"psp", "call", "--help"},
    };
    for (const auto& ask : asks) {
        const proc::Outcome r = Host(ask);
        EXPECT_EQ(r.exitCode, 0) << Joined(ask) << "\n" << r.output;
        EXPECT_EQ(r.output.rfind("usage: storlane-host", 0), 0u) << Joined(ask) << "\n" << r.output;
        EXPECT_NE(r.output.find("Exit status:"), std::string::npos) << Joined(ask) << "\n" << r.output;
    }
    // The per-command usage is the command's own.
    EXPECT_NE(Host({"net", "--help"}).output.find("--proxy-mode"), std::string::npos);
    EXPECT_NE(Host({"help", "upgrade-file"}).output.find("--upgrade P"), std::string::npos);
    // Nothing was created: help touches no home.
    EXPECT_FALSE(fs::Exists(m_home));
}

TEST_F(HostCli, VersionAnywhereButInitsOwnOption) {
    for (const std::vector<std::string>& ask : {std::vector<std::string>{"--version"}, {"net", "--version"},
                                                {"demo", "upgrade", "--version"}}) {
        const proc::Outcome r = Host(ask);
        EXPECT_EQ(r.exitCode, 0) << Joined(ask);
        EXPECT_EQ(r.output, "storlane-host (Storlane add-ons) 7.0.0\n") << Joined(ask);
    }
}

TEST_F(HostCli, UsageErrorsNameTheArgumentAndExitTwo) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* named;  // in the message
    } rows[] = {
        {"no command", {}, "a command is missing"},
        {"unknown command", {"frobnicate"}, "'frobnicate'"},
        {"init option", {"init", "--bogus"}, "'--bogus'"},
        {"init version without value", {"init", "--version"}, "--version needs a value"},
        {"reg verb", {"reg", "list"}, "'list'"},
        {"reg DWORD", {"reg", "set", "HKLM\\Software\\X", "n", "12ab", "--dword"}, "'12ab'"},
        {"sql without statement", {"sql"}, "exactly one statement"},
        {"job option", {"upgrade-job", "add", "--site", "S", "--documnet", "d.ksu"}, "'--documnet'"},
        {"file option value", {"upgrade-file", "list", "--job"}, "--job needs a value"},
        {"file stray word", {"upgrade-file", "list", "--job", "1", "extra"}, "'extra'"},
        {"run-upgrader without site", {"run-upgrader"}, "--site S is missing"},
        {"run-upgrader document value", {"run-upgrader", "--document"}, "--document needs a value"},
        {"demo option", {"demo", "upgrade", "--fast"}, "'--fast'"},
        {"demo name", {"demo", "dance"}, "'dance'"},
        {"wizard out of range", {"wizard", "--ssl-mode", "3", "--dump"}, "SslMode"},
        {"wizard option", {"wizard", "--sets", "A=1"}, "'--sets'"},
        {"net required option", {"net", "list", "--server", "127.0.0.1"}, "--user is required"},
        {"net option of another command", {"net", "list", "--server", "h", "--user", "u", "--local", "f"}, "'--local'"},
        {"net proxy mode", {"net", "request", "http://127.0.0.1/", "--proxy-mode", "sometimes"}, "'sometimes'"},
        {"net password on the line", {"net", "put", "--password", "x"}, "--password-file"},
        {"psp call", {"psp", "call", "X"}, "PROGID and METHOD"},
        {"psp command", {"psp", "dance"}, "'dance'"},
    };
    for (const Row& row : rows) {
        const proc::Outcome r = Host(row.args);
        EXPECT_EQ(r.exitCode, 2) << row.name << "\n" << r.output;
        EXPECT_NE(r.output.find(row.named), std::string::npos) << row.name << "\n" << r.output;
    }
}

}  // namespace
