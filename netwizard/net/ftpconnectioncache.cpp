// The wizard's parked FTP connections.
#include "netwizard/net/ftpconnectioncache.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace kor::netwizard {

namespace {

constexpr std::chrono::milliseconds kParkedCheckTimeout{5000};

struct Parked {
    std::string key;
    std::string home;  // the login directory, as the server named it after the login
    std::unique_ptr<inet::FtpConnection> connection;
};

struct Lent {
    std::string key;
    std::string home;
    std::string server;  // a connection made elsewhere at a freed address is not taken for it
};

struct Cache {
    std::vector<Parked> parked;
    std::map<const inet::FtpConnection*, Lent> lent;  // given out, not yet back
    int logins = 0;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

std::string KeyOf(const inet::Session& session, const std::string& server, uint16_t port, const std::string& user,
                  const std::string& password) {
    const inet::ProxyEntry proxy = session.ProxyFor("ftp", 21);
    // The parts cannot hold NUL (the client refuses it), so it separates them.
    std::string key = proxy.host + ':' + std::to_string(proxy.port);
    for (const std::string* part : {&server, &user, &password}) key += '\0' + *part;
    return key + '\0' + std::to_string(port ? port : 21);
}

bool LastReplySucceeded(const inet::FtpConnection& connection) {
    const std::string& reply = connection.LastResponseInfo();
    return !reply.empty() && (reply[0] == '2' || reply[0] == '3');
}

}  // namespace

Result<std::unique_ptr<inet::FtpConnection>> AcquireFtpConnection(inet::Session& session, const std::string& server,
                                                                  uint16_t port, const std::string& user,
                                                                  const std::string& password, bool passive) {
    Cache& cache = TheCache();
    const std::string key = KeyOf(session, server, port, user, password);
    for (auto it = cache.parked.begin(); it != cache.parked.end(); ++it) {
        if (it->key != key) continue;
        Parked entry = std::move(*it);
        cache.parked.erase(it);
        // Back to where a new login would stand; a dead connection fails here, and one
        // that says nothing is not waited for as long as a transfer would be.
        inet::Timeouts check = session.timeouts();
        check.receive = std::min(check.receive, kParkedCheckTimeout);
        entry.connection->SetTimeouts(check);
        if (!entry.connection->SetCurrentDirectory(entry.home)) break;
        entry.connection->SetPassive(passive);
        entry.connection->SetTimeouts(session.timeouts());
        cache.lent[entry.connection.get()] = {key, entry.home, entry.connection->server()};
        return std::move(entry.connection);
    }
    auto made = session.ConnectFtp(server, port, user, password, passive);
    if (!made) return made.error();
    ++cache.logins;
    std::unique_ptr<inet::FtpConnection> connection = std::move(*made);
    auto home = connection->GetCurrentDirectory();
    if (home && !home->empty()) cache.lent[connection.get()] = {key, *home, connection->server()};
    return connection;
}

void ReleaseFtpConnection(std::unique_ptr<inet::FtpConnection> connection) {
    if (!connection) return;
    Cache& cache = TheCache();
    auto lent = cache.lent.find(connection.get());
    if (lent == cache.lent.end()) return;  // not ours: closed here
    Lent info = std::move(lent->second);
    cache.lent.erase(lent);
    if (info.server != connection->server() || !LastReplySucceeded(*connection)) return;
    cache.parked.push_back({std::move(info.key), std::move(info.home), std::move(connection)});
}

void CloseParkedFtpConnections() {
    Cache& cache = TheCache();
    cache.parked.clear();  // each says QUIT
}

int FtpCacheLogins() { return TheCache().logins; }

}  // namespace kor::netwizard
