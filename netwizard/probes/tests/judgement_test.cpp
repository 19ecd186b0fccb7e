// The judgement of answers that are already there: answer lines, the Perl version
// (also under a locale with a decimal comma), packages, the outbound HTTP test, the
// long GET warning, mail, the catalog search, the basic CGI test and the Perl
// search. The same functions judge the rig's real answers in probes_rig_test.cpp.
#include <gtest/gtest.h>
#include <clocale>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/basiccgitest.h"
#include "netwizard/probes/catalogtests.h"
#include "netwizard/probes/mailtest.h"
#include "netwizard/probes/perltests.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"
#include "netwizard/probes/tests/probesupport.h"
#include "platform/process.h"
#include "platform/strings.h"

namespace kor::netwizard {
namespace {

using testing::Answer;

// A context whose connection is never used: the answers are given.
class JudgementTest : public ::testing::Test {
protected:
    // The connection exists only because ProbeContext needs an HttpConnection reference. Port 9 on
    // loopback is never contacted, because every judged answer is built directly with Answer.
    JudgementTest()
        : m_session(inet::Session::Open("test", inet::AccessType::Direct)),
          m_http(m_session->ConnectHttp("127.0.0.1", 9)) {}
    // Every context refers to the one m_record, so anything a judgement writes into the settings,
    // such as the MD5 state, can be checked on m_record afterwards.
    ProbeContext Context(bool quiet = false) { return ProbeContext{quiet, *m_http, m_record, nullptr}; }

    std::unique_ptr<inet::Session> m_session;
    std::unique_ptr<inet::HttpConnection> m_http;
    NetworkSettings m_record;
};

// Each case asks only for "write:". The value is compared only when parsing succeeds, because a
// failed parse leaves nothing defined to check.
TEST(ParseScriptAnswerTest, Table) {
    struct Case {
        const char* name;
        std::string body;
        bool ok;
        std::string value;  // of "write:"
    };
    // The last case shows the key is found anywhere in the body, even inside "note write: no", and
    // its first occurrence wins. The "no line feed" case shows a value must end with LF to count.
    const Case cases[] = {
        {"plain", "write: passed\n", true, "passed"},
        {"blanks and tabs skipped, CR LF and padding dropped", "write: \t  passed   \r\n", true, "passed"},
        {"empty value stays empty", "write:\nread: passed\n", true, ""},
        {"empty value with a blank", "write: \r\nread: passed\n", true, ""},
        {"no line feed after the value", "write: passed", false, ""},
        {"missing key", "read: passed\n", false, ""},
        {"first occurrence counts", "note write: no\nwrite: passed\n", true, "no"},
    };
    for (const Case& c : cases) {
        // keys is rebuilt for each case, so a value parsed in one case cannot carry into the next.
        std::map<std::string, std::string> keys{{"write:", ""}};
        EXPECT_EQ(ParseScriptAnswer(c.body, keys), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(keys["write:"], c.value) << c.name;
        }
    }
}

TEST(StatusFamilyTest, MessagesTakeTheReasonAsText) {
    // The reason "Busy %s %d" appears verbatim in the message. This shows it is inserted as plain
    // text and never used as a format string.
    EXPECT_EQ(StatusFamilyMessage(StatusFamily::MailTest, 503, "Busy %s %d"),
              "A general server error occurred while the wizard was running tests on the mail server.  The web server "
              "reported 503 - Busy %s %d.  Try again or contact your ISP or system administrator to resolve the "
              "problem.");
    // For DirectoryListing with status 500, the message blames the script and mentions neither the
    // status nor the reason.
    EXPECT_EQ(StatusFamilyMessage(StatusFamily::DirectoryListing, 500, "x"),
              "A Perl script did not execute properly while the wizard was requesting directory information from the "
              "web server.  Contact your Korvane reseller or Korvane Support as appropriate.");
    EXPECT_TRUE(CheckScriptStatus(false, StatusFamily::PerlTests, 200, "OK"));
}

TEST_F(JudgementTest, PerlVersionTable) {
    struct Case {
        const char* body;
        bool ok;
        const char* shown;  // the version as the message shows it
    };
    // 5.001998 passes while 5.001 fails, so the limit lies between them. A failure shows the
    // version with six decimals. " +4.5e0 perl" reads as 4.5, so leading blanks, a sign and an
    // exponent are accepted and trailing text is ignored. A body with no number shows 0.000000.
    const Case cases[] = {
        {"5.036000\nKorvanePerlVersion completed successfully\n", true, ""},
        {"5.00503\nKorvanePerlVersion completed successfully\n", true, ""},
        {"5.002\nKorvanePerlVersion completed successfully\n", true, ""},
        {"5.001998\nKorvanePerlVersion completed successfully\n", true, ""},
        {"5.001\nKorvanePerlVersion completed successfully\n", false, "is 5.001000."},
        {" +4.5e0 perl\nKorvanePerlVersion completed successfully\n", false, "is 4.500000."},
        {"KorvanePerlVersion completed successfully\n", false, "is 0.000000."},
    };
    for (const Case& c : cases) {
        // A fresh Sandbox per case keeps each log separate, so the text found belongs to this case
        // only.
        netwizard::testing::Sandbox box;
        EXPECT_EQ(JudgePerlVersion(Context(), Answer(200, c.body)), c.ok) << c.body;
        if (!c.ok) {
            EXPECT_NE(box.LogText().find(c.shown), std::string::npos) << c.body << box.LogText();
        }
    }
}

// A locale with a decimal comma must change neither reading nor showing a version.
TEST_F(JudgementTest, PerlVersionIgnoresTheLocale) {
    // localedef builds a locale into a temporary folder from a definition that holds only
    // LC_NUMERIC, with a comma as the decimal point. LOCPATH makes setlocale look in that folder.
    fs::TempDir dir("kor-locale");
    const std::string source = dir.path() + "/comma";
    testing::WriteText(source, "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    auto made = proc::Run("localedef", {"-c", "-i", source, "-f", "UTF-8", dir.path() + "/xx_XX.utf8"});
    ::setenv("LOCPATH", dir.path().c_str(), 1);
    // Only the numeric category is defined: that is the one that moves the decimal point.
    if (!made || !std::setlocale(LC_NUMERIC, "xx_XX.UTF-8")) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    }
    // Every value is computed while the comma locale is active. The locale is restored before the
    // first EXPECT, so a failing check cannot leave the process in that locale.
    const double parsed = probes::LeadingNumber("5.036000");
    const std::string shown = probes::FormatFixed6(5.001);
    netwizard::testing::Sandbox box;
    const bool ok = JudgePerlVersion(Context(), Answer(200, "5.036000\nKorvanePerlVersion completed successfully\n"));
    const bool old = JudgePerlVersion(Context(), Answer(200, "5.001\nKorvanePerlVersion completed successfully\n"));
    // printed proves the locale really was in effect: under it, printf-style formatting of 2.5
    // gives "2,5".
    const std::string printed = str::Format("%.1f", 2.5);
    std::setlocale(LC_NUMERIC, "C");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(printed, "2,5") << "the locale was not in effect";
    EXPECT_DOUBLE_EQ(parsed, 5.036);
    EXPECT_EQ(shown, "5.001000");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(old);
    EXPECT_NE(box.LogText().find("is 5.001000."), std::string::npos) << box.LogText();
}

// With customer accounts on, a failing MD5 line only sets m_nMD5InstalledState to 0. It is not
// named among the missing packages, and on its own it does not fail the test.
TEST_F(JudgementTest, PackagesListInOrderAndMd5OnlySetsItsState) {
    netwizard::testing::Sandbox box;
    m_record.m_bCustomerAccounts = true;
    m_record.m_nMD5InstalledState = 1;
    // "strict: none" and the Cwd error both count as missing, and they are listed in the order the
    // body gives them. The MD5 error changes only the state.
    const std::string body = "strict: none\nSocket: passed\nCwd: Can't locate Cwd.pm in @INC\nFile::Copy: passed\n"
                             "MD5: Can't locate Digest/MD5.pm in @INC\nKorvanePerlPackage completed successfully\n";
    EXPECT_FALSE(JudgePerlPackages(Context(), Answer(200, body)));
    EXPECT_EQ(m_record.m_nMD5InstalledState, 0);
    // The log holds the message with its line breaks written as the literal text "\r\n", each
    // missing package prefixed by "o ".
    EXPECT_NE(box.LogText().find("on the web server:\\r\\n\\r\\no strict\\r\\no Cwd\\r\\n\t"), std::string::npos)
        << box.LogText();

    // MD5 alone failing is no error; without customer accounts "MD5:" is not even read.
    const std::string md5Only = "strict: passed\nSocket: passed\nCwd: passed\nFile::Copy: passed\nMD5: no\n"
                                "KorvanePerlPackage completed successfully\n";
    EXPECT_TRUE(JudgePerlPackages(Context(), Answer(200, md5Only)));
    // Without customer accounts, the MD5 state stays at 1 although the body has no MD5 line at
    // all.
    m_record.m_bCustomerAccounts = false;
    m_record.m_nMD5InstalledState = 1;
    const std::string noMd5 = "strict: passed\nSocket: passed\nCwd: passed\nFile::Copy: passed\n"
                              "KorvanePerlPackage completed successfully\n";
    EXPECT_TRUE(JudgePerlPackages(Context(), Answer(200, noMd5)));
    EXPECT_EQ(m_record.m_nMD5InstalledState, 1);
}

// An empty ScriptAnswer and a body without the completion marker both pass with nothing logged.
// Only a failing status, or a marked body that reports failures, gives false.
TEST_F(JudgementTest, OutboundHttpAcceptsWhatItCannotJudge) {
    netwizard::testing::Sandbox box;
    ScriptAnswer none;
    EXPECT_TRUE(JudgeOutboundHttp(Context(), none));
    EXPECT_TRUE(JudgeOutboundHttp(Context(), Answer(200, "something else\n")));
    EXPECT_EQ(box.LogText(), "");
    EXPECT_FALSE(JudgeOutboundHttp(Context(), Answer(404, "", "Not Found")));
    const std::string failing = "server: passed\nsockets: passed\nconnection: refused\ncommunications: no\n"
                                "KorvaneHttpTest completed successfully\n";
    EXPECT_FALSE(JudgeOutboundHttp(Context(), Answer(200, failing)));
    // Each failing key adds its own sentence after "failed.": first connection, then
    // communications.
    EXPECT_NE(box.LogText().find("failed.\\r\\n\\r\\nThe CGI script failed to open a connection to a remote "
                                 "server.\\r\\nThe CGI script received an invalid response from a remote server."),
              std::string::npos)
        << box.LogText();
}

TEST_F(JudgementTest, LongGetWarnsBelow1024AlsoWhenQuiet) {
    // The query is exactly 1024 characters and starts with "DATA=". The script answers with the
    // length it received, so 1023 means one byte was lost.
    EXPECT_EQ(LongGetQuery().size(), 1024u);
    EXPECT_EQ(LongGetQuery().substr(0, 5), "DATA=");
    struct Case {
        const char* body;
        bool warns;
    };
    const Case cases[] = {
        {"1023\nKorvaneGets completed successfully\n", true},
        {"1024\nKorvaneGets completed successfully\n", false},
        {"12\n", false},  // no marker: accepted silently
    };
    for (const Case& c : cases) {
        netwizard::testing::Sandbox box;
        // JudgeLongGet takes no quiet flag, so whether the warning shows depends only on the
        // answer.
        JudgeLongGet(Answer(200, c.body));
        EXPECT_EQ(box.LogText().find("truncating HTTP GET commands at 1023 bytes") != std::string::npos, c.warns)
            << c.body;
    }
}

TEST_F(JudgementTest, MailReportsTheFirstFailureOnly) {
    netwizard::testing::Sandbox box;
    // Both "server" and "authorisation" fail, but only the first failure is reported. The
    // "message:" text "no such host 50%s" is appended exactly as given, with %s untouched.
    const std::string body = "server: failed\nsockets: passed\nconnection: passed\ncommunications: passed\n"
                             "authorisation: failed\nmessage: no such host 50%s\n"
                             "KorvaneMailTest completed successfully\n";
    EXPECT_FALSE(JudgeMailServer(Context(), Answer(200, body)));
    const std::string log = box.LogText();
    EXPECT_NE(log.find("The specified mail server address does not appear to be a valid address.  Check the "
                       "address.  no such host 50%s"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Invalid Mail Username"), std::string::npos) << log;
}

TEST_F(JudgementTest, CatalogSearchNeedsMarkerKeysAndPassed) {
    netwizard::testing::Sandbox box;
    const char* marker = "KorvaneStorlaneSearch completed successfully\n";
    // A path is returned only for a 200 status with the marker and "path: passed", and the name
    // gets a trailing slash: "../www/kcatalog" becomes "../www/kcatalog/".
    EXPECT_EQ(JudgeCatalogSearch(Context(), Answer(200, std::string("path: passed\nname: ../www/kcatalog\n") + marker)),
              std::optional<std::string>("../www/kcatalog/"));
    EXPECT_EQ(JudgeCatalogSearch(Context(), Answer(200, std::string("path: not found\nname: \n") + marker)),
              std::nullopt);
    EXPECT_EQ(JudgeCatalogSearch(Context(), Answer(200, "path: passed\nname: x\n")), std::nullopt);
    EXPECT_EQ(JudgeCatalogSearch(Context(), Answer(500, "")), std::nullopt);
    // Four calls, two of them failures, and the log is still empty.
    EXPECT_EQ(box.LogText(), "") << "the search is always quiet";
}

TEST_F(JudgementTest, PerlSearchCandidates) {
    // Lines are trimmed and blank lines skipped. A path with a blank inside ("/opt/my
    // perl/bin/perl") and a bare "perl" are dropped. The last line counts even without a line
    // feed.
    const ScriptAnswer a = Answer(200, "  /usr/bin/perl  \n\n/opt/my perl/bin/perl\nperl\n/usr/local/bin/perl5");
    EXPECT_EQ(CandidatePerlPaths(a), (std::vector<std::string>{"/usr/bin/perl", "/usr/local/bin/perl5"}));
    // A non-200 answer gives no candidates, whatever its body holds.
    EXPECT_TRUE(CandidatePerlPaths(Answer(404, "/usr/bin/perl\n", "Not Found")).empty());
}

// A 500 counts as Passed because the server found the script at that address. A 302 has its own
// verdict. The script's source returned as a file is NotRun, with no message.
TEST(BasicCgiTestTest, VerdictTable) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        BasicCgiVerdict verdict;
        const char* message;
    };
    const Case cases[] = {
        {"ran", 200, "Korvane Basic Cgi Test Succeeded\n", BasicCgiVerdict::Passed, ""},
        {"found but failed", 500, "", BasicCgiVerdict::Passed, ""},
        {"redirect", 302, "", BasicCgiVerdict::Redirected, ""},
        {"other page", 200, "<html>", BasicCgiVerdict::Failed, "The response did not match the script"},
        // Handed out as a file: the page decides what to say.
        {"source", 200, "#!/usr/bin/perl\n# KorvaneBasicCgiTest.pl: proves\n", BasicCgiVerdict::NotRun, ""},
        {"not found", 404, "", BasicCgiVerdict::Failed, "The web server returned (404)  Not Found"},
    };
    for (const Case& c : cases) {
        netwizard::testing::Sandbox box;
        // "Not Found" is passed as the status text in every case, but only the 404 case shows it.
        // An empty expected message is always found, so those cases assert nothing about the log.
        EXPECT_EQ(JudgeBasicCgiTest(false, c.status, "Not Found", c.body), c.verdict) << c.name;
        EXPECT_NE(box.LogText().find(c.message), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace kor::netwizard
