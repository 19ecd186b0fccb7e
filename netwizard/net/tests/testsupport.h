// Helpers for the network layer's tests: a private registry hive and a scripted ui.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry.h"

namespace kor::netwizard::testing {

// Points the registry at an empty hive and the ui port at a script and a log, for
// the lifetime of the object.
// A running rig's web site as the target of the scripts' outbound HTTP test (see
// tests/rig/rigfixture.h), in the registry KOR_REGISTRY names.
inline void UseRigOutboundHttpServer() {
    if (const char* server = getenv("KOR_TEST_OUTBOUND_HTTP_SERVER"))
        (void)reg::Hive().SetString(reg::Root::LocalMachine, "SOFTWARE\\Korvane\\Storlane\\NetSetupWizard",
                                    "OutboundHttpTestServer", server);
}

class Sandbox {
public:
    explicit Sandbox(const std::string& answers = "") {
        char dir[] = "/tmp/kor-netwiz-XXXXXX";
        m_dir = mkdtemp(dir);
        setenv("KOR_REGISTRY", (m_dir + "/registry.reg").c_str(), 1);
        UseRigOutboundHttpServer();
        setenv("KOR_UI_ANSWERS", answers.c_str(), 1);
        setenv("KOR_UI_LOG", log().c_str(), 1);
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY", "no_proxy", "NO_PROXY"})
            unsetenv(v);
    }
    ~Sandbox() {
        unsetenv("KOR_UI_ANSWERS");
        unsetenv("KOR_UI_LOG");
        std::string cmd = m_dir;  // remove our own files only
        unlink((m_dir + "/registry.reg").c_str());
        unlink(log().c_str());
        rmdir(m_dir.c_str());
    }
    std::string log() const { return m_dir + "/ui.log"; }
    std::string LogText() const {
        std::ifstream in(log());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    std::string m_dir;
};

}  // namespace kor::netwizard::testing
