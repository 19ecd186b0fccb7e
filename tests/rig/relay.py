#!/usr/bin/python3
"""relay.py: a TCP relay of the rig that stands in front of one of its servers.

    relay.py LISTEN_PORT TARGET_PORT DELAY LOG [ftp]

Listens on 127.0.0.1:LISTEN_PORT and joins each connection to 127.0.0.1:TARGET_PORT.
The first bytes the server sends (an FTP greeting) are held back DELAY seconds, as
hosts do that slow down password guessing; everything else passes unchanged. Each
connection adds one line ("connection N") to LOG, and with "ftp" each command line
the client sends adds "<- VERB" (the verb only: no names, no passwords). The
benchmark counts them.
"""
import asyncio
import sys


def log_line(log, text):
    with open(log, "a", encoding="ascii", errors="replace") as f:
        f.write(text + "\n")


async def pipe(reader, writer, delay=0.0, commands_to=None):
    pending = b""
    try:
        first = True
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if commands_to:
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    verb = line.strip().split(b" ", 1)[0].decode("ascii", "replace").upper()
                    log_line(commands_to, "<- " + verb)
            if first and delay > 0:
                await asyncio.sleep(delay)
            first = False
            writer.write(data)
            await writer.drain()
    except (ConnectionError, OSError):
        pass
    finally:
        try:
            writer.close()
        except OSError:
            pass


async def main():
    listen, target, delay, log = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    ftp = len(sys.argv) > 5 and sys.argv[5] == "ftp"
    count = 0

    async def serve(client_reader, client_writer):
        nonlocal count
        count += 1
        log_line(log, f"connection {count}")
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer, commands_to=log if ftp else None),
                             pipe(server_reader, client_writer, delay))

    server = await asyncio.start_server(serve, "127.0.0.1", listen)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        sys.exit(0)
    if sys.argv[1:2] and sys.argv[1].startswith("-"):
        print("relay.py: unknown option '%s' (--help shows the usage)" % sys.argv[1], file=sys.stderr)
        sys.exit(2)
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
