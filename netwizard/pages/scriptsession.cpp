// Connections and uploaded scripts of a page's server tests.
#include "netwizard/pages/scriptsession.h"

#include <algorithm>

#include "netwizard/api/networksettings.h"
#include "netwizard/probes/scriptupload.h"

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
    // Remembered before the upload: whatever happens, the clean-up looks for it.
    if (!HasUploaded(serverName)) m_uploaded.push_back(serverName);
    UploadTestScript(quiet, localName, serverName, *m_ftp, variables, progress, m_record);
}

bool ScriptSession::HasUploaded(const std::string& serverName) const {
    return std::find(m_uploaded.begin(), m_uploaded.end(), serverName) != m_uploaded.end();
}

void ScriptSession::Delete(const std::string& serverName) {
    const auto it = std::find(m_uploaded.begin(), m_uploaded.end(), serverName);
    if (it == m_uploaded.end()) return;
    if (m_ftp) DeleteTestScript(*m_ftp, serverName);
    m_uploaded.erase(it);
}

void ScriptSession::DeleteAll() {
    if (m_ftp)
        for (const std::string& name : m_uploaded) DeleteTestScript(*m_ftp, name);
    m_uploaded.clear();
}

void ScriptSession::Close() {
    DeleteAll();
    CloseConnection(m_catalogSession, m_catalogHttp);
    CloseConnection(m_httpSession, m_http);
    CloseConnection(m_ftpSession, m_ftp);
}

}  // namespace kor::netwizard
