// storlane-host's command line as users and scripts meet it: help and version on every
// command, and usage errors that name the argument and exit 2. Run as a real child.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"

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
        {"psp", "call", "--help"}, {"psp", "show", "--help"}, {"help", "--help"},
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
                                                {"demo", "upgrade", "--version"}, {"psp", "show", "--version"},
                                                {"help", "--version"}}) {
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

// ---- Every command's documented options are its own ---------------------------------
// The synopsis lines of every command's usage are the table: each option they show is
// given (with sample values) followed by an option nobody has, which the command must
// name in its usage error. So a documented option the parser does not take, or a
// global flag (--version, --help) that swallows an option or its value, fails here.

constexpr const char* kVersionLine = "storlane-host (Storlane add-ons)";

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The synopsis lines of a usage text, continuation lines joined, "storlane-host" and
// "[--home DIR]" left out.
std::vector<std::vector<std::string>> Synopses(const std::string& usage) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : str::Split(usage, '\n')) {
        std::vector<std::string> words = Tokens(line);
        if (words.empty()) break;
        if (words[0] == "usage:") words.erase(words.begin());
        if (words[0] == "storlane-host") {
            words.erase(words.begin());
            if (words.size() >= 2 && words[0] == "[--home") words.erase(words.begin(), words.begin() + 2);
            out.push_back(words);
        } else if (line[0] == ' ' && !out.empty() && (words[0].rfind("--", 0) == 0 || words[0][0] == '[')) {
            out.back().insert(out.back().end(), words.begin(), words.end());
        } else {
            break;
        }
    }
    return out;
}

std::string Bare(std::string word) {
    while (!word.empty() && (word.front() == '[')) word.erase(0, 1);
    while (!word.empty() && (word.back() == ']' || word.back() == '.')) word.pop_back();
    return word;
}

bool IsOptionWord(const std::string& word) { return Bare(word).rfind("--", 0) == 0; }

// A value of the kind a metavariable names, good enough to get past the parser.
std::string Sample(const std::string& meta) {
    static const std::map<std::string, std::string> samples = {
        {"N", "1"}, {"ID", "1"}, {"V", "7.5.1"}, {"H[:PORT", "127.0.0.1:9"}, {"H:PORT", "127.0.0.1:9"},
        {"NAME=VALUE", "SslMode=0"}, {"MODE", "644"}, {"LIST", "yes"}, {"ACTIONS", "validate"},
        {"MODULE", "CashPay"}, {"URL", "http://127.0.0.1:9/"}, {"KEY", "HKLM\\Software\\X"}, {"TYPE", "VALUE"},
    };
    const std::string bare = Bare(meta);
    if (bare.find('|') != std::string::npos) return bare.substr(0, bare.find('|'));
    auto it = samples.find(bare);
    return it != samples.end() ? it->second : "x";
}

struct OptionCase {
    std::string line;           // for the failure message
    std::vector<std::string> args;
};

// For one synopsis line: the command words with its required arguments, then each
// option in turn with sample values.
std::vector<OptionCase> CasesOf(const std::vector<std::string>& synopsis) {
    std::vector<std::string> prefix;
    size_t i = 0;
    for (; i < synopsis.size() && !IsOptionWord(synopsis[i]) && synopsis[i][0] != '['; ++i) {
        if (synopsis[i] == "|") return {};  // alternatives without options
        const bool meta = std::isupper(static_cast<unsigned char>(synopsis[i][0])) != 0;
        prefix.push_back(meta ? Sample(synopsis[i]) : synopsis[i]);
    }
    std::vector<OptionCase> cases;
    std::string line;
    for (const auto& w : synopsis) line += w + " ";
    for (; i < synopsis.size(); ++i) {
        if (!IsOptionWord(synopsis[i])) continue;
        OptionCase c{line, prefix};
        const std::string option = Bare(synopsis[i]);
        c.args.push_back(option);
        const bool closed = synopsis[i].back() == ']';
        for (size_t j = i + 1; !closed && j < synopsis.size() && !IsOptionWord(synopsis[j]) && synopsis[j] != "|" &&
                               synopsis[j][0] != '[' && !str::StartsWithNoCase(synopsis[j], "ARGS");
             ++j) {
            c.args.push_back(Sample(synopsis[j]));
            if (synopsis[j].find(']') != std::string::npos) break;
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

TEST_F(HostCli, EveryDocumentedOptionIsTheCommandsOwn) {
    // run-upgrader --site starts the upgrader: here it cannot be started, and says so.
    // (CTest runs each test in a process of its own.)
    ::setenv("KOR_UPGRADER", path::Join(m_dir.path(), "no-upgrader").c_str(), 1);
    // The commands, as the main usage lists them.
    std::set<std::string> commands;
    bool inList = false;
    for (const std::string& line : str::Split(Host({"--help"}).output, '\n')) {
        if (line == "commands:") inList = true;
        else if (inList && line.rfind("  ", 0) != 0) break;
        else if (inList && line.size() > 2 && line[2] != ' ') commands.insert(Tokens(line)[0]);
    }
    ASSERT_TRUE(commands.count("upgrade-job")) << "the main usage lists no commands";

    std::set<std::string> seen;  // synopsis lines shared by two commands run once
    for (const std::string& command : commands) {
        const proc::Outcome help = Host({"help", command});
        ASSERT_EQ(help.exitCode, 0) << command;
        for (const auto& synopsis : Synopses(help.output)) {
            const std::vector<OptionCase> cases = CasesOf(synopsis);
            if (cases.empty() || !seen.insert(cases[0].line).second) continue;
            const bool passesArgsOn = std::any_of(synopsis.begin(), synopsis.end(),
                                                  [](const std::string& w) { return Bare(w) == "ARGS"; });
            for (OptionCase c : cases) {
                const std::string given = Joined(c.args);
                if (passesArgsOn) {
                    // The words after the options go to the program or member called:
                    // an option's value that looks like --version is still its value.
                    if (c.args.size() < 2 || c.args.back() == c.args.front()) continue;
                    c.args.back() = "--version";
                    const proc::Outcome r = Host(c.args);
                    EXPECT_EQ(r.output.find(kVersionLine), std::string::npos) << Joined(c.args) << "\n" << r.output;
                    continue;
                }
                c.args.push_back("--no-such-option");
                proc::Outcome r = Host(c.args);
                EXPECT_EQ(r.exitCode, 2) << given << " (from: " << c.line << ")\n" << r.output;
                EXPECT_NE(r.output.find("'--no-such-option'"), std::string::npos)
                    << given << " (from: " << c.line << ")\n" << r.output;
                EXPECT_EQ(r.output.find(kVersionLine), std::string::npos) << given << "\n" << r.output;
                // A value that looks like a global flag belongs to the option too.
                if (c.args.size() >= 3 && !IsOptionWord(c.args[c.args.size() - 2])) {
                    c.args[c.args.size() - 2] = "--version";
                    r = Host(c.args);
                    EXPECT_EQ(r.exitCode, 2) << Joined(c.args) << "\n" << r.output;
                    EXPECT_EQ(r.output.find(kVersionLine), std::string::npos) << Joined(c.args) << "\n" << r.output;
                }
            }
        }
    }
}

TEST_F(HostCli, UpgradeJobVersionIsTheJobsHostVersion) {
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    const proc::Outcome added =
        Host({"upgrade-job", "add", "--site", "Shop", "--document", path::Join(m_dir.path(), "s.ksu"), "--version", "7.5.1"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    const std::string id = str::Trim(added.output);
    ASSERT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << "not a job ID: " << added.output;
    const proc::Outcome shown = Host({"upgrade-job", "show", id});
    EXPECT_NE(shown.output.find("sJobVersion\t7.5.1\n"), std::string::npos) << shown.output;
}

TEST_F(HostCli, AHomeNeverInitialisedIsNamedWithTheCommandThatMakesIt) {
    for (const std::vector<std::string>& ask :
         {std::vector<std::string>{"psp", "provider", "add", "ProviderName=Test"}, {"psp", "show", "CashPay", "--provider", "1"},
          {"upgrade-job", "show", "1"}, {"sql", "SELECT 1"}}) {
        const proc::Outcome r = Host(ask);
        EXPECT_EQ(r.exitCode, 1) << Joined(ask) << "\n" << r.output;
        EXPECT_NE(r.output.find("the home " + m_home + " was never initialised"), std::string::npos)
            << Joined(ask) << "\n" << r.output;
        EXPECT_NE(r.output.find("run 'storlane-host --home " + m_home + " init' first"), std::string::npos)
            << Joined(ask) << "\n" << r.output;
    }
}

}  // namespace
