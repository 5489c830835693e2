#!/usr/bin/env python3
"""Box download through WinINet, under wine, against a scripted loopback HTTP server.

Starts an HTTP server on 127.0.0.1 (an ephemeral port) in this process, runs a
Windows client program once per case with QVR_BOX_SERVER pointing at the server,
and checks what the server saw and the boxes that the client prints. The client is
either box_download_client.exe, built with the static library of one build, which
calls the download directly, or, given a LIBRARY, box_download_host.exe, which
loads that DLL and downloads through SWINGRSI as a host does. The server answers
only while this script runs, and every wait is bounded.

usage: box_download_test.py WINE CLIENT_EXE BUILD [LIBRARY]
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

READ_SIZE = 100023  # the most one read of the body delivers


class Reply:
    """What the server sends for one request: the body, whole or in pieces."""

    def __init__(self, body, piece_size=0, pause=0.0):
        self.body = body
        self.piece_size = piece_size
        self.pause = pause


class Server:
    """Answers each connection with the reply set for it and records the request."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.reply = Reply(b"")
        self.requests = []
        self.stopping = False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stopping:
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            with conn:
                conn.settimeout(10)
                try:
                    self.answer(conn)
                except OSError as e:
                    self.requests.append({"error": str(e)})

    def answer(self, conn):
        data = b""
        while b"\r\n\r\n" not in data and len(data) < 65536:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
        method, target, _ = (head[0].split(" ") + ["", "", ""])[:3]
        headers = {}
        for line in head[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        self.requests.append({"method": method, "target": target, "headers": headers})

        reply = self.reply
        # No length: the body ends when the connection closes, so it may arrive in any pieces.
        conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")
        if reply.piece_size <= 0:
            conn.sendall(reply.body)
            return
        for start in range(0, len(reply.body), reply.piece_size):
            conn.sendall(reply.body[start:start + reply.piece_size])
            time.sleep(reply.pause)

    def stop(self):
        self.stopping = True
        self.thread.join(timeout=5)
        self.listener.close()


def closed_port():
    """A loopback port on which nothing listens."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def run_client(command, server, symbol, interval):
    """Runs one download; returns (result, slots) with slots a list of (marker, l1, l2, l3)."""
    env = dict(os.environ, QVR_BOX_SERVER=server, WINEDEBUG="-all")
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(name, None)
    # Output goes to files: the wine services that the client starts keep a pipe
    # open for a while after the client has ended.
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        code = subprocess.run(command + [symbol.hex(), str(interval)], env=env, stdin=subprocess.DEVNULL,
                              stdout=stdout, stderr=stderr, timeout=120, check=False).returncode
        stdout.seek(0)
        stderr.seek(0)
        text, errors = stdout.read().decode("latin-1"), stderr.read().decode("latin-1")
    lines = text.splitlines()
    if code != 0 or not lines or not lines[0].startswith("result "):
        raise RuntimeError(f"client failed ({code}): {text!r} {errors!r}")
    result = int(lines[0].split()[1])
    slots = []
    for line in lines[1:]:
        if line.startswith("box "):
            f = line.split()
            slots.append((int(f[2]), float(f[3]), float(f[4]), float(f[5])))
    return result, slots


# Whether the client is the host program; it sees the boxes of a new instance.
THROUGH_HOST = len(sys.argv) > 4


def untouched(k):
    """The values of slot k before the download."""
    if THROUGH_HOST:
        return (0, 0.0, 0.0, 0.0)
    return (-100 - k, -1000.25 - k, -2000.5 - k, -3000.75 - k)


# Replies and the slots they leave, per build. The lines mix every rule of a box
# line: a marker of 2.9 stores 2, one of 0.5 stores 0 and still copies the levels,
# 0 and -1 leave the box untouched, a text field reads as 0.0, a number followed
# by text reads as the number, empty fields do not count, CR LF ends a line, and a
# later line overwrites the boxes it marks.
FIVE_BOX_REPLY = (b"1.5:2.5:3.5:4:10:20:30:2.9:7:8:9:0.5:40:50:60:0:x:y:z:-1:99:99:99:9\r\n"
                  b"::5:6:7:0:11:12.5abc:zz:1:0:0:0:0:0:0:0:-5:13:14:15:3:\r\n")
FIVE_BOX_SLOTS = [(4, 1.5, 2.5, 3.5), (1, 11.0, 12.5, 0.0), (0, 7.0, 8.0, 9.0), untouched(3),
                  (3, 13.0, 14.0, 15.0)]
ONE_BOX_REPLY = b"1.5:2.5:3.5:4:99:99:99:9\r\n5:6:7:0\r\n8::9:10:2.9:extra\r\n-2:-3:-4:-1\r\n"
ONE_BOX_SLOTS = [(2, 8.0, 9.0, 10.0)]

# Decimal texts whose nearest double is hard to find (halfway cases, long digit
# strings, the edge of the subnormals); each must read as its correctly rounded double.
HARD_DECIMALS = ["0.1", "4.35", "1e23", "8.589973e9", "9007199254740993", "2.2250738585072011e-308",
                 "1.00000000000000011102230246251565404236316680908203125",
                 "1.00000000000000011102230246251565404236316680908203126", "123456.789e-3",
                 "7.038531e-26", "0.3000000000000000166533453693773481063544750213623046875",
                 "17976931348623157" + "0" * 292, "5e-324", "-0.000001", "62.00286033333333"]


def hard_decimal_reply(box_count):
    fields, slots = [], []
    for k in range(box_count):
        levels = HARD_DECIMALS[3 * k:3 * k + 3]
        fields += levels + [str(k + 1)]
        slots.append((k + 1, float(levels[0]), float(levels[1]), float(levels[2])))
    return ":".join(fields).encode() + b"\n", slots


# A line of twenty fields that marks no box.
NO_BOX_LINE = b"0:" * 19 + b"0\n"


def large_reply(box_count):
    """A body longer than one read, with a box line across byte READ_SIZE and one after it."""
    if box_count == 5:
        across = b"21:22:23:1:24:25:26:2:27:28:29:3:30:31:32:4:33:34:35:5\n"
        last = b"41:42:43:6:" + NO_BOX_LINE
        slots = [(6, 41.0, 42.0, 43.0), (2, 24.0, 25.0, 26.0), (3, 27.0, 28.0, 29.0), (4, 30.0, 31.0, 32.0),
                 (5, 33.0, 34.0, 35.0)]
    else:
        across = b"21.25:22.5:23.75:7\n"
        last = b"1:2:3:0\n"
        slots = [(7, 21.25, 22.5, 23.75)]
    # The filler ends half-way through the line across the read boundary.
    filler_size = READ_SIZE - len(across) // 2
    count = filler_size // len(NO_BOX_LINE) - 1
    padding = filler_size - count * len(NO_BOX_LINE)
    filler = NO_BOX_LINE * count + b"0:" * 19 + b"0" * (padding - 39) + b"\n"
    assert len(filler) == filler_size
    return filler + across + last, slots


def main():
    wine, client, build = sys.argv[1:4]
    box_count = 5 if build == "full" else 1
    command = [wine, client] + ([sys.argv[4], str(box_count)] if THROUGH_HOST else [])
    path = "/test/box2.php" if build == "full" else "/test/box.php"
    reply, reply_slots = (FIVE_BOX_REPLY, FIVE_BOX_SLOTS) if box_count == 5 else (ONE_BOX_REPLY, ONE_BOX_SLOTS)
    large_body, large_slots = large_reply(box_count)
    before = [untouched(k) for k in range(box_count)]

    server = Server()
    address = f"127.0.0.1:{server.port}"
    failures = []
    passed = 0

    def check(name, what, got, want):
        nonlocal passed
        if got == want:
            passed += 1
        else:
            failures.append(f"{name}: {what} is {got!r}, expected {want!r}")

    def case(name, body, piece_size=0, pause=0.0, symbol=b"ES", interval=1, server_address=address):
        server.reply = Reply(body, piece_size, pause)
        seen = len(server.requests)
        started = time.monotonic()
        result, slots = run_client(command, server_address, symbol, interval)
        print(f"{name}: result {result}, {time.monotonic() - started:.2f} s")
        return result, slots, server.requests[seen:]

    try:
        # The request as the server sees it: one GET of the path with the percent-encoded query.
        symbol = b"AB /&=?%+~._-\xe9"
        result, slots, requests = case("request", b"", symbol=symbol, interval=4)
        check("request", "result", result, 0)
        check("request", "slots", slots, before)
        check("request", "request count", len(requests), 1)
        if requests:
            r = requests[0]
            check("request", "method", r.get("method"), "GET")
            check("request", "target", r.get("target"),
                  path + "?symbol=AB%20%2F%26%3D%3F%25%2B~._-%E9&interval=4")
            headers = r.get("headers", {})
            check("request", "user agent", headers.get("user-agent"), "QVRI")
            check("request", "cookie header", headers.get("cookie"), None)
            check("request", "authorization header", headers.get("authorization"), None)

        result, slots, _ = case("whole reply", reply)
        check("whole reply", "result", result, 0)
        check("whole reply", "slots", slots, reply_slots)

        result, slots, _ = case("small pieces", reply, piece_size=3, pause=0.005)
        check("small pieces", "result", result, 0)
        check("small pieces", "slots", slots, reply_slots)

        result, slots, _ = case("longer than one read", large_body)
        check("longer than one read", "result", result, 0)
        check("longer than one read", "slots", slots, large_slots)

        result, slots, _ = case("large reply in pieces", large_body, piece_size=4093, pause=0.001)
        check("large reply in pieces", "result", result, 0)
        check("large reply in pieces", "slots", slots, large_slots)

        body, want = hard_decimal_reply(box_count)
        result, slots, _ = case("decimal digits", body)
        check("decimal digits", "result", result, 0)
        check("decimal digits", "slots", slots, want)

        seen = len(server.requests)
        result, slots, _ = case("refused", reply, server_address=f"127.0.0.1:{closed_port()}")
        check("refused", "result", result, -3)
        check("refused", "slots", slots, before)
        check("refused", "requests reaching the server", len(server.requests) - seen, 0)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        failures.append(str(e))
    finally:
        server.stop()

    for f in failures:
        print("FAIL " + f)
    print(f"box download ({build}{', through SWINGRSI' if THROUGH_HOST else ''}): {passed} checks passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
