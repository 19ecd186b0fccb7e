// CCatalogPathPage: the path from the cgi-bin directory to the catalog directory as the
// site's scripts see it, with the server's directories as the scripts see them.
//
// Verify runs the CGI path script with the candidate path (its view of the directory,
// a sample page left there and fetched over HTTP, the page's deletion) and relaxes the
// catalog directory's permissions when the script reports a problem. Derive tries the
// paths known from the FTP side and then lets a script search for the catalog.
#pragma once

#include <memory>
#include <string>

#include "netwizard/frame/verificationpage.h"
#include "netwizard/pages/cgitreecontrol.h"
#include "netwizard/probes/catalogtests.h"

namespace kor::netwizard {

class ScriptSession;

class CCatalogPathPage : public CVerificationPage {
public:
    enum : int {
        IDD = 138,
        IDC_TREE = 1009,
        IDC_COPY = 1013,
        IDC_DESCRIPTION = 1021,
        IDC_WEB_ROOT = 1022,
        IDC_MODE_NOTE = 1030,  // says so when the catalog directory was made writable for everybody
    };
    enum CCatalogPathPageException : int { TestFailed = 0 };

    CCatalogPathPage();
    ~CCatalogPathPage() override;  // deletes the tree's script

    bool OnInitDialog() override;
    // Builds the server tree when the FTP account changed since it was last built.
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // ">>": the selected folder's path into the field.
    void OnCommand(int controlId) override;
    // The field shows the path without its catalog directory; saving appends it and a
    // final "/" (an empty field stays empty).
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

    CCgiTreeControl& Tree() { return m_tree; }
    const CatalogPathFlags& Flags() const { return m_flags; }

protected:
    CCatalogPathPage(int pageId, std::string caption, int stepCount);

private:
    // Shows on the page that the catalog directory had to be made writable for everybody.
    void SayWidened();
    void UpdateControls();
    void Upload(bool quiet, ScriptSession& session, const char* localName, const std::string& serverName);
    void RunTests(bool quiet, int bar, ScriptSession& session);
    // One candidate of Derive: true when it verified; remembers a candidate whose
    // directory the script reached.
    bool Trial(const std::string& candidate, std::string& best);
    // The search script's answer into the record; false when the servers cannot be reached.
    bool Searched();

    CatalogPathFlags m_flags;
    CCgiTreeControl m_tree;
    std::string m_strTreeServer, m_strTreeUser, m_strTreePassword;  // the account the tree shows
    bool m_bTreeBuilt = false;
    std::unique_ptr<ScriptSession> m_guessing;  // only while Derive runs
};

}  // namespace kor::netwizard
