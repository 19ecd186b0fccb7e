// GoogleTest fixture for tests against the rig's FTP over TLS servers (ftptls.sh) and
// its plain FTP server: reads the files the rig writes, and checks the relay's record
// of the control connections for a password sent in the clear.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "tests/rig/rigfixture.h"

namespace kor::testrig {

struct FtpTlsServers { static constexpr const char* kServers = "ftp,ftptls"; };

class FtpTlsRigTest : public RigTest<FtpTlsServers> {
protected:
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Every control connection through the relay so far: no password in the clear.
    static void ExpectNoPasswordOnTheWire() {
        const std::string wire = ReadFile(rig().Get("FTPS_WIRE"));
        EXPECT_NE(wire.find("AUTH TLS"), std::string::npos) << "the relay saw nothing";
        EXPECT_EQ(wire.find(rig().Get("FTP_PASSWORD")), std::string::npos) << "a password crossed the wire in the clear";
    }
};

}  // namespace kor::testrig
