// The CGI-BIN address page's basic test: "KorvaneBasicCgiTest.pl", uploaded under
// its own name, requested by the page itself without following redirects.
#pragma once

#include <string>

namespace kor::netwizard {

enum class BasicCgiVerdict {
    Passed,      // the script ran (or the server found and failed it: 500)
    Failed,      // its message was shown unless quiet
    Redirected,  // 301 to 303: the page reads the Location and asks the user
    NotRun,      // a 2xx whose body is the script's own text: nothing shown, the page
                 // tries the next extension or says the server does not run scripts
};

// A line of the test script's source that its output never holds.
inline constexpr const char* kBasicCgiTestSourceLine = "# KorvaneBasicCgiTest.pl:";

// Judges the answer to the GET of CgiBinUrl followed by the script's name: status
// (as read, any 2xx), its reason phrase and the body of a 2xx answer. A 2xx without
// "Korvane Basic Cgi Test Succeeded" and without the script's source shows "The wizard attempted to test the
// CGI-BIN URL ..."; a status other than 2xx, 500 and 301 to 303 shows "The
// specified CGI-BIN URL or possibly the path to the CGI-BIN is not correct. ..."
// with the status and its reason.
BasicCgiVerdict JudgeBasicCgiTest(bool quiet, int status, const std::string& statusText, const std::string& body);

}  // namespace kor::netwizard
