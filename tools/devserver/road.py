#!/usr/bin/env python3
"""The demo's road: publish an update, start the development server, pack the app against it
and play it. scripts/run plays it for a person; the CI tour plays it twice and checks it.

    road.py run  --bin build/release/bin --source samples/demo --work build/demo [player options]
    road.py tour --bin build/release/bin --source samples/demo --work build/demo --stages a,b,c

The work folder gets v1/ and v2/ (the source, and the source with its update/ laid over it),
pack/v1 and pack/v2 (both packed), server/ (what kalvet-pack --publish wrote), app/ (v1 packed
with the servers' addresses in its app.json), data/ (the player's data folder), shots/ and the
logs devserver.log and player-N.log.
"""
import argparse
import filecmp
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

ERROR_LINE = re.compile(r"^(error|assert|exception): ")
STAGE_LINE = re.compile(r"^demo: stage (\S+)")
FRAME_TIMES = re.compile(r"^kalvet-player: \d+ frames, frame time ")
# What the content server must not be asked for a second time: the update's zips and size list,
# and the hub's script bundle.
DOWNLOADS = re.compile(r"^kalvet-devserver: GET (/content/\S*/AssetBundle/\S+|/hub/\S*zwjs\.bundle) ")


# The server's reader thread and the road write whole lines, one at a time.
_output = threading.Lock()


def say(text, stream=sys.stdout):
    with _output:
        stream.write(f"run: {text}\n")
        stream.flush()


def echo(line):
    with _output:
        sys.stdout.write(line if line.endswith("\n") else line + "\n")
        sys.stdout.flush()


class RoadError(Exception):
    pass


def run_tool(args, what):
    started = time.monotonic()
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        raise RoadError(f"{what} failed (exit code {done.returncode}):\n{done.stdout}")
    return time.monotonic() - started


def prepare(bin_dir, source, work):
    """Copies, packs and publishes; the addresses are not part of anything published."""
    if not (source / "app.json").is_file():
        raise RoadError(f"no app at {source}: it has no app.json")
    for name in ("v1", "v2", "pack", "server", "app", "shots"):
        shutil.rmtree(work / name, ignore_errors=True)
    (work / "devserver.log").unlink(missing_ok=True)
    ignore = shutil.ignore_patterns("update")
    shutil.copytree(source, work / "v1", ignore=ignore)
    shutil.copytree(source, work / "v2", ignore=ignore)
    if not (source / "update").is_dir():
        raise RoadError(f"{source} has no update/ folder to publish as its next version")
    shutil.copytree(source / "update", work / "v2", dirs_exist_ok=True)
    for v in ("v1", "v2"):
        say(f"packing {v} of {source}")
        run_tool([str(bin_dir / "kalvet-pack"), str(work / v), str(work / "pack" / v)], f"packing {v}")
    say("publishing the update from v1 to v2")
    run_tool([str(bin_dir / "kalvet-pack"), "--publish", str(work / "pack/v1"), str(work / "pack/v2"),
              str(work / "server")], "publishing")


class DevServer:
    """kalvet-devserver as a child whose stdin we hold: if we die, it ends."""

    def __init__(self, bin_dir, work, echo):
        args = [str(bin_dir / "kalvet-devserver"), "--content", str(work / "server"),
                "--addresses", str(work / "addresses.json"), "--settings", str(work / "v1/app.json")]
        hub = work / "pack/v2/streaming/yarlo_release"
        if hub.is_dir():
            args += ["--hub-scripts", str(hub)]
        self.lines = []
        self.echo = echo
        self.log = open(work / "devserver.log", "a", encoding="utf-8")
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        for line in self.process.stdout:
            self.keep(line)
            if line.startswith("kalvet-devserver: ready"):
                break
        else:
            self.process.wait()
            raise RoadError("kalvet-devserver did not start:\n" + "".join(self.lines))
        # One line per far end follows the ready line.
        for _ in json.loads((work / "addresses.json").read_text()):
            self.keep(self.process.stdout.readline())
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def keep(self, line):
        self.lines.append(line)
        self.log.write(line)
        self.log.flush()
        if self.echo:
            echo(line)

    def read(self):
        for line in self.process.stdout:
            self.keep(line)

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.terminate()
                self.process.wait()
        self.reader.join(timeout=5)
        self.log.close()
        return self.process.returncode


def pack_app(bin_dir, work):
    """Packs v1 with the addresses, and checks that they changed no packed content."""
    say("packing the app with the servers' addresses")
    run_tool([str(bin_dir / "kalvet-pack"), str(work / "v1"), str(work / "app")], "packing the app")
    diff = filecmp.dircmp(work / "pack/v1/streaming", work / "app/streaming")
    changed = []

    def walk(d, at):
        changed.extend(f"{at}{n}" for n in d.diff_files + d.left_only + d.right_only)
        for name, sub in d.subdirs.items():
            walk(sub, f"{at}{name}/")

    walk(diff, "")
    if changed:
        raise RoadError("the addresses changed packed content: " + ", ".join(changed))


def desktop_size():
    """The display's size in pixels, or None."""
    try:
        out = subprocess.run(["xdpyinfo"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                             timeout=10).stdout
    except (OSError, subprocess.TimeoutExpired):
        return None
    m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def window_size(desktop, phone=(1080, 1920)):
    """The phone's shape, as large as fits in nine tenths of the desktop."""
    scale = min(desktop[0] * 0.9 / phone[0], desktop[1] * 0.9 / phone[1], 1.0)
    return f"{int(phone[0] * scale) // 2 * 2}x{int(phone[1] * scale) // 2 * 2}"


def play(bin_dir, work, args, n, capture, timeout=None):
    """Plays the app; returns (exit code, lines of its output)."""
    cmd = [str(bin_dir / "kalvet-player"), str(work / "app"), "--data", str(work / "data"), "--frame-times"] + args
    if not capture:
        return subprocess.call(cmd), []
    log = open(work / f"player-{n}.log", "w", encoding="utf-8")
    lines = []
    started = time.monotonic()
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    timer = threading.Timer(timeout, p.kill) if timeout else None
    if timer:
        timer.start()
    first_stage = None
    frame_times = None
    for line in p.stdout:
        lines.append(line.rstrip("\n"))
        log.write(line)
        if STAGE_LINE.match(line) and first_stage is None:
            first_stage = time.monotonic() - started
        if STAGE_LINE.match(line) or ERROR_LINE.match(line):
            echo(f"  {line.rstrip()}")
        if FRAME_TIMES.match(line):
            frame_times = line.strip()[len("kalvet-player: "):]
    _, status, usage = os.wait4(p.pid, 0)
    code = p.returncode = os.waitstatus_to_exitcode(status)
    elapsed = time.monotonic() - started
    if timer:
        timer.cancel()
    log.close()
    if timeout and elapsed >= timeout:
        raise RoadError(f"the player did not end within {timeout} s (see {work}/player-{n}.log)")
    first = f", its first stage after {first_stage:.2f} s" if first_stage is not None else ""
    say(f"the player ran {elapsed:.1f} s{first}, peak memory {usage.ru_maxrss / 1024:.0f} MiB;"
        f" its output is in {work}/player-{n}.log")
    if frame_times:
        say(frame_times)
    return code, lines


# The stages of installing the update: a second run has nothing to install.
FIRST_RUN_ONLY = ("update-progress", "reset")


def check_run(lines, stages, n, downloads):
    """Every stage in order, no error line; on a second run nothing downloaded again."""
    faults = [line for line in lines if ERROR_LINE.match(line)]
    if faults:
        raise RoadError(f"run {n} logged errors:\n  " + "\n  ".join(faults))
    # One line per stage as it is reached: exactly the list, in order.
    seen = [m.group(1) for m in map(STAGE_LINE.match, lines) if m]
    expected = [s for s in stages if n == 1 or s not in FIRST_RUN_ONLY]
    if seen != expected:
        raise RoadError(f"run {n} reached the stages\n  {' '.join(seen)}\nbut the tour is\n  {' '.join(expected)}")
    if n > 1 and downloads:
        raise RoadError(f"run {n} downloaded again:\n  " + "\n  ".join(downloads))


def tour(o):
    prepare(o.bin, o.source, o.work)
    shutil.rmtree(o.work / "data", ignore_errors=True)
    stages = o.stages.split(",")
    tour_input = o.source / "tour.input"
    args = ["--headless"] + (["--input", str(tour_input)] if tour_input.is_file() else [])
    for n in (1, 2):
        # A server of its own for each run: the second run's requests are all its server sees.
        server = DevServer(o.bin, o.work, echo=False)
        try:
            pack_app(o.bin, o.work)
            say(f"tour, run {n} ({'empty' if n == 1 else 'the same'} data folder)")
            shots = o.work / "shots" / f"run{n}"
            shots.mkdir(parents=True, exist_ok=True)
            code, lines = play(o.bin, o.work, args + ["--stage-shots", str(shots)], n, capture=True,
                               timeout=o.timeout)
        finally:
            server_code = server.stop()
        if code != 0:
            raise RoadError(f"run {n}: the player ended with exit code {code} (see {o.work}/player-{n}.log)")
        if server_code != 0:
            raise RoadError(f"run {n}: kalvet-devserver ended with exit code {server_code}")
        downloads = [line.rstrip() for line in server.lines if DOWNLOADS.match(line)]
        check_run(lines, stages, n, downloads)
        pictures = sorted(p.name for p in shots.glob("*.png"))
        if len(pictures) != len([line for line in lines if STAGE_LINE.match(line)]):
            raise RoadError(f"run {n}: a screenshot for each stage was expected in {shots}, found {pictures}")
        say(f"run {n}: every stage reached, no error; {len(downloads)} downloads")
    say(f"the screenshots are in {o.work / 'shots'}")


def run(o, player_args):
    prepare(o.bin, o.source, o.work)
    # A fresh data folder, so that every run shows the update.
    shutil.rmtree(o.work / "data", ignore_errors=True)
    say("starting kalvet-devserver")
    server = DevServer(o.bin, o.work, echo=True)
    try:
        pack_app(o.bin, o.work)
        if os.environ.get("DISPLAY") and "--headless" not in player_args:
            size = desktop_size()
            extra = [] if size is None or "--size" in player_args else ["--size", window_size(size)]
            say(f"playing in a window{' of ' + extra[1] if extra else ''} (close it to end)")
            code, _ = play(o.bin, o.work, extra + player_args, 1, capture=False)
        else:
            tour_input = o.source / "tour.input"
            shots = o.work / "shots"
            shots.mkdir(parents=True, exist_ok=True)
            args = ["--headless", "--stage-shots", str(shots)]
            if tour_input.is_file():
                args += ["--input", str(tour_input)]
            say("no display: playing the recorded tour headless")
            code, _ = play(o.bin, o.work, args + player_args, 1, capture=True, timeout=o.timeout)
            say(f"the screenshots of the stages are in {shots}")
    finally:
        say("stopping kalvet-devserver")
        server.stop()
    return code


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["run", "tour"])
    parser.add_argument("--bin", type=Path, required=True)
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--stages", default="update-check,update-progress,update-done,done")
    parser.add_argument("--timeout", type=float, default=300)
    o, player_args = parser.parse_known_args()
    o.work.mkdir(parents=True, exist_ok=True)
    # SIGTERM ends the road as Ctrl-C does, through the same clean-up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    try:
        if o.mode == "tour":
            tour(o)
            return 0
        return run(o, player_args)
    except RoadError as e:
        say(str(e), sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


if __name__ == "__main__":
    sys.exit(main())
