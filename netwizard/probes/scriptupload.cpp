// Test script upload: read, fill, write in ASCII, chmod 0755, clean up on failure.
#include "netwizard/probes/scriptupload.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scripttemplate.h"
#include "netwizard/probes/scriptvariables.h"
#include "netwizard/probes/testfiles.h"

namespace kor::netwizard {

namespace {

using Exception = CNetworkUtils::CNetworkUtilsException;

constexpr const char* kWriteRefused =
    "Your FTP account does not have permission to write to the specified CGI-BIN directory.  \r\n"
    "Contact your ISP or system administrator and ask them to check the directory permissions.  \r\n"
    "The server reported: %s";

std::string Stem(const std::string& localName) {
    return localName.size() > 3 ? localName.substr(0, localName.size() - 3) : std::string();
}

// Deletes the server copy and abandons the upload.
[[noreturn]] void DeleteAndThrow(inet::FtpConnection& connection, const std::string& serverName, Exception code) {
    DeleteTestScript(connection, serverName);
    throw code;
}

}  // namespace

std::string ServerScriptName(const NetworkSettings& record, const std::string& localName) {
    return Stem(localName) + record.m_strCgiExtension;
}

std::string RandomNameSuffix() {
    unsigned char bytes[8] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random bytes from the system");
        got += static_cast<size_t>(n);
    }
    char hex[17];
    for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
    return std::string(hex, 16);
}

std::string UniqueServerScriptName(const NetworkSettings& record, const std::string& localName) {
    return Stem(localName) + "_" + RandomNameSuffix() + record.m_strCgiExtension;
}

bool DeleteTestScript(inet::FtpConnection& connection, const std::string& serverName) {
    Status s = connection.Remove(serverName);
    if (s) return true;
    // "Not there" is what the server says for a missing file: not an error.
    auto listed = connection.List();
    if (!listed) return false;
    for (const inet::FtpFileInfo& f : *listed)
        if (f.name == serverName) return false;
    return true;
}

void UploadTestScript(bool quiet, const std::string& localName, const std::string& serverName,
                      inet::FtpConnection& connection, ScriptVariables& variables, ui::ProgressWindow* progress,
                      NetworkSettings& record) {
    std::string text;
    if (!ReadTestFile(quiet, localName, text, TestFileMode::Text) || probes::Cancelled(progress))
        throw CNetworkUtils::General;
    Result<std::string> filled = FillScriptTemplate(text, variables);
    if (!filled) {
        probes::Show(quiet, "The wizard cannot prepare the test script " + localName + ".  " +
                                filled.error().message + "  Check the settings and try again.");
        throw CNetworkUtils::General;
    }
    if (probes::Cancelled(progress)) throw CNetworkUtils::General;

    if (!WriteFtpFile(connection, quiet, kWriteRefused, serverName, filled->data(), filled->size(),
                      inet::TransferType::Ascii))
        DeleteAndThrow(connection, serverName, CNetworkUtils::General);
    if (probes::Cancelled(progress)) DeleteAndThrow(connection, serverName, CNetworkUtils::General);

    // The connection that wrote the file is logged in already and stands in the
    // cgi-bin: it changes the mode. Only when the server refuses there, the raw channel
    // logs in, tries again and tells a real permission problem from a harmless one.
    if (connection.Command("SITE CHMOD 0755 " + serverName)) {
        if (probes::Cancelled(progress)) DeleteAndThrow(connection, serverName, CNetworkUtils::General);
        return;
    }
    ProxySession proxy(record);
    CFtpChmod chmod(proxy, record.m_strFtpServerAddress, record.m_strFtpUserName, record.m_strFtpPassword,
                    record.m_bPassiveFtp);
    if (!chmod.ChmodRemote(record.m_strFtpAbsolutePathToCgiBin, serverName, "0755", "")) {
        std::string diagnosis;
        if (!chmod.GetChmodErrorText(diagnosis)) {
            probes::ShowError(diagnosis);
            // The script must not stay on the server when the wizard ends here.
            DeleteAndThrow(connection, serverName, CNetworkUtils::PermissionsNotSet);
        }
    }
    if (probes::Cancelled(progress)) DeleteAndThrow(connection, serverName, CNetworkUtils::General);
}

}  // namespace kor::netwizard
