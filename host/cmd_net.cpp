// storlane-host net commands: drive the wizard's network layer by hand (see kNetUsage).
// Passwords come from a file ("-" reads standard input), never from the command line.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/ftptls.h"
#include "netwizard/net/proxysession.h"
#include "platform/paths.h"

namespace kor::host {

namespace {

using netwizard::NetworkSettings;

// Printed by UsageError and AnswerHelp; the options it lists must stay in step with kNetCommands,
// which is what Parse actually accepts.
constexpr const char* kNetUsage =
    "usage: storlane-host net chmod --server H[:PORT] --user U [--password-file F] --dir D [--dir2 D2]\n"
    "                               --file NAME --mode MODE [--passive] [--tls N]\n"
    "       storlane-host net request URL [--post DATA] [--proxy-mode none|default|proxy] [--proxy H:PORT]\n"
    "                                 [--proxy-user U --proxy-password-file F] [--no-dialogs]\n"
    "       storlane-host net put --server H[:PORT] --user U [--password-file F] [--dir D] --local FILE\n"
    "                             [--ascii] [--passive] [--tls N]\n"
    "       storlane-host net list --server H[:PORT] --user U [--password-file F] [--dir D] [--passive] [--tls N]\n"
    "       storlane-host net trust --server H:PORT --fingerprint SHA256\n"
    "Tries the network wizard's network layer by hand.\n"
    "  chmod    changes a file's permissions over the wizard's own FTP control connection (MODE:\n"
    "           3 or 4 octal digits); --dir2 is tried when the file is not in --dir\n"
    "  request  GET (or POST DATA) a URL over HTTP or HTTPS, directly, through the system's\n"
    "           proxy settings (--proxy-mode default) or through --proxy; prints the status line\n"
    "           and the answer; --no-dialogs never asks for a proxy login\n"
    "  put      stores a local file in the FTP folder (--ascii: as text, CR LF line ends)\n"
    "  list     prints the FTP folder and its entries (dir/file and name, tab-separated)\n"
    "  trust    trusts the FTP server certificate with this SHA-256 fingerprint for that server\n"
    "           (as a refused certificate's message names both), though it does not verify\n"
    "Passwords are read from the first line of a file (\"-\": standard input), never from the\n"
    "command line. --passive uses passive FTP data connections. --tls: 0 plain FTP, 1 FTP over\n"
    "TLS when the server offers it (the default), 2 TLS required; put and list say on standard\n"
    "error whether the login went over TLS, chmod when it did.\n"
    "Environment: http_proxy, https_proxy, ftp_proxy and no_proxy are the system's proxy settings;\n"
    "KOR_CA_FILE adds a trusted CA certificate file (HTTPS, and FTP over TLS unless the setting\n"
    "TlsCaFile names one).\n"
    "Exit status: 0 done, 1 failed (cannot connect or log in, refused by the server, an HTTP\n"
    "status of 400 or above: the answer is still printed), 2 usage error.\n";

// The options each command takes (the flags among them take no value), and those it needs.
struct NetCommand {
    // Matched against the first word after "net" by CmdNet.
    const char* name;
    // Every option the command accepts, flags included; Parse rejects any other word that starts
    // with "--", so an option must appear here before the command function can ever see it.
    std::vector<std::string> options;
    // Checked only after all words are parsed, so their order on the command line does not matter;
    // request needs none because its URL is positional and Request checks it itself.
    std::vector<std::string> required;
};
// Command names are distinct, so the lookup in CmdNet finds at most one entry.
const NetCommand kNetCommands[] = {
    {"chmod",
     {"--server", "--user", "--password-file", "--dir", "--dir2", "--file", "--mode", "--passive", "--tls"},
     {"--server", "--user", "--dir", "--file", "--mode"}},
    {"request", {"--post", "--proxy-mode", "--proxy", "--proxy-user", "--proxy-password-file", "--no-dialogs"}, {}},
    {"put", {"--server", "--user", "--password-file", "--dir", "--local", "--ascii", "--passive", "--tls"},
     {"--server", "--user", "--local"}},
    {"list", {"--server", "--user", "--password-file", "--dir", "--passive", "--tls"}, {"--server", "--user"}},
    {"trust", {"--server", "--fingerprint"}, {"--server", "--fingerprint"}},
};

// Parsed command line: values maps each given option to its value (flags to "1"), positional keeps
// every word not starting with "--" in order.
struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;
    bool Has(const std::string& k) const { return values.count(k) != 0; }
    // An absent option reads as the empty string, so callers that must tell absent from empty use
    // Has first.
    std::string Get(const std::string& k) const {
        auto it = values.find(k);
        return it == values.end() ? std::string() : it->second;
    }
};

// The words after the command; false with the reason for an option it does not take.
bool Parse(const Args& args, const NetCommand& command, Options& out, std::string& why) {
    // These take no value, but a flag is still refused by a command whose options list lacks it:
    // "net chmod --ascii" fails as an unknown option.
    static const char* const kFlags[] = {"--passive", "--ascii", "--no-dialogs"};
    // Starts at 1 because args[0] is the command name itself.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Refused before the unknown-option check, so the message points the user to
        // --password-file.
        if (a == "--password") {
            why = std::string(command.name) + ": passwords are read from --password-file, not the command line";
            return false;
        }
        bool flag = false;
        for (const char* f : kFlags) flag |= a == f;
        const bool known = std::find(command.options.begin(), command.options.end(), a) != command.options.end();
        // A known option's value is taken by the ++i below without this check, so "--dir --x" sets
        // --dir to "--x".
        if (a.rfind("--", 0) == 0 && !known) {
            why = std::string(command.name) + ": unknown option '" + a + "'";
            return false;
        }
        if (flag) {
            // A repeated flag just sets "1" again.
            out.values[a] = "1";
        } else if (known) {
            if (i + 1 >= args.size()) {
                why = std::string(command.name) + ": " + a + " needs a value";
                return false;
            }
            // A repeated option keeps its last value: "--dir a --dir b" gives b.
            out.values[a] = args[++i];
        } else {
            out.positional.push_back(a);
        }
    }
    // Only request takes positional words; any other command reports the first stray one.
    if (!out.positional.empty() && std::string(command.name) != "request") {
        why = std::string(command.name) + ": unexpected argument '" + out.positional[0] + "'";
        return false;
    }
    for (const std::string& r : command.required) {
        if (!out.Has(r)) {
            why = std::string(command.name) + ": " + r + " is required";
            return false;
        }
    }
    return true;
}

// The first line of the file ("-": standard input), without its line end.
bool ReadPassword(const std::string& file, std::string& password) {
    std::string line;
    if (file == "-") {
        std::getline(std::cin, line);
    } else {
        std::ifstream in(path::Native(file));
        if (!in) {
            std::fprintf(stderr, "storlane-host net: cannot read the password file %s\n", file.c_str());
            return false;
        }
        std::getline(in, line);
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    password = line;
    return true;
}

// False when the password file cannot be read or --tls is not 0, 1 or 2 (said on
// standard error).
bool FtpRecord(const Options& o, NetworkSettings& record) {
    // Fields not set here keep NetworkSettings' own defaults, including the TLS mode when --tls is
    // absent.
    record.m_strFtpServerAddress = o.Get("--server");
    record.m_strFtpUserName = o.Get("--user");
    record.m_bPassiveFtp = o.Has("--passive");
    if (o.Has("--tls")) {
        const std::string tls = o.Get("--tls");
        if (tls != "0" && tls != "1" && tls != "2") {
            std::fprintf(stderr, "storlane-host net: --tls is 0, 1 or 2, not '%s'\n", tls.c_str());
            return false;
        }
        // Safe to take one digit because the check above allows only "0", "1" or "2".
        record.m_nFtpTlsMode = tls[0] - '0';
    }
    // Without --password-file the password keeps its default value.
    if (o.Has("--password-file") && !ReadPassword(o.Get("--password-file"), record.m_strFtpPassword)) return false;
    return true;
}

int Chmod(const Options& o) {
    NetworkSettings record;
    // An unreadable password file is reported as a usage error (exit 2), like a bad --tls.
    if (!FtpRecord(o, record)) return kExitUsage;
    netwizard::ProxySession proxy(record);
    netwizard::CFtpChmod chmod(proxy, record.m_strFtpServerAddress, record.m_strFtpUserName, record.m_strFtpPassword,
                               record.m_bPassiveFtp);
    // --dir2 is passed even when absent, as an empty string.
    bool done = chmod.ChmodRemote(o.Get("--dir"), o.Get("--file"), o.Get("--mode"), o.Get("--dir2"));
    // Printed only when the login was over TLS, whether or not the change succeeded.
    if (chmod.loggedInOverTls()) std::fprintf(stderr, "storlane-host net: logged in over TLS\n");
    std::string text;
    // True means there is no error text to show; the command then exits 0 even when done is false.
    bool fine = chmod.GetChmodErrorText(text);
    if (fine) {
        std::printf("%s\n", done ? "permissions changed" : "permissions not changed; the failure can be ignored");
        return 0;
    }
    std::printf("%s", text.c_str());
    return 1;
}

// -1 for a name that is none of the three.
int ProxyModeOf(const std::string& name) {
    if (name == "default") return netwizard::kProxyPreconfigured;
    if (name == "proxy") return netwizard::kProxyNamed;
    // No --proxy-mode at all arrives here as "" and means a direct connection.
    if (name == "none" || name.empty()) return netwizard::kProxyDirect;
    return -1;
}

int Request(const Options& o) {
    // Exactly one URL; Parse has already accepted any number of positional words for request.
    if (o.positional.size() != 1) return UsageError("net request: one URL is required", kNetUsage);
    NetworkSettings record;
    record.m_nHttpProxyMode = ProxyModeOf(o.Get("--proxy-mode"));
    if (record.m_nHttpProxyMode < 0)
        return UsageError("net request: --proxy-mode is none, default or proxy, not '" + o.Get("--proxy-mode") + "'",
                          kNetUsage);
    if (o.Has("--proxy")) {
        // The port defaults to 80 when --proxy has no ":PORT".
        netwizard::ServerAddress p = netwizard::SplitServerAddress(o.Get("--proxy"), 80);
        record.m_strHttpProxyServerAddress = p.host;
        record.m_nHttpProxyPort = p.port;
        // --proxy alone implies the named proxy; an explicit --proxy-mode, even "none", wins.
        if (!o.Has("--proxy-mode")) record.m_nHttpProxyMode = netwizard::kProxyNamed;
    }
    record.m_strHttpProxyUserName = o.Get("--proxy-user");
    if (o.Has("--proxy-password-file") && !ReadPassword(o.Get("--proxy-password-file"), record.m_strHttpProxyPassword))
        return 2;
    const std::string url = o.positional[0];
    // Parsed only for its scheme and object path, which OpenRequest needs below.
    auto parsed = inet::ParseUrl(url);
    if (!parsed) {
        std::fprintf(stderr, "storlane-host net request: cannot parse %s\n", url.c_str());
        return 2;
    }
    netwizard::SessionPtr session;
    netwizard::HttpConnectionPtr connection;
    if (!netwizard::OpenHttpConnection(false, session, connection, record, nullptr, url,
                                       "The wizard cannot connect to the web server: %s"))
        return 1;
    // Built from the same record so the proxy credentials set above reach
    // SendRequestWithProxyAuth.
    netwizard::ProxySession proxy(record);
    const bool post = o.Has("--post");
    // Reload is always set; the secure flag depends only on the URL's scheme being "https".
    uint32_t flags = inet::kFlagReload | (parsed->scheme == "https" ? inet::kFlagSecure : 0u);
    auto request = proxy.OpenRequest(*connection, post ? "POST" : "GET", parsed->object, flags);
    // Empty for a GET, so no body is sent.
    const std::string data = o.Get("--post");
    // A false result with error code 0 means the proxy asked for a login that could not be given,
    // for instance under --no-dialogs.
    if (!proxy.SendRequestWithProxyAuth(*connection, *request, {}, data, o.Has("--no-dialogs"))) {
        const Error& e = proxy.lastError();
        if (e.code != 0) std::fprintf(stderr, "storlane-host net request: %s (%d)\n", e.message.c_str(), e.code);
        else std::fputs("storlane-host net request: the proxy wants a user name and password\n", stderr);
        return 1;
    }
    // A missing status code prints as 0 and therefore counts as a failure below.
    const int status = request->StatusCode().value_or(0);
    std::printf("%d %s\n", status, request->StatusText().value_or("").c_str());
    char buf[1024];
    // Copies the body to standard output in 1024-byte chunks until Read gives no value or zero
    // bytes.
    for (;;) {
        auto n = request->Read(buf, sizeof buf);
        if (!n || *n == 0) break;
        std::fwrite(buf, 1, *n, stdout);
    }
    // Scripts can trust the status: a refused or failed request is a failure.
    return status >= 200 && status < 400 ? kExitOk : kExitFailed;
}

// Shared by put and list; on success the connection is logged in and, with --dir, inside that
// folder.
bool OpenFtp(const Options& o, NetworkSettings& record, netwizard::SessionPtr& session,
             netwizard::FtpConnectionPtr& connection) {
    // record supplies server, user, password, passive mode and TLS mode.
    if (!netwizard::OpenFtpConnection(false, session, connection, record, nullptr, false)) return false;
    std::fprintf(stderr, "storlane-host net: %s\n",
                 connection->secure() ? (connection->dataProtected() ? "logged in over TLS (data connections too)"
                                                                      : "logged in over TLS (data connections plain)")
                                      : "logged in over plain FTP");
    // --dir is optional here; without it the server's starting folder is used.
    if (o.Has("--dir") && !netwizard::SetFtpDirectory(*connection, o.Get("--dir"))) {
        std::fprintf(stderr, "storlane-host net: cannot enter %s: %s\n", o.Get("--dir").c_str(),
                     connection->LastResponseInfo().c_str());
        return false;
    }
    return true;
}

// The whole file is read into memory before any connection is opened, so an unreadable file exits
// 2 without touching the network.
int Put(const Options& o) {
    std::ifstream in(path::Native(o.Get("--local")), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "storlane-host net put: cannot read %s\n", o.Get("--local").c_str());
        return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    NetworkSettings record;
    if (!FtpRecord(o, record)) return kExitUsage;
    netwizard::SessionPtr session;
    netwizard::FtpConnectionPtr connection;
    if (!OpenFtp(o, record, session, connection)) return kExitFailed;
    // Only the local file's base name is used, so the file is stored in the current FTP folder
    // under that name.
    const std::string name = path::FileName(path::Native(o.Get("--local")));
    // --ascii selects the text transfer type; without it the bytes are sent unchanged.
    if (!netwizard::WriteFtpFile(*connection, false, "The FTP server refused the file: %s", name, data.data(),
                                 data.size(), o.Has("--ascii") ? inet::TransferType::Ascii : inet::TransferType::Binary))
        return 1;
    std::printf("stored %s (%zu bytes)\n", name.c_str(), data.size());
    return 0;
}

int List(const Options& o) {
    NetworkSettings record;
    if (!FtpRecord(o, record)) return kExitUsage;
    netwizard::SessionPtr session;
    netwizard::FtpConnectionPtr connection;
    if (!OpenFtp(o, record, session, connection)) return kExitFailed;
    std::string dir;
    // The folder line is skipped silently when the server does not report it.
    if (netwizard::GetFtpDirectory(*connection, dir)) std::printf("%s\n", dir.c_str());
    auto list = connection->List();
    if (!list) {
        std::fprintf(stderr, "storlane-host net list: %s\n", list.error().message.c_str());
        return 1;
    }
    for (const auto& e : *list) std::printf("%s\t%s\n", e.isDirectory ? "dir" : "file", e.name.c_str());
    return 0;
}

int Trust(const Options& o) {
    const std::string server = o.Get("--server");
    // Only the text is checked for a ':'; no connection is made by trust.
    if (server.find(':') == std::string::npos)
        return UsageError("net trust: --server names host:port, as the refused certificate's message does", kNetUsage);
    // A refused fingerprint is reported as a usage error, exit 2.
    Status stored = netwizard::TrustFtpCertificate(server, o.Get("--fingerprint"));
    if (!stored) return UsageError("net trust: " + stored.error().message, kNetUsage);
    // Reads back what was stored, so the printed fingerprint is the stored one.
    std::printf("trusted %s for %s\n", netwizard::TrustedFtpCertificate(server).c_str(), server.c_str());
    return 0;
}

}  // namespace

int CmdNet(HostEnv&, const Args& args) {
    // Help is answered before the command lookup, so "net --help" works without a command.
    if (auto rc = AnswerHelp(args, kNetUsage)) return *rc;
    if (args.empty()) return UsageError("net: chmod, request, put, list or trust is missing", kNetUsage);
    const std::string& sub = args[0];
    const NetCommand* command = nullptr;
    for (const NetCommand& c : kNetCommands)
        if (sub == c.name) command = &c;
    if (!command) return UsageError("net: unknown command '" + sub + "'", kNetUsage);
    Options o;
    std::string why;
    // Parse skips args[0], the command name.
    if (!Parse(args, *command, o, why)) return UsageError("net " + why, kNetUsage);
    if (sub == "chmod") return Chmod(o);
    if (sub == "request") return Request(o);
    if (sub == "trust") return Trust(o);
    if (sub == "put") return Put(o);
    // Reached only for "list", because the lookup above has already rejected every other unknown
    // name.
    return List(o);
}

}  // namespace kor::host
