// The web server pages' tests against the rig: the wizard as CWDoModal builds it
// (headless), over records that hold what the FTP pages find for one of the rig's
// accounts (the shop's or a host case), and the checks that nothing stays on the server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netwizard/net/tests/testsupport.h"
#include "netwizard/pages/tests/pagesrig.h"
#include "netwizard/pages/tests/rigaccount.h"
#include "netwizard/probes/tests/probesupport.h"

namespace kor::netwizard::test {

// The web root of an account on the rig's disk.
inline std::string WebRootOf(const testrig::Rig& rig, const std::string& caseName) {
    return caseName.empty() ? rig.www() : rig.dir() + "/cases/" + caseName + "/public_html";
}

// Every folder a test may have written into: the cgi-bin and catalog directories of
// all accounts. Each must be empty after a test.
inline std::vector<std::string> LeftOnTheServer(const testrig::Rig& rig) {
    std::vector<std::string> left;
    for (const char* name : {"", "unusualperl", "cgionly", "shortget", "nomd5", "moved", "nocgi", "passiveonly"}) {
        for (const char* sub : {"/cgi-bin", "/kcatalog"})
            for (const std::string& file : testing::FilesIn(WebRootOf(rig, name) + sub))
                left.push_back(WebRootOf(rig, name) + sub + "/" + file);
    }
    return left;
}

// A headless wizard over the rig's servers; after each test nothing may be left.
template <class Servers>
class PagesRigTest : public testrig::RigTest<Servers> {
protected:
    using testrig::RigTest<Servers>::rig;
    void SetUp() override {
        testrig::RigTest<Servers>::SetUp();
        m_wizard.Start();
    }
    void TearDown() override {
        if (testrig::RigTest<Servers>::rigStarted()) {
            EXPECT_EQ(LeftOnTheServer(rig()), std::vector<std::string>{}) << "left on the server";
        }
    }
    // The main record as the FTP pages leave it for the account ...
    NetworkSettings& Account(const std::string& caseName) {
        FillAccount(m_wizard.main, rig(), caseName);
        return m_wizard.main;
    }
    // ... and with the web server pages' values too.
    NetworkSettings& VerifiedAccount(const std::string& caseName) {
        FillVerifiedAccount(m_wizard.main, rig(), caseName);
        return m_wizard.main;
    }
    std::string Web(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(rig().Port("HTTP")) + path;
    }
    WizardPages& Pages() { return *m_wizard.pages; }

    PagesWizard m_wizard;
};

}  // namespace kor::netwizard::test
