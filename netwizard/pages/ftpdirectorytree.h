// CFtpDirectoryTree: the directories page's tree of the FTP account's folders. It
// keeps an FTP connection of its own open while the page lives, so that folders can
// be listed when the user expands them.
#pragma once

#include <string>
#include <vector>

#include "netwizard/frame/directorytreecontrol.h"
#include "netwizard/net/connections.h"

namespace kor::netwizard {

class CFtpDirectoryTree : public CDirectoryTreeControl {
public:
    ~CFtpDirectoryTree() override;

    // Logs in (with messages) and keeps the login directory as the start directory.
    bool Open() override;
    void Close() override;
    bool IsOpen() override { return m_session && m_connection; }
    bool GetStartDirectory(std::string& path) override;
    // The folders of path in listing order: the entries of a listing of path itself
    // that can be entered, without the names starting with ".".
    bool ListDirectory(const std::string& path, std::vector<std::string>& names) override;

private:
    SessionPtr m_session;
    FtpConnectionPtr m_connection;
    std::string m_strStart;
};

}  // namespace kor::netwizard
