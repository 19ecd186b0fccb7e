// The FTP account's folders as a tree.
#include "netwizard/pages/ftpdirectorytree.h"

#include "netwizard/frame/messagetext.h"

namespace kor::netwizard {

CFtpDirectoryTree::~CFtpDirectoryTree() { Close(); }

bool CFtpDirectoryTree::Open() {
    Close();
    if (!Settings() || !OpenFtpConnection(false, m_session, m_connection, *Settings(), nullptr, false)) return false;
    if (GetFtpDirectory(*m_connection, m_strStart)) return true;
    ShowWizardMessage(FillText("An error occurred while getting the FTP login directory.  %s",
                               {m_connection->LastResponseInfo()}));
    Close();
    return false;
}

void CFtpDirectoryTree::Close() { CloseConnection(m_session, m_connection); }

bool CFtpDirectoryTree::GetStartDirectory(std::string& path) {
    if (m_strStart.empty()) return false;
    path = m_strStart;
    return true;
}

bool CFtpDirectoryTree::ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    if (!IsOpen()) return false;
    // "LIST path/*" is answered differently by servers (refused, or with the
    // sub-folders' contents): the folder itself is listed and every entry matches.
    auto listing = m_connection->List(path);
    if (!listing) return false;
    const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
    for (const inet::FtpFileInfo& entry : *listing) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (CanEnterFtpDirectory(*m_connection, prefix + entry.name)) names.push_back(entry.name);
    }
    return true;
}

}  // namespace kor::netwizard
