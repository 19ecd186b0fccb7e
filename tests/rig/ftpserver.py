#!/usr/bin/python3
"""The rig's FTP server: accounts from a file, each rooted in the web tree.

Usage: ftpserver.py PORT ACCOUNTS_FILE [ADDRESS [GREETING]]
ADDRESS is the address to listen on (127.0.0.1 unless given); GREETING the text after
"220 " (the rig's own unless given).
ACCOUNTS_FILE has one account per line:
    NAME<TAB>PASSWORD<TAB>HOME<TAB>PERMISSIONS[<TAB>OPTIONS]
PERMISSIONS are pyftpdlib's letters ("M" allows SITE CHMOD). The account "anonymous"
takes any password. OPTIONS, comma-separated, make the server behave like the
servers a shop meets on shared hosts:
    cwd=/PATH        the login directory (inside HOME, which the account sees as "/")
    readonly=/PATH   nothing below PATH may be written, created or deleted
    othersonly       the account owns nothing: it may write into a directory only
                     when the directory's mode lets everybody write (o+w)
    active           passive transfers (PASV, EPSV) are refused
    passiveonly      active transfers (PORT, EPRT) are refused, as behind a router
"""
import logging
import os
import stat
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

OPTIONS = {}  # account name -> {option: value}


def options_of(name):
    return OPTIONS.get(name or "", {})


class SharedHostFS(AbstractedFS):
    """Refuses writes into directories that an "othersonly" account cannot write."""

    def _check_writable_dir(self, path):
        if "othersonly" not in options_of(self.cmd_channel.username):
            return
        directory = os.path.dirname(path.rstrip("/")) or "/"
        if not os.stat(directory).st_mode & stat.S_IWOTH:
            raise PermissionError(13, "Permission denied")

    def open(self, filename, mode):
        if any(m in mode for m in "wa+"):
            self._check_writable_dir(filename)
        return super().open(filename, mode)

    def mkdir(self, path):
        self._check_writable_dir(path)
        super().mkdir(path)

    def rmdir(self, path):
        self._check_writable_dir(path)
        super().rmdir(path)

    def remove(self, path):
        self._check_writable_dir(path)
        super().remove(path)

    def rename(self, src, dst):
        self._check_writable_dir(src)
        self._check_writable_dir(dst)
        super().rename(src, dst)


class SharedHostHandler(FTPHandler):
    abstracted_fs = SharedHostFS

    def on_login(self, username):
        cwd = options_of(username).get("cwd")
        if cwd:
            self.fs.cwd = cwd

    def _on_dtp_connection(self):
        # pyftpdlib keeps the connector of an active data connection after it handed its
        # socket over; the next PORT "closes" it again and so unregisters whatever
        # connection has reused that descriptor meanwhile (a second control connection
        # of a client that keeps its logins then hangs). It is done: forget it.
        self._dtp_connector = None
        return super()._on_dtp_connection()

    def _refuse_passive(self):
        if "active" in options_of(self.username):
            self.respond("502 Passive transfers are not allowed on this server.")
            return True
        return False

    def ftp_PASV(self, line):
        if not self._refuse_passive():
            return super().ftp_PASV(line)

    def _refuse_active(self):
        if "passiveonly" in options_of(self.username):
            self.respond("501 PORT: active transfers cannot reach this client.")
            return True
        return False

    def ftp_PORT(self, line):
        if not self._refuse_active():
            return super().ftp_PORT(line)

    def ftp_EPRT(self, line):
        if not self._refuse_active():
            return super().ftp_EPRT(line)

    def ftp_EPSV(self, line):
        if not self._refuse_passive():
            return super().ftp_EPSV(line)


def parse_options(text):
    options = {}
    for item in filter(None, text.split(",")):
        key, _, value = item.partition("=")
        options[key] = value
    return options


def load_accounts(path):
    """The accounts file as an authorizer (OPTIONS filled as a side effect)."""
    authorizer = DummyAuthorizer()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            name, password, home, perm = fields[:4]
            options = parse_options(fields[4] if len(fields) > 4 else "")
            OPTIONS[name] = options
            if name == "anonymous":
                authorizer.add_anonymous(home, perm=perm)
            else:
                authorizer.add_user(name, password, home, perm=perm)
            if "readonly" in options:
                target = os.path.join(home, options["readonly"].lstrip("/"))
                authorizer.override_perm(name, target, "elr", recursive=True)
    return authorizer


def main():
    port = int(sys.argv[1])
    address = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
    authorizer = load_accounts(sys.argv[2])
    handler = SharedHostHandler
    handler.authorizer = authorizer
    handler.banner = sys.argv[4] if len(sys.argv) > 4 else "Storlane test rig FTP server ready."
    handler.permit_foreign_addresses = False
    handler.timeout = 120
    # The pause after a refused login guards real servers from guessing; here it only
    # slows the tests that log in wrongly on purpose.
    handler.auth_failed_timeout = 0.1
    # KOR_RIG_FTP_LOG=commands logs every command received ("<- CMD"), for counting.
    commands = os.environ.get("KOR_RIG_FTP_LOG") == "commands"
    logging.basicConfig(level=logging.DEBUG if commands else logging.WARNING)
    server = FTPServer((address, port), handler)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    main()
