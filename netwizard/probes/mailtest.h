// The mail page's server test: "KorvaneMailTest.pl" has sent (or tried to send) a
// test message from the web server; its answer says how far it got.
#pragma once

#include <string>

#include "netwizard/probes/probecontext.h"

namespace kor::netwizard {

// Requests the mail script by GET and judges it. A status other than 200: the mail
// family; no marker or unreadable keys: "The response from the mail test script is
// incomprehensible. ..."; a cancel after reading the keys fails silently; then the
// first of "server:", "connection:", "sockets:", "communications:",
// "authorisation:" that is not "passed" shows its message with the "message:"
// value. True when all passed (the test message was sent).
bool TestMailServer(const ProbeContext& context, const std::string& serverName);
bool JudgeMailServer(const ProbeContext& context, const ScriptAnswer& answer);

}  // namespace kor::netwizard
