// Requesting a test script over HTTP and reading its answer lines.
#pragma once

#include <map>
#include <string>

#include "platform/inet/inet.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class NetworkSettings;

// GETs url (POSTs postData when it is not empty, raw, without a content type)
// over connection with the record's proxy settings (a proxy's 407 is answered
// with the record's proxy credentials, then, unless quiet, by asking the user),
// never from a cache. The object path keeps its query string.
//
// True when a response arrived, whatever its status: a status from 200 to 206
// reads as 200 with the whole body (read in pieces of at most 1024 bytes), any
// other status keeps the server's code and reason phrase and leaves body empty.
// When nonParsedHeaders is given and the status is 200 to 206, it is set to 1 when
// the final response's header block (CR LF lines) holds no CR LF "HTTP/1.0 200 OK"
// CR LF after its first character, else 0.
//
// False when no response could be had: sending failed, an unresolved proxy login,
// the status line unreadable, a cancel (checked after sending), or a network error
// (connection reset, time-out, ...). Messages unless quiet; a cancel shows none.
// A server that stops answering fails after the connection's time-outs.
bool RequestScript(bool quiet, inet::HttpConnection& connection, NetworkSettings& record, const std::string& url,
                   ui::ProgressWindow* progress, int& status, std::string& statusText, std::string& body,
                   const std::string& postData = {}, int* nonParsedHeaders = nullptr);

// For every key of keys (in the map's order): its first occurrence in body, then
// blanks and tabs skipped, then the text up to the next LF with trailing white
// space (CR included) removed is its value. False as soon as a key is missing or
// has no LF after it (values found so far are kept).
bool ParseScriptAnswer(const std::string& body, std::map<std::string, std::string>& keys);

// The status families: the two messages that a page shows for a status other than
// 200 (the first for 500, the second, with the code and reason, for every other).
enum class StatusFamily {
    PerlTests,         // the Perl page's scripts
    CatalogPath,       // the catalog path page's scripts
    DirectoryListing,  // the server directory tree
    MailTest,          // the mail page's script
};

// The message a family gives for status (and its reason phrase).
std::string StatusFamilyMessage(StatusFamily family, int status, const std::string& statusText);

// True for 200; otherwise shows the family's message unless quiet and gives false.
bool CheckScriptStatus(bool quiet, StatusFamily family, int status, const std::string& statusText);

}  // namespace kor::netwizard
