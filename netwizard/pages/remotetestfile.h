// A test file put on the FTP server: removed again when the guard goes, whatever way
// the check that wrote it ends, unless the check keeps it.
#pragma once

#include <string>

#include "platform/inet/inet.h"

namespace kor::netwizard {

class RemoteTestFile {
public:
    // folder: the absolute folder the file is written to (ending in "/").
    RemoteTestFile(inet::FtpConnection& connection, std::string folder, std::string name)
        : m_connection(connection), m_path(std::move(folder) + std::move(name)) {}
    ~RemoteTestFile() {
        if (m_armed) (void)Remove();
    }
    RemoteTestFile(const RemoteTestFile&) = delete;
    RemoteTestFile& operator=(const RemoteTestFile&) = delete;

    // Removes the file now; the server's refusal is the error.
    Status Remove() {
        m_armed = false;
        return m_connection.Remove(m_path);
    }
    // The file stays on the server.
    void Keep() { m_armed = false; }

private:
    inet::FtpConnection& m_connection;
    std::string m_path;
    bool m_armed = true;
};

}  // namespace kor::netwizard
