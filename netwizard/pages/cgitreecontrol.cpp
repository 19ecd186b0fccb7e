// The server directory tree through the directory script.
#include "netwizard/pages/cgitreecontrol.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/pages/scriptsession.h"
#include "netwizard/probes/directorylister.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/testcatalogue.h"

namespace kor::netwizard {

CCgiTreeControl::CCgiTreeControl() = default;

CCgiTreeControl::~CCgiTreeControl() { Close(); }

// Any earlier session is closed first, so its script is deleted before another is uploaded.
// Without a record nothing is opened. A failed Connect drops the half-made session so that IsOpen
// stays false.
bool CCgiTreeControl::Open() {
    Close();
    NetworkSettings* record = Settings();
    if (!record) return false;
    m_session = std::make_unique<ScriptSession>(*record);
    if (!m_session->Connect(false, StatusWindow())) {
        m_session.reset();
        return false;
    }
    // The script's server name comes from UniqueServerScriptName for this record.
    // DirectoryTreeVariables fills the uploaded copy.
    m_strScript = UniqueServerScriptName(*record, kDirectoryScript);
    ScriptVariables variables = DirectoryTreeVariables(*record);
    try {
        m_session->Upload(false, kDirectoryScript, m_strScript, variables, StatusWindow());
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        if (code == CNetworkUtils::PermissionsNotSet && m_pSheet) m_pSheet->EndWithError();
        Close();
        return false;
    }
    // The listing requests give up when the status window's Cancel is pressed.
    m_session->Http().SetAbortCheck([this] { return Cancelled(); });
    return true;
}

void CCgiTreeControl::Close() {
    m_session.reset();  // deletes the script first
    m_strScript.clear();
}

bool CCgiTreeControl::IsOpen() { return m_session && m_session->IsOpen(); }

// Both queries clear their output first, so a closed tree gives "" or an empty list together with
// false.
bool CCgiTreeControl::GetStartDirectory(std::string& path) {
    path.clear();
    return IsOpen() && kor::netwizard::GetStartDirectory(m_session->Http(), *Settings(), m_strScript, path);
}

bool CCgiTreeControl::ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    return IsOpen() && kor::netwizard::ListDirectory(m_session->Http(), *Settings(), m_strScript, path, names);
}

}  // namespace kor::netwizard
