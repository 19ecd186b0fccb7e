// The Perl page's tests: location, version, POST, packages, long GET, outbound
// HTTP and the shell search for Perl.
#include "netwizard/probes/perltests.h"

#include <map>

#include "netwizard/api/networksettings.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

using probes::Show;

constexpr const char* kPerlPathWrong = "The Perl path appears to be incorrect.  Check the path and try again.";
constexpr const char* kExtensionWrong =
    "The Perl script extension is incorrect.  Try another extension.  You may want to contact your ISP or system "
    "administrator to determine the correct extension.";
constexpr const char* kPostRefused =
    "Your web server is not configured to accept POSTs to CGI scripts.  Contact your ISP or system administrator and "
    "ask them to reconfigure your web server.";

// Hands a status the caller did not handle itself to the shared Perl-tests messages, and returns
// that check's result as the test's result.
bool PerlFamily(const ProbeContext& context, const ScriptAnswer& answer) {
    return CheckScriptStatus(context.quiet, StatusFamily::PerlTests, answer.status, answer.statusText);
}

// Always returns false, so callers can return it straight after the message; what names the test
// in the sentence, e.g. "Perl version test".
bool Incomprehensible(const ProbeContext& context, const char* what) {
    Show(context.quiet, str::Format("The response from the %s is incomprehensible.  Contact your Korvane reseller or "
                                    "Korvane Support as appropriate.",
                                    what));
    return false;
}

// The answer's values for keys; false when one cannot be read.
bool ReadKeys(const ScriptAnswer& answer, std::initializer_list<const char*> keys,
              std::map<std::string, std::string>& values) {
    // values[k] inserts each wanted key with an empty value before parsing; a key left empty never
    // counts as "passed".
    for (const char* k : keys) values[k];
    return ParseScriptAnswer(answer.body, values);
}

// A key that is missing, or holds anything other than exactly "passed" (an empty value included),
// counts as failed.
bool Passed(const std::map<std::string, std::string>& values, const char* key) {
    auto it = values.find(key);
    return it != values.end() && it->second == "passed";
}

}  // namespace

bool JudgePerlLocation(const ProbeContext& context, const ScriptAnswer& answer, bool& extensionRejected) {
    if (!answer.arrived) return false;
    // 500 is taken to mean a wrong Perl path and is handled before the general status check, which
    // would otherwise show the family message.
    if (answer.status == 500) {
        Show(context.quiet, kPerlPathWrong);
        return false;
    }
    if (answer.status != 200) return PerlFamily(context, answer);
    // The source check comes before the marker check, so a body holding the source is reported as
    // an extension problem even if it also holds the marker text.
    if (answer.Contains("# This is the KorvaneSimple.pl script")) {
        // The server handed out the source: it does not run this extension.
        extensionRejected = true;
        Show(context.quiet, kExtensionWrong);
        return false;
    }
    // A 200 answer without the marker is treated like a 500: the Perl path is blamed.
    if (!answer.Contains("KorvaneSimple completed successfully")) {
        Show(context.quiet, kPerlPathWrong);
        return false;
    }
    return true;
}

bool TestPerlLocation(const ProbeContext& context, const std::string& serverName, bool& extensionRejected) {
    return JudgePerlLocation(context, RequestTestScript(context, serverName), extensionRejected);
}

bool JudgePerlVersion(const ProbeContext& context, const ScriptAnswer& answer) {
    if (!answer.arrived) return false;
    if (answer.status != 200) return PerlFamily(context, answer);
    if (!answer.Contains("KorvanePerlVersion completed successfully"))
        return Incomprehensible(context, "Perl version test");
    // The threshold lies just under 5.002, so a reported 5.002 still passes even when it is read
    // as a slightly smaller double.
    const double version = probes::LeadingNumber(answer.body);
    if (version < 5.001998) {
        const std::string shown = probes::FormatFixed6(version);
        Show(context.quiet,
             str::Format("The version of Perl running on your web server is too old.  Storlane requires version 5.002 "
                         "or greater.  The version installed on the web server is %s.  Your path to Perl could be "
                         "pointing to the wrong Perl installation.  Contact your system administrator or ISP and ask "
                         "them to upgrade Perl or to tell you the correct path to a newer version.",
                         shown.c_str()));
        return false;
    }
    return true;
}

bool TestPerlVersion(const ProbeContext& context, const std::string& serverName) {
    return JudgePerlVersion(context, RequestTestScript(context, serverName));
}

bool JudgePost(const ProbeContext& context, const ScriptAnswer& answer) {
    if (!answer.arrived) return false;
    // 405 is reported as POSTs being refused and is checked before the general family.
    if (answer.status == 405) {
        Show(context.quiet, kPostRefused);
        return false;
    }
    if (answer.status != 200) return PerlFamily(context, answer);
    if (!answer.Contains("KorvanePost completed successfully")) return Incomprehensible(context, "CGI POST test");
    // The marker alone is not enough: the answer must also contain the posted text, or the POST is
    // reported as refused.
    if (!answer.Contains(kPostTestBody)) {
        Show(context.quiet, kPostRefused);
        return false;
    }
    return true;
}

bool TestPost(const ProbeContext& context, const std::string& serverName) {
    return JudgePost(context, RequestTestScript(context, serverName, {}, kPostTestBody));
}

bool JudgePerlPackages(const ProbeContext& context, const ScriptAnswer& answer) {
    if (!answer.arrived) return false;
    if (answer.status != 200) return PerlFamily(context, answer);
    const bool md5 = context.record.m_bCustomerAccounts;
    std::map<std::string, std::string> values;
    // The "MD5:" key is read only with customer accounts.
    const bool read = md5 ? ReadKeys(answer, {"strict:", "Socket:", "Cwd:", "File::Copy:", "MD5:"}, values)
                          : ReadKeys(answer, {"strict:", "Socket:", "Cwd:", "File::Copy:"}, values);
    // The keys are read first, but the marker and the parse must both succeed before anything is
    // judged.
    if (!answer.Contains("KorvanePerlPackage completed successfully") || !read)
        return Incomprehensible(context, "Perl package test");
    std::string list;
    const std::pair<const char*, const char*> packages[] = {
        {"strict:", "o strict\r\n"}, {"Socket:", "o Socket\r\n"}, {"Cwd:", "o Cwd\r\n"}, {"File::Copy:", "o File::Copy\r\n"}};
    // Each failing package adds one "o name" line in the fixed order strict, Socket, Cwd,
    // File::Copy; e.g. with Socket and Cwd missing the list is "o Socket\r\no Cwd\r\n".
    for (const auto& [key, line] : packages)
        if (!Passed(values, key)) list += line;
    // MD5InstalledState is updated before the package verdict, so it is set even when the test
    // then fails; MD5 is never listed as missing.
    if (md5) context.record.m_nMD5InstalledState = Passed(values, "MD5:") ? 1 : 0;
    if (!list.empty()) {
        Show(context.quiet, "Some of the Perl packages that Storlane requires have not been installed on the web "
                            "server.  Please contact your ISP or system administrator and ask them to install the "
                            "following Perl packages on the web server:\r\n\r\n" +
                                list);
        return false;
    }
    return true;
}

bool TestPerlPackages(const ProbeContext& context, const std::string& serverName) {
    return JudgePerlPackages(context, RequestTestScript(context, serverName));
}

// The 5 characters of "DATA=" plus 1019 "X" make exactly 1024, the figure JudgeLongGet compares
// against.
std::string LongGetQuery() { return "DATA=" + std::string(1019, 'X'); }

void JudgeLongGet(const ScriptAnswer& answer) {
    // Any answer that is not a 200 with the marker, no answer included, is ignored.
    if (!answer.Is200With("KorvaneGets completed successfully")) return;
    // The number the answer starts with is how many query bytes the script received; 1024 means
    // the whole query arrived, while e.g. 512 triggers the warning.
    const int received = probes::LeadingInteger(answer.body);
    if (received < 1024) {
        // Shown also in quiet calls: a server that cuts GETs breaks orders later.
        Show(false, str::Format("Warning:  Your web server is truncating HTTP GET commands at %d bytes.  This may cause "
                                "problems with the ordering process.  If possible have your system administrator or "
                                "ISP increase the limit to 2048 bytes.",
                                received));
    }
}

void TestLongGet(const ProbeContext& context, const std::string& serverName) {
    // The record's NonParsedHeadersState goes in by pointer so that the request can set it; the
    // judgement itself has no result to return.
    JudgeLongGet(RequestTestScript(context, serverName, LongGetQuery(), {}, &context.record.m_nNonParsedHeadersState));
}

bool JudgeOutboundHttp(const ProbeContext& context, const ScriptAnswer& answer) {
    // No answer counts as a pass, so a missing response never fails the page here.
    if (!answer.arrived) return true;
    if (answer.status != 200) return PerlFamily(context, answer);
    // A 200 without the marker is also accepted, and its keys are then not read.
    if (!answer.Contains("KorvaneHttpTest completed successfully")) return true;
    std::map<std::string, std::string> values;
    if (!ReadKeys(answer, {"server:", "sockets:", "connection:", "communications:"}, values)) {
        Show(context.quiet, "The response from the Perlhttp communications test is incomprehensible.  Contact your "
                            "Korvane reseller or Korvane Support as appropriate.");
        return false;
    }
    std::string list;
    const std::pair<const char*, const char*> checks[] = {
        {"server:", "The CGI script failed to make a DNS lookup for a remote server.\r\n"},
        {"sockets:", "The CGI script failed to open a socket connection to a remote server.\r\n"},
        {"connection:", "The CGI script failed to open a connection to a remote server.\r\n"},
        {"communications:", "The CGI script received an invalid response from a remote server.\r\n"}};
    // Unlike the mail test, every failing check adds its line, in this order, so one message can
    // list up to four causes.
    for (const auto& [key, line] : checks)
        if (!Passed(values, key)) list += line;
    if (!list.empty()) {
        // What was asked of whom: the target is a setting, and a firewall may allow others.
        list += "\r\nThe CGI script tried to fetch http://" + OutboundHttpTestServer() +
                "/ (the wizard's setting OutboundHttpTestServer).\r\n";
        Show(context.quiet, "Some of the tests made to check that the web server can establish a connection to a remote "
                            "server failed.\r\n\r\n" +
                                list);
        return false;
    }
    return true;
}

bool TestOutboundHttp(const ProbeContext& context, const std::string& serverName) {
    return JudgeOutboundHttp(context, RequestTestScript(context, serverName, LongGetQuery(), {},
                                                        &context.record.m_nNonParsedHeadersState));
}

std::vector<std::string> CandidatePerlPaths(const ScriptAnswer& answer) {
    std::vector<std::string> paths;
    if (!answer.arrived || answer.status != 200) return paths;
    // Keeps trimmed lines that start with "/" and hold no space or tab: "  /usr/bin/perl  " gives
    // "/usr/bin/perl", while "/usr/bin/perl 5" and "perl: /usr/bin/perl" are dropped.
    probes::ForEachLine(answer.body, [&](std::string_view line) {
        line = probes::Trim(line);
        if (line.empty() || line.front() != '/') return;
        if (line.find_first_of(" \t") != std::string_view::npos) return;
        paths.emplace_back(line);
    });
    return paths;
}

std::vector<std::string> SearchPerlLocations(const ProbeContext& context, const std::string& serverName) {
    // A copy with quiet set leaves the caller's context unchanged while the request shows no
    // messages.
    ProbeContext quiet = context;
    quiet.quiet = true;
    return CandidatePerlPaths(RequestTestScript(quiet, serverName));
}

}  // namespace kor::netwizard
