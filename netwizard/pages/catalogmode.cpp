// The catalog directory's mode and what a pass changed about catalog directories.
#include "netwizard/pages/catalogmode.h"

#include <string>
#include <vector>

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/verificationpage.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"

namespace kor::netwizard {

namespace {

// A catalog directory as this pass left it: the account (with its proxy settings),
// the web root it is in, and what the pass did.
struct CatalogChange {
    NetworkSettings account;
    std::string webRoot;  // absolute, ending in "/"
    bool created = false;
    bool widened = false;  // mode 0777
};

std::vector<CatalogChange>& Changes() {
    static std::vector<CatalogChange> changes;
    return changes;
}

bool SameDirectory(const NetworkSettings& a, const NetworkSettings& b, const std::string& webRoot,
                   const std::string& otherWebRoot) {
    return webRoot == otherWebRoot && a.m_strFtpServerAddress == b.m_strFtpServerAddress &&
           a.m_strFtpUserName == b.m_strFtpUserName;
}

CatalogChange& ChangeOf(const NetworkSettings& record) {
    for (CatalogChange& c : Changes())
        if (SameDirectory(c.account, record, c.webRoot, record.m_strFtpAbsolutePathToWebRoot)) return c;
    Changes().push_back({record, record.m_strFtpAbsolutePathToWebRoot});
    return Changes().back();
}

// SITE CHMOD over a logged-in connection of the account (a parked one when there is).
bool ChmodOverConnection(NetworkSettings& record, const std::string& webRoot, const char* mode) {
    SessionPtr session;
    FtpConnectionPtr connection;
    if (!OpenFtpConnection(true, session, connection, record, nullptr, false)) return false;
    const bool done =
        static_cast<bool>(connection->Command(std::string("SITE CHMOD ") + mode + " " + webRoot +
                                              CNetworkUtils::kCatalogDirectory));
    CloseConnection(session, connection);
    return done;
}

}  // namespace

bool ChangeCatalogMode(CVerificationPage& page, const char* mode) {
    NetworkSettings& r = page.Settings();
    const std::string webRoot = r.m_strFtpAbsolutePathToWebRoot;
    bool done = ChmodOverConnection(r, webRoot, mode);
    if (!done) {
        // The raw channel tries again and tells a harmless refusal from a real one.
        ProxySession proxy(r);
        CFtpChmod chmod(proxy, r.m_strFtpServerAddress, r.m_strFtpUserName, r.m_strFtpPassword, r.m_bPassiveFtp);
        std::string text;
        done = chmod.ChmodRemote(webRoot, CNetworkUtils::kCatalogDirectory, mode, {}) || chmod.GetChmodErrorText(text);
        if (!done) {
            ShowWizardMessage(text, ui::Icon::Error);
            page.EndWizardWithError();
            return false;
        }
    }
    ChangeOf(r).widened = std::string(mode) == "0777";
    return true;
}

void NoteCatalogCreated(const NetworkSettings& record) { ChangeOf(record).created = true; }

void KeepCatalogChanges() { Changes().clear(); }

void UndoCatalogChanges() {
    std::vector<CatalogChange> changes = std::move(Changes());
    Changes().clear();
    for (CatalogChange& c : changes) {
        if (!c.created && !c.widened) continue;
        SessionPtr session;
        FtpConnectionPtr connection;
        if (!OpenFtpConnection(true, session, connection, c.account, nullptr, false)) continue;
        const std::string path = c.webRoot + CNetworkUtils::kCatalogDirectory;
        // A directory the pass made holds nothing but what the tests removed again.
        if (c.created && connection->RemoveDirectory(path)) c.widened = false;
        if (c.widened) (void)connection->Command("SITE CHMOD 0755 " + path);
        CloseConnection(session, connection);
    }
}

}  // namespace kor::netwizard
