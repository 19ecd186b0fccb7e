// Connections and uploaded scripts of a page's server tests.
#include "netwizard/pages/scriptsession.h"

#include <csignal>
#include <cstdlib>

#include <algorithm>

#include "netwizard/api/networksettings.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/uploadjournal.h"

namespace kor::netwizard {

bool ScriptSession::Connect(bool quiet, ui::ProgressWindow* progress, bool catalogHost) {
    Close();
    bool ok = OpenFtpConnection(quiet, m_ftpSession, m_ftp, m_record, progress, true) &&
              OpenHttpConnection(quiet, m_httpSession, m_http, m_record, progress, m_record.m_strCgiBinUrl,
                                 kCgiHostDownText);
    if (ok && catalogHost)
        ok = OpenHttpConnection(quiet, m_catalogSession, m_catalogHttp, m_record, progress, m_record.m_strCatalogUrl,
                                kWebHostDownText);
    if (!ok) Close();
    return ok;
}

bool ScriptSession::ConnectFtp(bool quiet, ui::ProgressWindow* progress) {
    Close();
    return OpenFtpConnection(quiet, m_ftpSession, m_ftp, m_record, progress, true);
}

void ScriptSession::Upload(bool quiet, const std::string& localName, const std::string& serverName,
                           ScriptVariables& variables, ui::ProgressWindow* progress) {
    // Remembered before the upload: whatever happens, the clean-up looks for it; the
    // journal is the clean-up of a pass that is killed before it gets there.
    if (!HasUploaded(serverName)) m_uploaded.push_back(serverName);
    (void)JournalUpload(m_record, serverName);
    UploadTestScript(quiet, localName, serverName, *m_ftp, variables, progress, m_record);
    KillIfTestAsks(localName);
}

void ScriptSession::KillIfTestAsks(const std::string& localName) {
    // Tests only: a wizard killed right after the test file of this name (without its
    // folder) went up.
    const char* kill = std::getenv("KOR_TEST_WIZARD_KILL_AFTER_UPLOAD");
    if (kill == nullptr) return;
    const size_t sep = localName.find_last_of("\\/");
    if (localName.substr(sep == std::string::npos ? 0 : sep + 1) == kill) ::raise(SIGKILL);
}

void ScriptSession::Forget(const std::string& serverName) {
    if (m_ftp && DeleteTestScript(*m_ftp, serverName)) JournalRemoved(m_record, serverName);
}

bool ScriptSession::HasUploaded(const std::string& serverName) const {
    return std::find(m_uploaded.begin(), m_uploaded.end(), serverName) != m_uploaded.end();
}

void ScriptSession::Delete(const std::string& serverName) {
    const auto it = std::find(m_uploaded.begin(), m_uploaded.end(), serverName);
    if (it == m_uploaded.end()) return;
    Forget(serverName);
    m_uploaded.erase(it);
}

void ScriptSession::DeleteAll() {
    for (const std::string& name : m_uploaded) Forget(name);
    m_uploaded.clear();
}

void ScriptSession::Close() {
    DeleteAll();
    CloseConnection(m_catalogSession, m_catalogHttp);
    CloseConnection(m_httpSession, m_http);
    CloseConnection(m_ftpSession, m_ftp);
}

}  // namespace kor::netwizard
