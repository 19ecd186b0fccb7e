#!/usr/bin/python3
"""The rig's FTP over TLS servers: the shared host's accounts (ftpserver.py) behind
explicit TLS (AUTH TLS, PBSZ, PROT), one listener per kind of server, in one process.

Usage: ftptlsserver.py ACCOUNTS_FILE CERT_DIR LOG_FILE PORT:KIND...
KIND is one of
    optional    TLS offered with a good certificate; plain logins allowed too
    required    TLS required for the login and for data connections (plain USER and
                PASS are refused); data connections must resume the control
                connection's TLS session, as vsftpd and Pure-FTPd demand
    expired     as required, with an expired certificate
    wrongname   as required, with a certificate for another name
    selfsigned  as required, with a self-signed certificate
CERT_DIR holds KIND.crt/KIND.key as ftpcerts.py makes them (optional and required use
good.*). LOG_FILE gets one line per login ("LOGIN PORT USER over TLS" or "over plain
FTP") and per data connection ("DATA PORT TLS resumed" / "TLS new session" / "plain").
"""
import logging
import os
import sys

from OpenSSL._util import lib as ssl_lib
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.ioloop import IOLoop
from pyftpdlib.servers import FTPServer

import ftpserver

LOG = None


def note(text):
    LOG.write(text + "\n")
    LOG.flush()


class CheckedDTPHandler(TLS_DTPHandler):
    """Logs each data connection and, where the server demands it, refuses those that
    do not resume the control connection's session."""

    def handle_ssl_established(self):
        reused = ssl_lib.SSL_session_reused(self.socket._ssl) == 1
        note("DATA %d TLS %s" % (self.cmd_channel.server_port, "resumed" if reused else "new session"))
        if self.cmd_channel.require_reuse and not reused:
            self.cmd_channel.respond("522 Data connections must reuse the control connection's TLS session.")
            self.close()

    def handle_read_event(self):
        self._note_plain()
        super().handle_read_event()

    def handle_write_event(self):
        self._note_plain()
        super().handle_write_event()

    def _note_plain(self):
        if not self._ssl_requested and not getattr(self, "_plain_noted", False):
            self._plain_noted = True
            note("DATA %d plain" % self.cmd_channel.server_port)


def handler_for(port, kind, cert_dir, authorizer):
    stem = "good" if kind in ("optional", "required") else kind
    required = kind != "optional"

    class Handler(ftpserver.SharedHostHandler, TLS_FTPHandler):
        certfile = os.path.join(cert_dir, stem + ".crt")
        keyfile = os.path.join(cert_dir, stem + ".key")
        ssl_context = None
        tls_control_required = required
        tls_data_required = required
        require_reuse = required
        dtp_handler = CheckedDTPHandler
        server_port = port

        def on_login(self, username):
            super().on_login(username)
            note("LOGIN %d %s over %s" % (port, username, "TLS" if self._ssl_established else "plain FTP"))

    Handler.authorizer = authorizer
    Handler.banner = "Storlane test rig FTP server (%s TLS) ready." % kind
    Handler.permit_foreign_addresses = False
    Handler.timeout = 120
    Handler.auth_failed_timeout = 0.1
    return Handler


def main():
    global LOG
    accounts, cert_dir, log_file = sys.argv[1:4]
    LOG = open(log_file, "a", encoding="utf-8")
    commands = os.environ.get("KOR_RIG_FTP_LOG") == "commands"
    logging.basicConfig(level=logging.DEBUG if commands else logging.WARNING)
    authorizer = ftpserver.load_accounts(accounts)
    ioloop = IOLoop.instance()
    servers = []
    for listener in sys.argv[4:]:
        port, kind = listener.split(":")
        servers.append(FTPServer(("127.0.0.1", int(port)), handler_for(int(port), kind, cert_dir, authorizer),
                                 ioloop=ioloop))
    servers[0].serve_forever(handle_exit=True)


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    if sys.argv[1:2] and sys.argv[1].startswith("-"):
        print("ftptlsserver.py: unknown option '%s' (--help shows the usage)" % sys.argv[1], file=sys.stderr)
        sys.exit(2)
    main()
