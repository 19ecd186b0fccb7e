// Where web roots and cgi-bin directories usually are: the names the directories page
// tries, in the order it tries them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kor::netwizard {

// The cgi-bin names, for the FTP user name userName: "cgi-bin", "CGI-BIN", "cgibin",
// "CGIBIN", "cgi", "CGI", "cgi-USER", "CGI-USER", "USER-cgi", "USER-CGI", "scripts",
// "SCRIPTS", "Scripts", "cgi-local", "CGI-LOCAL", "local-cgi", "LOCAL-CGI".
std::vector<std::string> CgiBinGuesses(const std::string& userName);

// The three lists of web root names for a web site address, tried one after the
// other, each step going into the folder the previous one found:
//  [0] the server name as written, in lower case and in capitals, then the site name
//      (the whole server name without dots, the part before a single dot, the part
//      between the first and second of several) as written, in lower case, in
//      capitals and capitalised;
//  [1] the usual names ("htdocs", "public_html", "www", "web", "html", ...);
//  [2] for an address with a path: each tail of its folders ("~u/store", "store"),
//      then, when the first folder starts with "~", all of them without it ("u/store").
std::array<std::vector<std::string>, 3> WebRootCandidates(const std::string& webSiteUrl);

}  // namespace kor::netwizard
