// The Perl page's server tests: each requests its (already uploaded) script and
// judges the answer, with the page's messages (unless quiet) and record updates.
// A false result means the test failed and its message (if any) was shown: the
// page throws its own exception. A request that brought no response fails without
// a further message (RequestScript showed its own), unless a test says otherwise.
//
// Each Test* function requests and judges; the Judge* function judges an answer
// that is already there.
#pragma once

#include <string>
#include <vector>

#include "netwizard/probes/probecontext.h"

namespace kor::netwizard {

// "KorvaneSimple.pl" (Perl path and extension). 500, or 200 without the marker:
// "The Perl path appears to be incorrect. ..."; 200 with the script's own source
// (the server shows the file): extensionRejected is set and "The Perl script
// extension is incorrect. ..." is shown (the page then focuses its extension
// field); other statuses: the Perl family.
bool TestPerlLocation(const ProbeContext& context, const std::string& serverName, bool& extensionRejected);
bool JudgePerlLocation(const ProbeContext& context, const ScriptAnswer& answer, bool& extensionRejected);

// "KorvanePerlVersion.pl". 200 without the marker: incomprehensible; a version
// (the number the answer starts with, read in the C locale) below 5.001998: "The
// version of Perl running on your web server is too old. ..."; other statuses: the
// Perl family.
bool TestPerlVersion(const ProbeContext& context, const std::string& serverName);
bool JudgePerlVersion(const ProbeContext& context, const ScriptAnswer& answer);

// "KorvanePost.pl", POST of "KorvaneTest\n". 405, or a 200 answer without the
// posted text: "Your web server is not configured to accept POSTs ..."; 200
// without the marker: incomprehensible; other statuses: the Perl family.
inline constexpr const char* kPostTestBody = "KorvaneTest\n";
bool TestPost(const ProbeContext& context, const std::string& serverName);
bool JudgePost(const ProbeContext& context, const ScriptAnswer& answer);

// "KorvanePerlPackage.pl". Lists strict, Socket, Cwd and File::Copy when they are
// not "passed" ("Some of the Perl packages ..."); with customer accounts sets the
// record's MD5InstalledState from "MD5:" (never listed). No marker or unreadable
// keys: incomprehensible; other statuses: the Perl family.
bool TestPerlPackages(const ProbeContext& context, const std::string& serverName);
bool JudgePerlPackages(const ProbeContext& context, const ScriptAnswer& answer);

// The long GET's query: "DATA=" and 1019 "X" (1024 characters).
std::string LongGetQuery();

// "KorvaneGets.pl" with the long query; the request sets the record's
// NonParsedHeadersState. A 200 answer with the marker that counts fewer than 1024
// query bytes shows the truncation warning, also in quiet calls. Every other
// outcome is accepted silently: this test never fails (only its upload can).
void TestLongGet(const ProbeContext& context, const std::string& serverName);
void JudgeLongGet(const ScriptAnswer& answer);

// "KorvaneHttpTest.pl" with the long query; sets NonParsedHeadersState too. No
// response, or 200 without the marker: accepted. Another status: the Perl family.
// Unreadable keys: incomprehensible; any of "server:", "sockets:", "connection:",
// "communications:" not "passed": "Some of the tests made to check that the web
// server can establish a connection ..." with one line per failure.
bool TestOutboundHttp(const ProbeContext& context, const std::string& serverName);
bool JudgeOutboundHttp(const ProbeContext& context, const ScriptAnswer& answer);

// "KorvaneSearchScript.sh", always quiet: the candidate Perl paths of a 200 answer
// (lines that, trimmed, start with "/" and hold no blank), else none.
std::vector<std::string> SearchPerlLocations(const ProbeContext& context, const std::string& serverName);
std::vector<std::string> CandidatePerlPaths(const ScriptAnswer& answer);

}  // namespace kor::netwizard
