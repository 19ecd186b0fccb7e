#!/usr/bin/python3
"""The rig's FTP server: accounts from a file, each rooted in the web tree.

Usage: ftpserver.py PORT ACCOUNTS_FILE
ACCOUNTS_FILE has one account per line: NAME<TAB>PASSWORD<TAB>HOME<TAB>PERMISSIONS
(pyftpdlib permission letters; "M" allows SITE CHMOD).
"""
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port = int(sys.argv[1])
    authorizer = DummyAuthorizer()
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            name, password, home, perm = line.split("\t")
            authorizer.add_user(name, password, home, perm=perm)
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "Storlane test rig FTP server ready."
    handler.permit_foreign_addresses = False
    handler.timeout = 120
    # The pause after a refused login guards real servers from guessing; here it only
    # slows the tests that log in wrongly on purpose.
    handler.auth_failed_timeout = 0.1
    # KOR_RIG_FTP_LOG=commands logs every command received ("<- CMD"), for counting.
    commands = os.environ.get("KOR_RIG_FTP_LOG") == "commands"
    logging.basicConfig(level=logging.DEBUG if commands else logging.WARNING)
    server = FTPServer(("127.0.0.1", port), handler)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
