// The names the directories page tries for the web root and the cgi-bin.
#include "netwizard/pages/webrootsearch.h"

#include "netwizard/net/networkutils.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

// Works byte by byte. The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string ToUpper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// For example "myShop" becomes "Myshop". Empty text is returned unchanged.
std::string Capitalised(const std::string& text) {
    std::string out = str::ToLower(text);
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

// The whole name without dots; the part before a single dot; the part between the
// first and the second of several.
std::string SiteName(const std::string& server) {
    const size_t first = server.find('.');
    if (first == std::string::npos) return server;
    const size_t second = server.find('.', first + 1);
    if (second == std::string::npos) return server.substr(0, first);
    return server.substr(first + 1, second - first - 1);
}

// Joins the parts from index from onward with "/". For {"~u","store"}, from 0 gives "~u/store" and
// from 1 gives "store".
std::string Join(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) out += (out.empty() ? "" : "/") + parts[i];
    return out;
}

}  // namespace

std::vector<std::string> CgiBinGuesses(const std::string& userName) {
    return {"cgi-bin", "CGI-BIN", "cgibin", "CGIBIN", "cgi", "CGI",
            "cgi-" + userName, ToUpper("cgi-" + userName), userName + "-cgi", ToUpper(userName + "-cgi"),
            "scripts", "SCRIPTS", "Scripts", "cgi-local", "CGI-LOCAL", "local-cgi", "LOCAL-CGI"};
}

std::array<std::vector<std::string>, 3> WebRootCandidates(const std::string& webSiteUrl) {
    std::array<std::vector<std::string>, 3> lists;
    // When the address does not parse, server and object are empty, so list 0 holds only empty
    // names and list 2 stays empty.
    const auto url = CNetworkUtils::ParseUrl(webSiteUrl);
    const std::string server = url ? url->server : std::string();
    const std::string object = url ? url->object : std::string();
    const std::string site = SiteName(server);
    lists[0] = {server, str::ToLower(server), ToUpper(server), site, str::ToLower(site), ToUpper(site), Capitalised(site)};
    lists[1] = {"htdocs", "Htdocs", "HTDOCS", "public_html", "PUBLIC_HTML", "web-public", "WEB-PUBLIC", "www", "WWW",
                "wwwroot", "WWWROOT", "www-root", "WWW-ROOT", "webroot", "Webroot", "WebRoot", "WEBROOT", "web", "Web",
                "WEB", "website", "Website", "WebSite", "WEBSITE", "html", "Html", "HTML", "docs", "Docs", "DOCS"};
    if (!object.empty() && object != "/") {
        std::vector<std::string> parts;
        CNetworkUtils::SplitPath(object, parts);
        // Drops a leading "/" part, so that every tail starts at a folder name.
        if (!parts.empty() && parts.front() == "/") parts.erase(parts.begin());
        for (size_t i = 0; i < parts.size(); ++i) lists[2].push_back(Join(parts, i));
        // For "/~u/store" the lists are "~u/store", "store" and then "u/store". Stripping the "~"
        // happens last, so that name is tried after the tails.
        if (!parts.empty() && parts.front()[0] == '~') {
            parts.front().erase(0, 1);
            lists[2].push_back(Join(parts, 0));
        }
    }
    return lists;
}

}  // namespace kor::netwizard
