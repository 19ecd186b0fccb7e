// storlane-host net commands: drive the wizard's network layer by hand.
//   net chmod --server H[:PORT] --user U --password-file F --dir D [--dir2 D2] --file NAME --mode MODE [--passive]
//   net request URL [--post DATA] [--proxy-mode none|default|proxy] [--proxy H:PORT]
//               [--proxy-user U --proxy-password-file F] [--no-dialogs]
//   net put --server H[:PORT] --user U --password-file F --dir D --local FILE [--ascii] [--passive]
//   net list --server H[:PORT] --user U --password-file F --dir D [--passive]
// Passwords come from a file ("-" reads standard input), never from the command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "host/commands.h"
#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/proxysession.h"
#include "platform/paths.h"

namespace kor::host {

namespace {

using netwizard::NetworkSettings;

struct Options {
    std::map<std::string, std::string> values;
    std::vector<std::string> positional;
    bool Has(const std::string& k) const { return values.count(k) != 0; }
    std::string Get(const std::string& k) const {
        auto it = values.find(k);
        return it == values.end() ? std::string() : it->second;
    }
};

bool Parse(const Args& args, size_t from, Options& out) {
    static const char* const kFlags[] = {"--passive", "--ascii", "--no-dialogs"};
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--password") {
            std::fputs("storlane-host net: passwords are read from --password-file, not the command line\n", stderr);
            return false;
        }
        bool flag = false;
        for (const char* f : kFlags) flag |= a == f;
        if (flag) {
            out.values[a] = "1";
        } else if (a.rfind("--", 0) == 0) {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "storlane-host net: %s needs a value\n", a.c_str());
                return false;
            }
            out.values[a] = args[++i];
        } else {
            out.positional.push_back(a);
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

bool FtpRecord(const Options& o, NetworkSettings& record) {
    if (!o.Has("--server") || !o.Has("--user")) {
        std::fputs("storlane-host net: --server and --user are required\n", stderr);
        return false;
    }
    record.m_strFtpServerAddress = o.Get("--server");
    record.m_strFtpUserName = o.Get("--user");
    record.m_bPassiveFtp = o.Has("--passive");
    if (o.Has("--password-file") && !ReadPassword(o.Get("--password-file"), record.m_strFtpPassword)) return false;
    return true;
}

int Chmod(const Options& o) {
    NetworkSettings record;
    if (!FtpRecord(o, record)) return 2;
    if (!o.Has("--dir") || !o.Has("--file") || !o.Has("--mode")) {
        std::fputs("storlane-host net chmod: --dir, --file and --mode are required\n", stderr);
        return 2;
    }
    netwizard::ProxySession proxy(record);
    netwizard::CFtpChmod chmod(proxy, record.m_strFtpServerAddress, record.m_strFtpUserName, record.m_strFtpPassword,
                               record.m_bPassiveFtp);
    bool done = chmod.ChmodRemote(o.Get("--dir"), o.Get("--file"), o.Get("--mode"), o.Get("--dir2"));
    std::string text;
    bool fine = chmod.GetChmodErrorText(text);
    if (fine) {
        std::printf("%s\n", done ? "permissions changed" : "permissions not changed; the failure can be ignored");
        return 0;
    }
    std::printf("%s", text.c_str());
    return 1;
}

int ProxyModeOf(const std::string& name) {
    if (name == "default") return netwizard::kProxyPreconfigured;
    if (name == "proxy") return netwizard::kProxyNamed;
    return netwizard::kProxyDirect;
}

int Request(const Options& o) {
    if (o.positional.size() != 1) {
        std::fputs("storlane-host net request: one URL is required\n", stderr);
        return 2;
    }
    NetworkSettings record;
    record.m_nHttpProxyMode = ProxyModeOf(o.Get("--proxy-mode"));
    if (o.Has("--proxy")) {
        netwizard::ServerAddress p = netwizard::SplitServerAddress(o.Get("--proxy"), 80);
        record.m_strHttpProxyServerAddress = p.host;
        record.m_nHttpProxyPort = p.port;
        if (!o.Has("--proxy-mode")) record.m_nHttpProxyMode = netwizard::kProxyNamed;
    }
    record.m_strHttpProxyUserName = o.Get("--proxy-user");
    if (o.Has("--proxy-password-file") && !ReadPassword(o.Get("--proxy-password-file"), record.m_strHttpProxyPassword))
        return 2;
    const std::string url = o.positional[0];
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
    netwizard::ProxySession proxy(record);
    const bool post = o.Has("--post");
    uint32_t flags = inet::kFlagReload | (parsed->scheme == "https" ? inet::kFlagSecure : 0u);
    auto request = proxy.OpenRequest(*connection, post ? "POST" : "GET", parsed->object, flags);
    const std::string data = o.Get("--post");
    if (!proxy.SendRequestWithProxyAuth(*connection, *request, {}, data, o.Has("--no-dialogs"))) {
        const Error& e = proxy.lastError();
        if (e.code != 0) std::fprintf(stderr, "storlane-host net request: %s (%d)\n", e.message.c_str(), e.code);
        else std::fputs("storlane-host net request: the proxy wants a user name and password\n", stderr);
        return 1;
    }
    std::printf("%d %s\n", request->StatusCode().value_or(0), request->StatusText().value_or("").c_str());
    char buf[1024];
    for (;;) {
        auto n = request->Read(buf, sizeof buf);
        if (!n || *n == 0) break;
        std::fwrite(buf, 1, *n, stdout);
    }
    return 0;
}

bool OpenFtp(const Options& o, NetworkSettings& record, netwizard::SessionPtr& session,
             netwizard::FtpConnectionPtr& connection) {
    if (!FtpRecord(o, record)) return false;
    if (!netwizard::OpenFtpConnection(false, session, connection, record, nullptr, false)) return false;
    if (o.Has("--dir") && !netwizard::SetFtpDirectory(*connection, o.Get("--dir"))) {
        std::fprintf(stderr, "storlane-host net: cannot enter %s: %s\n", o.Get("--dir").c_str(),
                     connection->LastResponseInfo().c_str());
        return false;
    }
    return true;
}

int Put(const Options& o) {
    if (!o.Has("--local")) {
        std::fputs("storlane-host net put: --local FILE is required\n", stderr);
        return 2;
    }
    std::ifstream in(path::Native(o.Get("--local")), std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "storlane-host net put: cannot read %s\n", o.Get("--local").c_str());
        return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    NetworkSettings record;
    netwizard::SessionPtr session;
    netwizard::FtpConnectionPtr connection;
    if (!OpenFtp(o, record, session, connection)) return 1;
    const std::string name = path::FileName(path::Native(o.Get("--local")));
    if (!netwizard::WriteFtpFile(*connection, false, "The FTP server refused the file: %s", name, data.data(),
                                 data.size(), o.Has("--ascii") ? inet::TransferType::Ascii : inet::TransferType::Binary))
        return 1;
    std::printf("stored %s (%zu bytes)\n", name.c_str(), data.size());
    return 0;
}

int List(const Options& o) {
    NetworkSettings record;
    netwizard::SessionPtr session;
    netwizard::FtpConnectionPtr connection;
    if (!OpenFtp(o, record, session, connection)) return 1;
    std::string dir;
    if (netwizard::GetFtpDirectory(*connection, dir)) std::printf("%s\n", dir.c_str());
    auto list = connection->List();
    if (!list) {
        std::fprintf(stderr, "storlane-host net list: %s\n", list.error().message.c_str());
        return 1;
    }
    for (const auto& e : *list) std::printf("%s\t%s\n", e.isDirectory ? "dir" : "file", e.name.c_str());
    return 0;
}

}  // namespace

int CmdNet(HostEnv&, const Args& args) {
    if (args.empty()) {
        std::fputs("usage: storlane-host net chmod|request|put|list ...\n", stderr);
        return 2;
    }
    Options o;
    if (!Parse(args, 1, o)) return 2;
    const std::string& sub = args[0];
    if (sub == "chmod") return Chmod(o);
    if (sub == "request") return Request(o);
    if (sub == "put") return Put(o);
    if (sub == "list") return List(o);
    std::fprintf(stderr, "storlane-host net: unknown command '%s'\n", sub.c_str());
    return 2;
}

}  // namespace kor::host
