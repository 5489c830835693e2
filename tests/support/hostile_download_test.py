#!/usr/bin/env python3
"""The box download against hostile servers on 127.0.0.1, on any platform.

Each case starts a server at an ephemeral loopback port that answers as an
attacker would (a drip of header lines, an endless body, a redirect loop, ...),
runs the host client once with QVR_BOX_SERVER pointing at it and a short
QVR_BOX_DEADLINE_MS, and checks the set-bar result, the boxes the instance
publishes, that the call ended within the deadline plus 2 s, and that the
client's peak memory stayed within a few MiB of a plain download's. The client
is box_download_host (LIBRARY BOX_COUNT SYMBOL_HEX INTERVAL appended to the
command given), natively on Linux or under wine on Windows: the same servers
and the same expected results for libcurl and WinINet.

Every server connection ends by itself: after its bytes or its time run out,
or when the client goes away.

usage: hostile_download_test.py [--wine] BUILD COMMAND... (COMMAND ends with the library)
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE_MS = 1500
SLACK_MS = 2000           # the most a call may run past its deadline
MEMORY_SLACK = 32 << 20   # the most a case may add to a plain download's peak memory
CONNECTION_SECONDS = DEADLINE_MS / 1000 + 5
CONNECTION_BYTES = 256 << 20
DRIP_SECONDS = 5.0
REDIRECTS_FOLLOWED = 5


def box_line(box_count):
    """A line that sets box 1 to the levels 1, 2, 3 and the marker 4 and marks no other."""
    return b"1:2:3:4" + b":0:0:0:0" * (box_count - 1) + b"\n"


def chunk(data):
    return b"%x\r\n" % len(data) + data + b"\r\n"


class Hostile:
    """A server's behaviour: head (bytes at once, or a function of the request
    target giving them), then unit again and again (pause seconds apart) until
    the connection's time or bytes run out."""

    def __init__(self, name, head, unit=b"", pause=0.0, result=0, box_kept=True, connections=1,
                 memory_unbounded_on_wine=None):
        self.name = name
        self.head = head
        self.unit = unit
        self.pause = pause
        self.result = result            # the set-bar result
        self.box_kept = box_kept        # box 1 as its line set it, or untouched
        self.connections = connections  # how many the client opens
        self.memory_unbounded_on_wine = memory_unbounded_on_wine  # why, when WinINet under wine grows


def redirect(location):
    return b"HTTP/1.1 302 Found\r\nLocation: " + location + b"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"


def cases(box_count):
    line = box_line(box_count)
    ok = b"HTTP/1.1 200 OK\r\n"
    plain = ok + b"Content-Length: %d\r\n\r\n" % len(line) + line

    def hops(target):
        """Redirects /hop/1 to /hop/5 on, then answers the boxes."""
        hop = int(target.rsplit(b"/", 1)[1]) if target.startswith(b"/hop/") else 0
        return redirect(b"/hop/%d" % (hop + 1)) if hop < REDIRECTS_FOLLOWED else plain

    # Past the first MiB comes a line that would set box 1 anew.
    past_cut = line + b"0:0:0:0\n" * ((1 << 20) // 8) + b"9:9:9:9" + b":0:0:0:0" * (box_count - 1) + b"\n"
    closing = ok + b"Connection: close\r\n\r\n" + line
    chunked = ok + b"Transfer-Encoding: chunked\r\n\r\n" + chunk(line)
    filler = b"0:0:0:0\n" * 8192
    drip = b"X-Drip: 1\r\n"
    go_on = b"HTTP/1.1 100 Continue\r\n\r\n"
    return [
        Hostile("plain reply", plain),
        Hostile("200 then a body byte every 5 s", ok + b"Content-Length: 1000\r\n\r\n" + line, b"5", DRIP_SECONDS),
        Hostile("endless lines", closing, filler),
        Hostile("endless bytes without a line feed", closing, b"x" * 65536),
        Hostile("endless chunks", chunked, chunk(b"0:0:0:0\n") * 4096),
        Hostile("a header line every 5 s", ok + drip, drip, DRIP_SECONDS, result=-3, box_kept=False),
        Hostile("endless header lines", ok + drip, drip * 4096, result=-3, box_kept=False,
                memory_unbounded_on_wine="wine's WinINet keeps every header line, and its call runs on after the "
                                         "handles are closed, so it grows for as long as the server sends"),
        Hostile("100 Continue every 5 s", go_on, go_on, DRIP_SECONDS, result=-3, box_kept=False),
        Hostile("a 2 GB Content-Length", ok + b"Content-Length: 2147483648\r\n\r\n" + line, filler),
        Hostile("chunked garbage", chunked, b"zz\r\nnot a chunk size\r\n" * 2048),
        Hostile("boxes past the first MiB", ok + b"Content-Length: %d\r\n\r\n" % len(past_cut) + past_cut),
        Hostile("a redirect loop", redirect(b"/loop"), result=-3, box_kept=False,
                connections=REDIRECTS_FOLLOWED + 1),
        Hostile("five redirects, then the boxes", hops, connections=REDIRECTS_FOLLOWED + 1),
        Hostile("a redirect to https", redirect(b"https://127.0.0.1:1/"), result=-3, box_kept=False),
    ]


class Server:
    """Serves every connection with one behaviour, each on a thread of its own."""

    def __init__(self, behaviour):
        self.behaviour = behaviour
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.listener.settimeout(0.1)
        self.port = self.listener.getsockname()[1]
        self.connections = 0
        self.stopping = threading.Event()
        self.threads = []
        self.thread = threading.Thread(target=self.accept, daemon=True)
        self.thread.start()

    def accept(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.listener.accept()
            except socket.timeout:
                continue
            self.connections += 1
            t = threading.Thread(target=self.serve, args=(conn,), daemon=True)
            t.start()
            self.threads.append(t)

    def serve(self, conn):
        b = self.behaviour
        ends = time.monotonic() + CONNECTION_SECONDS
        sent = 0
        with conn:
            conn.settimeout(0.2)
            try:
                head = b""
                while b"\r\n\r\n" not in head and len(head) < 65536 and time.monotonic() < ends:
                    try:
                        data = conn.recv(4096)
                    except socket.timeout:
                        continue
                    if not data:
                        return
                    head += data
                target = (head.split(b" ") + [b"", b""])[1]
                pending = b.head(target) if callable(b.head) else b.head
                while time.monotonic() < ends and sent < CONNECTION_BYTES and not self.stopping.is_set():
                    if pending:
                        try:
                            n = conn.send(pending)
                        except socket.timeout:
                            continue
                        sent += n
                        pending = pending[n:]
                        continue
                    if not b.unit:
                        return
                    if b.pause and self.stopping.wait(b.pause):
                        return
                    pending = b.unit
            except OSError:
                return  # the client went away

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=5)
        for t in self.threads:
            t.join(timeout=5)
        self.listener.close()


def run_client(command, box_count, server):
    """One download; returns (result, box 1 as (marker, l1, l2, l3), elapsed ms, peak memory in bytes)."""
    env = dict(os.environ, QVR_BOX_SERVER=server, QVR_BOX_DEADLINE_MS=str(DEADLINE_MS))
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"):
        env.pop(name, None)
    # Output goes to files: wine's services may keep a pipe open after the client ends.
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        p = subprocess.Popen(command + [str(box_count), b"ES".hex(), "1"], env=env, stdin=subprocess.DEVNULL,
                             stdout=stdout, stderr=stderr)
        ends = time.monotonic() + 60
        while True:
            pid, status, usage = os.wait4(p.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > ends:
                p.kill()
                os.wait4(p.pid, 0)
                raise RuntimeError("the client did not end within 60 s")
            time.sleep(0.02)
        p.returncode = os.waitstatus_to_exitcode(status)
        stdout.seek(0)
        stderr.seek(0)
        text, errors = stdout.read().decode("latin-1"), stderr.read().decode("latin-1")
    fields = {}
    for line in text.splitlines():
        key, _, rest = line.partition(" ")
        fields.setdefault(key, rest)
    if p.returncode != 0 or "result" not in fields or "elapsed_ms" not in fields:
        raise RuntimeError(f"client failed ({p.returncode}): {text!r} {errors!r}")
    box = fields.get("box", "")
    f = box.split()
    first = (int(f[1]), float(f[2]), float(f[3]), float(f[4])) if len(f) == 5 else None
    return int(fields["result"]), first, int(fields["elapsed_ms"]), usage.ru_maxrss * 1024


def main():
    args = sys.argv[1:]
    wine = args[0] == "--wine"
    build, command = args[wine], args[wine + 1:]
    box_count = 5 if build == "full" else 1
    failures = []
    baseline = None
    for case in cases(box_count):
        server = Server(case)
        try:
            result, box, elapsed, memory = run_client(command, box_count, f"127.0.0.1:{server.port}")
        except RuntimeError as e:
            failures.append(f"{case.name}: {e}")
            continue
        finally:
            server.stop()
        if baseline is None:
            baseline = memory
        print(f"{case.name}: result {result}, {elapsed} ms, peak memory {memory >> 20} MiB, "
              f"{server.connections} connection(s)")
        want_box = (4, 1.0, 2.0, 3.0) if case.box_kept else (0, 0.0, 0.0, 0.0)
        for what, got, want in (("result", result, case.result), ("box 1", box, want_box),
                                ("connections", server.connections, case.connections)):
            if got != want:
                failures.append(f"{case.name}: {what} is {got!r}, expected {want!r}")
        if elapsed > DEADLINE_MS + SLACK_MS:
            failures.append(f"{case.name}: took {elapsed} ms, more than {DEADLINE_MS} + {SLACK_MS}")
        if wine and case.memory_unbounded_on_wine:
            print(f"MEMORY NOT CHECKED under wine: {case.name}: {case.memory_unbounded_on_wine}")
        elif memory > baseline + MEMORY_SLACK:
            failures.append(f"{case.name}: peak memory {memory >> 20} MiB, a plain download's {baseline >> 20} MiB")
    for f in failures:
        print("FAIL " + f)
    print(f"hostile servers ({build}): {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
