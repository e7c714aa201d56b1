#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The chat against a hostile chat service, one probe at a time: `velmora chat` follows a room of a
local server (HTTP and WebSocket on one loopback port) that misbehaves as the probe says, and the
table gives the program's peak resident memory, CPU time (user + system), wall time, the chat posts
the server received (fetches among them) and what the program said (its last state line's `ids`
count and `status`, the log lines of the chat).

  bench/chat-hostile.py [--build build] [--seconds 30] [PROBE ...]

Probes: frame64m, fragments1g, burst20k, fetch400k, reactions200k, header, message1m (all by default),
and window1m: the window on the live page (its stream decoded without drawing) while the development
service's chat says a message of 1,000,000 characters; the window's CPU time over the SECONDS after it,
its peak memory, and a screenshot (/tmp/velmora-window1m.png). Under xvfb-run when there is no display.
"""
import argparse, asyncio, base64, collections, hashlib, json, os, re, shutil, subprocess, sys, tempfile, threading, time

from benchlib import cpu_seconds, ensure_display, peak_mb, running_until, sign_in, start_service, steer

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
PROBES = ["frame64m", "fragments1g", "burst20k", "fetch400k", "reactions200k", "header", "message1m"]


def frame(payload, opcode=1, fin=True):
    """One unmasked server frame."""
    head = bytes([(0x80 if fin else 0) | opcode])
    n = len(payload)
    if n < 126:
        head += bytes([n])
    elif n < 1 << 16:
        head += bytes([126]) + n.to_bytes(2, "big")
    else:
        head += bytes([127]) + n.to_bytes(8, "big")
    return head + payload


def text(obj):
    return frame(json.dumps(obj, separators=(",", ":")).encode())


class Hostile:
    """The chat's HTTP answers and socket, misbehaving as `probe` says; counts what it received."""

    def __init__(self, probe):
        self.probe = probe
        self.port = 0
        self.posts = 0
        self.fetches = 0
        self.sockets = 0
        self.next_react = 1_000_000
        self.sent_bytes = 0

    def fetch_answer(self):
        answer = {"ok": True, "messages": [], "online": 3}
        if self.probe == "fetch400k" and self.fetches == 1:
            answer["messages"] = [{"id": i} for i in range(1, 400_001)]
        if self.probe == "reactions200k":  # written by hand: json.dumps of it outlasts the fetch's deadline
            start = self.next_react
            self.next_react += 200_000
            updates = ",".join(f'"{i}":{{"👍":{{"n":1}}}}' for i in range(start, start + 200_000))
            return ('{"ok":true,"online":3,"react_updates":{' + updates + "}}").encode()
        return answer

    def answer(self, body):
        try:
            action = json.loads(body or b"{}").get("action")
        except ValueError:
            action = None
        self.posts += 1
        if action == "boot":
            return {"ok": True, "me": {"pseudo": "demo"}, "maxlen": 200}
        if action == "fetch":
            self.fetches += 1
            return self.fetch_answer()
        if action == "wstoken":
            if self.probe in ("fetch400k", "reactions200k"):
                return {"ok": True, "token": ""}  # fetching only: the fast loop
            return {"ok": True, "token": "t", "url": f"ws://127.0.0.1:{self.port}/ws"}
        return {"ok": True}

    async def http(self, reader, writer):
        try:
            while True:
                head = await reader.readuntil(b"\r\n\r\n")
                lines = head.decode("latin-1").split("\r\n")
                headers = {k.strip().lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:] if l)}
                if headers.get("upgrade", "").lower() == "websocket":
                    await self.socket(headers, writer)
                    return
                body = await reader.readexactly(int(headers.get("content-length", "0")))
                out = self.answer(body)
                if not isinstance(out, bytes):
                    out = json.dumps(out, separators=(",", ":")).encode()
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                             % len(out) + out)
                await writer.drain()
        except (asyncio.IncompleteReadError, ConnectionError, asyncio.LimitOverrunError):
            pass
        finally:
            writer.close()

    async def send(self, writer, data):
        writer.write(data)
        self.sent_bytes += len(data)
        await writer.drain()

    async def socket(self, headers, writer):
        self.sockets += 1
        accept = base64.b64encode(hashlib.sha1(headers["sec-websocket-key"].encode() + GUID).digest())
        upgrade = b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        if self.probe == "header":
            await self.send(writer, upgrade + b"X-Pad: ")
            while True:  # one header line without end
                await self.send(writer, b"a" * 65536)
        await self.send(writer, upgrade + b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
        if self.probe == "frame64m":
            size = 64 << 20
            await self.send(writer, bytes([0x81, 127]) + size.to_bytes(8, "big"))
            for _ in range(size // 65536):
                await self.send(writer, b" " * 65536)
        elif self.probe == "fragments1g":
            await self.send(writer, frame(b"{", fin=False))
            for _ in range((1 << 30) // 65536):
                await self.send(writer, frame(b" " * 65536, opcode=0, fin=False))
        elif self.probe == "burst20k":
            burst = b"".join(text({"ev": "msg", "msg": {"id": i, "type": "system", "message": f"Annonce {i}"}})
                             for i in range(1, 20_001))
            await self.send(writer, burst)
        elif self.probe == "message1m":
            await self.send(writer, text({"ev": "msg", "msg": {"id": 1, "pseudo": "Max", "message": "a" * 1_000_000}}))
        while True:  # the online count every few seconds, as the service does
            await self.send(writer, text({"ev": "n", "pub": 3}))
            await asyncio.sleep(5)

    def serve(self, ready):
        async def main():
            server = await asyncio.start_server(self.http, "127.0.0.1", 0, limit=1 << 20)
            self.port = server.sockets[0].getsockname()[1]
            ready.set()
            await server.serve_forever()

        asyncio.run(main())


def probe(build, name, seconds):
    """`velmora chat` against the hostile server for SECONDS, on the program's clock ten times faster
    (VELMORA_TIME_SCALE), so that reconnections and fetches come often."""
    hostile = Hostile(name)
    ready = threading.Event()
    threading.Thread(target=hostile.serve, args=(ready,), daemon=True).start()
    ready.wait()
    env = dict(os.environ, VELMORA_TIME_SCALE=os.environ.get("VELMORA_TIME_SCALE", "10"),
               QT_LOGGING_RULES=os.environ.get("QT_LOGGING_RULES", "velmora.chat.info=true"))
    profile = tempfile.mkdtemp()
    started = time.monotonic()
    p = subprocess.Popen([f"{build}/src/app/velmora", "chat", "--origin", f"http://127.0.0.1:{hostile.port}",
                          "--profile", profile, "--seconds", str(seconds)],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out, err = [], []
    readers = [threading.Thread(target=lambda s=s, l=l: l.extend(s), daemon=True)
               for s, l in ((p.stdout, out), (p.stderr, err))]
    for r in readers:
        r.start()
    # Read from /proc rather than the child's rusage: a forked child's peak counts this script's pages.
    memory = {"peak": 0, "last": 0}

    def sample():
        while p.returncode is None:
            try:
                with open(f"/proc/{p.pid}/status") as f:
                    status = f.read()
                memory["peak"] = max(memory["peak"], int(re.search(r"VmHWM:\s+(\d+)", status).group(1)))
                memory["last"] = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
            except (OSError, AttributeError):
                return
            time.sleep(0.1)

    threading.Thread(target=sample, daemon=True).start()
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = status
    wall = time.monotonic() - started
    shutil.rmtree(profile)
    for r in readers:
        r.join()
    last = json.loads(out[-1]) if out else {}
    said = collections.Counter(l.strip().decode(errors="replace") for l in err)
    logs = [f"{line} ×{n}" if n > 1 else line for line, n in sorted(said.items())]
    return {"probe": name, "peak MB": round(memory["peak"] / 1024),
            "end MB": round(memory["last"] / 1024), "CPU s": round(usage.ru_utime + usage.ru_stime, 1),
            "wall s": round(wall, 1), "exit": os.waitstatus_to_exitcode(status), "posts": hostile.posts,
            "fetches": hostile.fetches, "sockets": hostile.sockets, "listed": len(last.get("ids", [])),
            "status": last.get("status"), "log": logs}


def window_probe(build, seconds):
    """The 1,000,000-character message in the window's chat panel."""
    service, origin = start_service(build)
    profile = tempfile.mkdtemp()
    lines = []
    try:
        sign_in(build, origin, profile)
        steer(origin, "/_dev/live", {"reset": True, "ads": None})
        env = dict(os.environ, QT_LOGGING_RULES="velmora.player.debug=true", VELMORA_VIDEO="null")
        command = [f"{build}/src/app/velmora", "--origin", origin, "--profile", profile]
        with running_until(command, "first picture", env) as (p, _):
            threading.Thread(target=lambda: lines.extend(p.stdout), daemon=True).start()
            time.sleep(5)  # the chat's start-up and socket
            before, started = cpu_seconds(p.pid), time.monotonic()
            steer(origin, "/_dev/chat", {"say": {"pseudo": "Max", "message": "a" * 1_000_000}})
            time.sleep(seconds)
            steer(origin, "/_dev/chat", {"say": {"pseudo": "Max", "message": "après"}})
            time.sleep(2)
            subprocess.run(["import", "-window", "root", "/tmp/velmora-window1m.png"], check=False)
            cpu, peak, wall = cpu_seconds(p.pid) - before, peak_mb(p.pid), time.monotonic() - started
    finally:
        service.kill()
        shutil.rmtree(profile)
    logs = sorted({l.strip() for l in lines if re.search(r"warning|error|TypeError|chat", l, re.I)})
    return {"probe": "window1m", "peak MB": round(peak), "end MB": "-", "CPU s": round(cpu, 1), "wall s": round(wall, 1),
            "posts": "-", "fetches": "-", "sockets": "-", "listed": "-", "log": logs}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("probes", nargs="*", default=PROBES)
    args = parser.parse_args()
    if "window1m" in args.probes:
        ensure_display()
    print("| probe | peak RSS | RSS at the end | CPU | wall | chat posts (fetches) | sockets | rows | what the log says |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name in args.probes:
        r = window_probe(args.build, args.seconds) if name == "window1m" else probe(args.build, name, args.seconds)
        print(f"| {r['probe']} | {r['peak MB']} MB | {r['end MB']} MB | {r['CPU s']} s | {r['wall s']} s | {r['posts']} ({r['fetches']}) "
              f"| {r['sockets']} | {r['listed']} | {'; '.join(r['log'])[:400]} |", flush=True)


if __name__ == "__main__":
    sys.exit(main())
