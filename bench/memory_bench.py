#!/usr/bin/env python3
"""The main program's memory after sign-in, under pushed quotes, and the
memory of the terminal's page areas on a real X server.

Signs in with the demo account on the offscreen platform (`Korvane
--snapshot`, held open with ORV_SNAPSHOT_SETTLE_MS) against the simulated
brokerage, with the quote table the main window opens on, and reads the
program's resident size (VmRSS) one minute and ten minutes after the main
window is up, the brokerage pushing every second. Reports the figures; it
asserts nothing (the sizes depend on the machine's fonts and libraries).

Then the page areas: the desktop stage (tools/desktop/stage.sh, Xvfb with
openbox, simbroker --demo) runs the journey of bench/memory_journey/, which
signs in, opens four more page areas (财经要闻 and 研究报告 as web tabs,
基础资料 on the stock page of 600000, 修改密码's pop-up page) and reports the
proportional set size (PSS) of Korvane and of each area (its Brisel
process with its engine helpers) after sign-in, after the four areas and
SECOND minutes later, everything still shown. Goals: the home page's area
<= 150 MB, every other area <= 100 MB, the whole terminal <= 700 MB.

  bench/memory_bench.py [--build DIR] [--minutes FIRST SECOND] [--program NAME]
                        [--only main|pages]

(--program: another build of the main program in the same folder, for a
before-and-after comparison.)

A brokerage already answering on 127.0.0.1:8889 is used as it is (as
./run.sh does); otherwise one is started with --demo --push-ms 1000 and
stopped at the end. The program runs in a temporary data and runtime folder.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request


def answers():
    try:
        req = urllib.request.Request("http://127.0.0.1:8889/v2bin", data=b"ver=&SevLstVer=&CodeVer=&custom=1234")
        with urllib.request.urlopen(req, timeout=2) as reply:
            return b"<Ctrl>" in reply.read()
    except Exception:
        return False


def status(pid, key):
    """A field of /proc/PID/status in kB (VmRSS, VmHWM), or None."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


HOME_GOAL_MB = 150
AREA_GOAL_MB = 100
TOTAL_GOAL_MB = 700


def page_areas(build, minutes):
    """The page areas' PSS on the desktop stage; prints the goal rows."""
    here = os.path.dirname(os.path.abspath(__file__))
    stage = os.path.join(here, "..", "tools", "desktop", "stage.sh")
    missing = [t for t in ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "convert")
               if shutil.which(t) is None]
    if missing or not os.access(os.path.join(build, "Brisel"), os.X_OK):
        print(f"memory: page areas not measured ({', '.join(missing) or 'Brisel not built'})")
        return
    whole = max(0, int(minutes))
    env = dict(os.environ)
    env.update({"DESKTOP_JOURNEY_DIR": os.path.join(here, "memory_journey"), "MEMORY_MINUTES": str(whole),
                "DESKTOP_SECONDS": str(whole * 60 + 480)})
    env.pop("DESKTOP_JOURNEYS", None)
    run = subprocess.run([stage, build], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    figures = {}  # moment -> [(area, pid, processes, MB)]
    for line in run.stdout.splitlines():
        if line.startswith("memory | "):
            _, moment, area, pid, procs, kb = [f.strip() for f in line.split("|")]
            figures.setdefault(moment, []).append((area, int(pid), int(procs), int(kb) / 1024))
    if run.returncode != 0 or len(figures) < 3:
        print(run.stdout[-4000:])
        print(f"goal row | memory of the page areas measured on the desktop stage | stage exit code "
              f"{run.returncode}, {len(figures)} of 3 moments | exit code 0, 3 moments | NOT met")
        return
    print("page areas, PSS in MB (processes):")
    for moment, rows in figures.items():
        print(f"  {moment}: " + ", ".join(f"{area} {mb:.0f} ({procs})" for area, _, procs, mb in rows))
    for moment, rows in figures.items():
        for area, _, procs, mb in rows:
            if area == "Korvane":
                print(f"goal row | PSS of Korvane, {moment} | {mb:.0f} MB | - | reported")
            elif area == "total":
                print(f"goal row | PSS of the whole terminal ({procs} processes), {moment} | {mb:.0f} MB | "
                      f"<= {TOTAL_GOAL_MB} MB | {'met' if mb <= TOTAL_GOAL_MB else 'NOT met'}")
            else:
                goal = HOME_GOAL_MB if area == "首页" else AREA_GOAL_MB
                print(f"goal row | PSS of the page area {area} ({procs} processes), {moment} | {mb:.0f} MB | "
                      f"<= {goal} MB | {'met' if mb <= goal else 'NOT met'}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--minutes", nargs=2, type=float, default=[1, 10], metavar=("FIRST", "SECOND"))
    parser.add_argument("--program", default="Korvane")
    parser.add_argument("--only", choices=("main", "pages"))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.only != "main":
        page_areas(build, max(args.minutes))
    if args.only == "pages":
        return 0
    korvane = os.path.join(build, args.program)
    broker_program = os.path.join(build, "tools", "simbroker", "simbroker")
    if not os.access(korvane, os.X_OK) or not os.access(broker_program, os.X_OK):
        print(f"memory: {korvane} or {broker_program} not built; nothing measured")
        return 0
    first, second = sorted(args.minutes)
    temp = tempfile.mkdtemp(prefix="orv-memory-")
    broker = None
    program = None
    try:
        if not answers():
            log = open(os.path.join(temp, "simbroker.log"), "w")
            broker = subprocess.Popen([broker_program, "--demo", "--push-ms", "1000"], stdout=log, stderr=log)
            if not wait_for(lambda: answers() or broker.poll() is not None, 20) or not answers():
                print("memory: the simulated brokerage does not answer on 8889; nothing measured")
                return 0
        env = dict(os.environ)
        env.update({"QT_QPA_PLATFORM": "offscreen", "XDG_DATA_HOME": os.path.join(temp, "data"),
                    "XDG_RUNTIME_DIR": os.path.join(temp, "run"),
                    "ORV_SNAPSHOT_SETTLE_MS": str(int((second * 60 + 30) * 1000)), "ORV_SNAPSHOT_CODE": "60"})
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        if os.getuid() == 0:
            env["BRISEL_NO_SANDBOX"] = "1"
        picture = os.path.join(temp, "main.png")
        err = open(os.path.join(temp, "korvane.log"), "w")
        program = subprocess.Popen([korvane, "--snapshot", picture], env=env, cwd=temp, stdout=err, stderr=err)
        # Signed in: the main window's threads are up and the resident size
        # settles; taken as the moment the size first stops growing for 2 s
        # after passing 50 MB (bounded by 90 s).
        start = time.monotonic()
        last, since = 0, time.monotonic()
        while time.monotonic() - start < 90 and program.poll() is None:
            rss = status(program.pid, "VmRSS") or 0
            if rss > last + 1024:
                last, since = rss, time.monotonic()
            elif rss > 50 * 1024 and time.monotonic() - since > 2:
                break
            time.sleep(0.2)
        if program.poll() is not None:
            print("memory: the program ended before the measurement; see its log in", temp)
            return 0
        up = time.monotonic()
        signed_in = (status(program.pid, "VmRSS") or 0) / 1024
        readings = []
        for minutes in (first, second):
            while time.monotonic() - up < minutes * 60 and program.poll() is None:
                time.sleep(1)
            rss = status(program.pid, "VmRSS")
            if rss is None:
                break
            readings.append((minutes, rss / 1024))
        peak = (status(program.pid, "VmHWM") or 0) / 1024
        print(f"main program resident after sign-in (quote table shown): {signed_in:.0f} MB")
        for minutes, mb in readings:
            print(f"  after {minutes:g} min of pushes: {mb:.0f} MB")
        print(f"  peak: {peak:.0f} MB")
        if len(readings) == 2:
            growth = (readings[1][1] - readings[0][1]) / (readings[1][0] - readings[0][0]) * 60
            figure = f"{readings[0][1]:.0f} MB after {first:g} min, {readings[1][1]:.0f} MB after {second:g} min"
            print(f"goal row | main program resident after sign-in, quote table, pushes every second | {figure} "
                  f"({growth:+.1f} MB/hour) | <= 150 MB, < 5 MB/hour | reported")
        return 0
    finally:
        for p in (program, broker):
            if p is not None and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(temp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
