#!/usr/bin/python3
"""A TCP relay that records every byte it passes, to prove what crossed the wire.

Usage: wirerelay.py CAPTURE_FILE LISTEN_PORT:TARGET_PORT...
Listens on 127.0.0.1:LISTEN_PORT and relays each connection to 127.0.0.1:TARGET_PORT.
Everything relayed is appended to CAPTURE_FILE as it passes, each piece after a line
"--- CONN N client>server|server>client BYTES". A test greps the capture for a password:
found, it crossed the wire in the clear.
"""
import socket
import sys
import threading

LOCK = threading.Lock()
COUNTER = [0]


def pump(source, sink, capture, conn, direction):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            with LOCK:
                capture.write(b"\n--- CONN %d %s %d\n" % (conn, direction, len(data)) + data)
                capture.flush()
            sink.sendall(data)
    except OSError:
        pass
    finally:
        try:
            sink.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def serve(listener, target, capture):
    while True:
        client, _ = listener.accept()
        try:
            server = socket.create_connection(("127.0.0.1", target))
        except OSError:
            client.close()
            continue
        with LOCK:
            COUNTER[0] += 1
            conn = COUNTER[0]
        threading.Thread(target=pump, args=(client, server, capture, conn, b"client>server"), daemon=True).start()
        threading.Thread(target=pump, args=(server, client, capture, conn, b"server>client"), daemon=True).start()


def main():
    capture = open(sys.argv[1], "ab")
    threads = []
    for pair in sys.argv[2:]:
        listen, target = (int(p) for p in pair.split(":"))
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", listen))
        listener.listen(16)
        t = threading.Thread(target=serve, args=(listener, target, capture), daemon=True)
        t.start()
        threads.append(t)
    for t in threads:
        t.join()


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    if sys.argv[1:2] and sys.argv[1].startswith("-"):
        print("wirerelay.py: unknown option '%s' (--help shows the usage)" % sys.argv[1], file=sys.stderr)
        sys.exit(2)
    main()
