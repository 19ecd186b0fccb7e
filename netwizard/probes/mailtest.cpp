// The judgement of the mail test's answer.
#include "netwizard/probes/mailtest.h"

#include <map>

#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"
#include "platform/strings.h"

namespace kor::netwizard {

// Returns false at the first problem, showing a message only where one is given below; a missing
// answer stays silent here.
bool JudgeMailServer(const ProbeContext& context, const ScriptAnswer& answer) {
    if (!answer.arrived) return false;
    if (!CheckScriptStatus(context.quiet, StatusFamily::MailTest, answer.status, answer.statusText)) return false;
    // Every key is seeded with an empty value and the parse must succeed for all six, so the later
    // v[key] lookups never add entries.
    std::map<std::string, std::string> v{{"server:", ""},        {"sockets:", ""},       {"connection:", ""},
                                         {"communications:", ""}, {"authorisation:", ""}, {"message:", ""}};
    if (!answer.Contains("KorvaneMailTest completed successfully") || !ParseScriptAnswer(answer.body, v)) {
        probes::Show(context.quiet, "The response from the mail test script is incomprehensible.  Contact your "
                                    "Korvane reseller or Korvane Support as appropriate.");
        return false;
    }
    // A cancel is checked only once the answer has been read, and it fails without any message.
    if (probes::Cancelled(context.progress)) return false;
    // The first failure in this order decides; each text takes the server's words.
    const std::pair<const char*, const char*> checks[] = {
        {"server:", "The specified mail server address does not appear to be a valid address.  Check the address.  %s"},
        {"connection:", "The specified server does not appear to be running a mail server or the server is down.  %s"},
        {"sockets:", "A generic socket error occurred while testing the mail server.  The error was %s.  Contact your "
                     "Korvane reseller or Korvane Support as appropriate."},
        {"communications:", "The mail server did not allow Storlane to send mail from your web server.  The response "
                            "from the mail server was %s.  Try a different mail server address or contact your system "
                            "administrator or ISP and have them reconfigure the mail server to allow access from your "
                            "web server."},
        {"authorisation:", "Invalid Mail Username/ Password. The response from the server was %s. \r\nPlease check you "
                           "Username/ Password."},
    };
    // The checks run in this fixed order, not the map's alphabetical one: when both "server:" and
    // "sockets:" fail, only the address message appears.
    for (const auto& [key, text] : checks) {
        if (v[key] == "passed") continue;
        // Every "%s" in the text takes the "message:" value, which is never itself checked for
        // "passed".
        probes::Show(context.quiet, str::ReplaceAll(text, "%s", v["message:"]));
        return false;
    }
    return true;
}

// A plain request with no query and no post data.
bool TestMailServer(const ProbeContext& context, const std::string& serverName) {
    return JudgeMailServer(context, RequestTestScript(context, serverName));
}

}  // namespace kor::netwizard
