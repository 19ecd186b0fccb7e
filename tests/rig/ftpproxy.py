#!/usr/bin/python3
"""The rig's FTP proxy: the kind that takes "USER user@host[:port]".

Usage: ftpproxy.py PORT HOSTS_FILE
HOSTS_FILE maps names to addresses as the proxy sees them ("ADDRESS NAME" lines, as
/etc/hosts): the proxy reaches servers that the client cannot reach itself. Other
names are resolved as usual.

The proxy greets, waits for USER, connects to the named server, logs in there as the
user and from then on relays the control connection both ways. Data connections are
not relayed (the wizard's access test only logs in).
"""
import socket
import socketserver
import sys
import threading

HOSTS = {}


def read_hosts(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            for name in parts[1:]:
                HOSTS[name.lower()] = parts[0]


def read_reply(stream):
    """One whole FTP reply (all its lines), as bytes; b"" when the server closed."""
    first = stream.readline()
    if len(first) < 4 or first[3:4] != b"-":
        return first
    lines = [first]
    while True:
        line = stream.readline()
        if not line:
            break
        lines.append(line)
        if line[:3] == first[:3] and line[3:4] == b" ":
            break
    return b"".join(lines)


def pump(source, target):
    try:
        while True:
            data = source.recv(4096)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class Proxy(socketserver.StreamRequestHandler):
    timeout = 60

    def say(self, text):
        self.wfile.write(text.encode("latin-1") + b"\r\n")

    def handle(self):
        self.say("220 Storlane rig FTP proxy ready.")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            command = line.decode("latin-1").rstrip("\r\n")
            verb, _, argument = command.partition(" ")
            verb = verb.upper()
            if verb == "QUIT":
                self.say("221 Goodbye.")
                return
            if verb != "USER" or "@" not in argument:
                self.say("530 Please log in with USER user@host.")
                continue
            user, _, target = argument.rpartition("@")
            host, _, port = target.partition(":")
            self.relay(user, HOSTS.get(host.lower(), host), int(port or 21))
            return

    def relay(self, user, host, port):
        try:
            upstream = socket.create_connection((host, port), timeout=10)
        except OSError:
            self.say("421 The proxy cannot reach %s." % host)
            return
        upstream.settimeout(None)
        reader = upstream.makefile("rb")
        if not read_reply(reader).startswith(b"220"):
            self.say("421 The server did not greet.")
            return
        upstream.sendall(b"USER " + user.encode("latin-1") + b"\r\n")
        self.wfile.write(read_reply(reader))
        self.wfile.flush()
        client = self.connection
        client.settimeout(None)
        back = threading.Thread(target=pump, args=(upstream, client), daemon=True)
        back.start()
        pump(client, upstream)
        back.join()
        upstream.close()


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    read_hosts(sys.argv[2])
    with Server(("127.0.0.1", int(sys.argv[1])), Proxy) as server:
        server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    main()
