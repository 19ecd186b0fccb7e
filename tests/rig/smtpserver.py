#!/usr/bin/python3
"""The rig's mail server: SMTP on 127.0.0.1 that wants a login and keeps what it gets.

Usage: smtpserver.py PORT ACCOUNT_FILE SPOOL_DIR
ACCOUNT_FILE holds one line: NAME<TAB>PASSWORD.

AUTH PLAIN, LOGIN and CRAM-MD5 are offered without TLS (loopback only), and mail is
refused until the client has logged in. Every message is kept as SPOOL_DIR/N.eml
(the data as received) with SPOOL_DIR/N.json beside it: the envelope, the login and
the mechanism that logged in. The .json file is written last, so its presence says
the message is complete.
"""
import asyncio
import hmac
import json
import os
import secrets
import signal
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Spool:
    def __init__(self, folder, user, password):
        self.folder = folder
        self.user = user.encode()
        self.password = password.encode()
        self.count = 0

    def check(self, login, password):
        return hmac.compare_digest(login, self.user) and hmac.compare_digest(password, self.password)

    # aiosmtpd calls this for PLAIN and LOGIN.
    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and self.check(auth_data.login, auth_data.password)
        if ok:
            session.rig_mechanism = mechanism
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    # The handler's own mechanism: "auth_CRAM__MD5" is offered as CRAM-MD5.
    async def auth_CRAM__MD5(self, server, args):
        challenge = "<%s@storlane-rig>" % secrets.token_hex(8)
        answer = await server.challenge_auth(challenge)
        if not isinstance(answer, bytes):
            return AuthResult(success=False)  # challenge_auth has answered already
        if b" " not in answer:
            return AuthResult(success=False, handled=False)
        login, digest = answer.rsplit(b" ", 1)
        expected = hmac.new(self.password, challenge.encode(), "md5").hexdigest().encode()
        ok = hmac.compare_digest(login, self.user) and hmac.compare_digest(digest.lower(), expected)
        if ok:
            server.session.rig_mechanism = "CRAM-MD5"
        return AuthResult(success=ok, handled=False, auth_data=LoginPassword(login, b""))

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or b"")
        login = session.login_data
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": login.decode(errors="replace") if isinstance(login, bytes) else "",
            "mechanism": getattr(session, "rig_mechanism", ""),
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(info, f)
        os.rename(base + ".json.tmp", base + ".json")
        return "250 OK message kept"


def main():
    port = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        user, password = f.readline().rstrip("\n").split("\t")
    spool = Spool(sys.argv[3], user, password)

    def factory():
        return SMTP(spool, hostname="storlane-rig", authenticator=spool.authenticator,
                    auth_required=True, auth_require_tls=False, decode_data=False)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", port))
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    main()
