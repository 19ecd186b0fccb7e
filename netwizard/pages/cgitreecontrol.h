// CCgiTreeControl: the server's directories as the site's scripts see them, listed by
// the directory script. The script goes up under a random name (nobody can guess its
// address while it is on the server) and is deleted when the tree closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netwizard/frame/directorytreecontrol.h"

namespace kor::netwizard {

class ScriptSession;
class WizardController;

class CCgiTreeControl : public CDirectoryTreeControl {
public:
    enum CCgiTreeControlException : int { Failed = 0 };

    CCgiTreeControl();
    ~CCgiTreeControl() override;

    // The wizard that a script which cannot be made executable ends (may be null).
    void SetSheet(WizardController* sheet) { m_pSheet = sheet; }

    // The FTP connection into the cgi-bin, the HTTP connection to the CGI host and the
    // directory script, with messages. A script that cannot be made executable ends
    // the wizard.
    bool Open() override;
    // Deletes the script and closes the connections.
    void Close() override;
    bool IsOpen() override;
    bool GetStartDirectory(std::string& path) override;
    bool ListDirectory(const std::string& path, std::vector<std::string>& names) override;

    // The script's name on the server while the tree is open ("" otherwise).
    const std::string& ScriptName() const { return m_strScript; }

private:
    std::unique_ptr<ScriptSession> m_session;
    std::string m_strScript;
    WizardController* m_pSheet = nullptr;
};

}  // namespace kor::netwizard
