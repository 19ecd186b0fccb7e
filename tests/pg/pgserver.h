// A PostgreSQL server of the tests' own: a cluster made by initdb in a temporary
// folder and run by pg_ctl on a free loopback port (as `nobody` when the tests run
// as root), never the machine's cluster or service. The clients reach it through
// psqlODBC over TCP as the cluster's superuser, without a password (trust).
#pragma once

#include <string>

#include "platform/result.h"

namespace kor::pgtest {

struct Server {
    std::string dir;   // the cluster's folder: data/, the log, the socket
    int port = 0;
    std::string user = "kor";
};

// Makes a cluster in the new folder `dir` and starts it. Fails with initdb's or
// pg_ctl's output when it cannot.
Result<Server> Start(const std::string& dir);
// Starts a stopped server again on its port.
Status Restart(const Server& server);
// Stops the server at once (connections are cut); the cluster stays for Restart.
Status Stop(const Server& server);

// The server of this test run: the one the test run's fixture started (its file is
// $KOR_PG_FIXTURE, else kor-pgserver.txt beside the test program) when it answers, else one this process starts on first use and
// stops when it exits. Aborts the test program when none can be had.
const Server& Shared();

// A new, empty database on the shared server, as the host's --data-source takes
// it: postgresql://kor@127.0.0.1:PORT/NAME.
std::string NewDatabase();

// The psqlODBC driver (ANSI) of this machine; "" when it is not installed.
std::string DriverPath();

// An odbc.ini section body for `database` on `server`.
std::string DataSourceBody(const Server& server, const std::string& database);

// True when the test program was asked to run on PostgreSQL ($KOR_TEST_DATABASE
// is "postgresql"); the same tests run on SQLite otherwise.
bool Wanted();

// The fixture's file: the cluster's folder and port, one a line.
Status WriteFixtureFile(const std::string& file, const Server& server);
Result<Server> ReadFixtureFile(const std::string& file);

}  // namespace kor::pgtest
