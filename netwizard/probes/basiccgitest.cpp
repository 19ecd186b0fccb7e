// The basic CGI test's judgement.
#include "netwizard/probes/basiccgitest.h"

#include "netwizard/probes/probetext.h"
#include "platform/strings.h"

namespace kor::netwizard {

BasicCgiVerdict JudgeBasicCgiTest(bool quiet, int status, const std::string& statusText, const std::string& body) {
    if (status >= 200 && status <= 206) {
        if (body.find("Korvane Basic Cgi Test Succeeded") != std::string::npos) return BasicCgiVerdict::Passed;
        // This check runs after the success text, so a body that holds both the success text and
        // the source line counts as Passed.
        if (body.find(kBasicCgiTestSourceLine) != std::string::npos) return BasicCgiVerdict::NotRun;
        probes::Show(quiet, "The wizard attempted to test the CGI-BIN URL by uploading a sample script and executing "
                            "it.  The response did not match the script which indicates that the CGI-BIN URL is not "
                            "correct.  Check the CGI-BIN URL.");
        return BasicCgiVerdict::Failed;
    }
    // 500 is checked only after 2xx has been ruled out; it passes without any look at the body.
    if (status == 500) return BasicCgiVerdict::Passed;
    // 304, 307 and other statuses outside this range fall through to the failure message.
    if (status >= 301 && status <= 303) return BasicCgiVerdict::Redirected;
    // For example, 404 with "Not Found" ends the message with "The web server returned (404)  Not
    // Found".
    probes::Show(quiet, str::Format("The specified CGI-BIN URL or possibly the path to the CGI-BIN is not correct.  "
                                    "Check the CGI-BIN URL and try again.  If the CGI-BIN is correct, return to the "
                                    "first page of the wizard and turn on the button to confirm each setting.  Then "
                                    "progress through the dialogs once again and verify that the path to the cgi-bin "
                                    "is also correct.  The web server returned (%d)  ",
                                    status) +
                            statusText);
    return BasicCgiVerdict::Failed;
}

}  // namespace kor::netwizard
