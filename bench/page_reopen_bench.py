#!/usr/bin/env python3
"""A page back: the click on 页面已关闭，点击重新打开 to the page drawn again,
on a real X server, for the home page (首页) and a web tab (资讯 → 研究报告).

For each build folder given (a program folder as a build of any commit left
it: Korvane, Brisel, res/ and tools/simbroker/simbroker), a session is the
terminal signed in on a private Xvfb display (1920x1080) against a fresh
`simbroker --demo`, as bench/signin_bench.py signs in. In it, for each case,
the page's process is killed (SIGKILL), the one line 页面已关闭，点击重新打开
is waited for in the page's dark slot, and the line is clicked through the X
server. Timed from that click (the moment the press is sent), as the X
server and /proc have it:

  process       a new page process (Brisel) runs below the terminal
  window        a window of class Brisel is viewable inside the page area
  picture       the page is drawn: that window is there and the page area's
                top-left part (400 x 240 pixels) shows text or lines again
                (four rows or more whose brightest and darkest channel value
                lie 48 or more apart), where the slot showed the terminal's
                flat dark colour

Each moment is looked for in a loop that reads the window tree and that
small area of the root window in one round (XQueryTree and XGetImage, no
picture files) about every 10 ms; each run's line gives the round's mean
period in the picture phase: the figures' resolution.

The builds take turns (each round signs every build in once, the first
build of the round rotating), so a change of the machine's load falls on all
of them alike; the load average is printed with every run. Each window
manager mode (openbox, and none) has a display of its own. Prints each run,
then per build, case and mode the five runs and their median, and goal rows
in bench.sh's form: the first build's click to page drawn against each other
build's of the same run (no slower: a higher median with rounds' differences
unlikely, under 5 %, for builds that are equally fast; Wilcoxon signed rank
as in signin_bench.py).

  bench/page_reopen_bench.py [--runs N] [--wm openbox|none|both] [--busy]
                             [--cases home,web] [--pictures DIR] [--keep]
                             BUILD [BUILD...]

--busy: 2 x nproc busy processes run beside every run (in a session of
their own, ended with the benchmark), as signin_bench.py's --busy.
--pictures DIR keeps the screen at each page drawn, to check what was
timed; --keep keeps the programs' logs and data folders.

As root it runs in network, process and mount namespaces of its own, as
signin_bench.py does (whose X connection, sign-in and display it uses).
"""
import argparse
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import signin_bench as sb  # noqa: E402

# The main window's layout (tools/desktop/lib/terminal.sh): the client area
# inside a 4-pixel border, the page area from 71 down to the 20-pixel status
# bar; the menus along the bar from x 213 over the room the logo and the
# caption buttons leave (383 pixels).
FRAME_BORDER = 4
PAGE_TOP = 71
STATUS_HEIGHT = 20
MENUS = ["首页", "行情", "策略", "资讯", "交易", "服务", "系统设置"]
# The cases, in the order a session runs them: each page's process killed,
# then its renderer (the page process's helper that draws the page).
CASES = {"home": "首页", "home-renderer": "首页 renderer", "web": "研究报告 tab", "web-renderer": "研究报告 renderer"}


class Pixels:
    """An area of the root window's pixels as the screen shows them."""

    def __init__(self, x, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height
        image = x.lib.XGetImage(x.dpy, x.root, left, top, width, height, sb.ALL_PLANES, sb.Z_PIXMAP)
        self.data = None
        if not image:
            return
        try:
            im = image.contents
            if im.bits_per_pixel == 32:
                self.stride = im.bytes_per_line
                self.data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))

    def row_spread(self, row):
        """The widest spread of one channel's values along a row (0-255)."""
        line = self.data[row * self.stride: row * self.stride + self.width * 4]
        return max(max(c) - min(c) for c in (line[0::4], line[1::4], line[2::4]))

    def rows_with_detail(self, least=48):
        if self.data is None:
            return []
        return [r for r in range(self.height) if self.row_spread(r) >= least]

    def dark(self, most=60):
        """Every channel's mean at most MOST: the terminal's own dark colours."""
        if self.data is None:
            return False
        n = self.width * self.height
        return all(sum(self.data[c::4]) / n <= most for c in range(3))


def drawn(x, area):
    """The page area's top-left part shows text or lines."""
    px, py, pw, _ = area
    return len(Pixels(x, px + 8, py + 4, min(400, pw - 16), 240).rows_with_detail()) >= 4


def notice_line(x, area):
    """The slot (its edges left out) is dark with one line of text, at most
    48 pixels high: the line's middle on the screen, or None."""
    px, py, pw, ph = area
    p = Pixels(x, px + 2, py + 2, pw - 4, ph - 4)
    if not p.dark():
        return None
    rows = p.rows_with_detail()
    if not rows or rows[-1] - rows[0] > 48:
        return None
    return py + 2 + (rows[0] + rows[-1]) // 2


def window_pid(display, window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_PID"], env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=10).stdout
    try:
        return int(out.rsplit("=", 1)[1])
    except (IndexError, ValueError):
        return None


def is_brisel(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip() == "Brisel"
    except OSError:
        return False


def children_of(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except (OSError, IndexError, ValueError):
                continue
    return out


def renderer_of(pid):
    """The renderer of page process PID's page: the web engine's zygotes are
    its children, and the renderer is forked from one of them (as
    tools/desktop/lib/terminal.sh finds it); None while there is none."""
    for zygote in children_of(pid):
        for p in children_of(zygote):
            return p
    return None


def ended(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class Session(sb.SignIn):
    """A build signed in; each case's page killed and brought back once."""

    def run_cases(self, cases):
        """The cases asked for, in the order home, home-renderer, web,
        web-renderer: {case: (process, window, picture, round period)}."""
        try:
            self.signed_in()
            self.env_x = self.env()
            self.main_area()
            label = self.label
            times = {}
            page = None
            for case in [c for c in CASES if c in cases]:
                self.label = f"{label}-{case}"
                if case.startswith("web") and page is None:
                    page = self.open_web_tab()
                page = page or self.home_page()
                times[case], page = self.back(page, case.endswith("renderer"))
            return times
        finally:
            sb.end_process(self.terminal)
            sb.end_process(self.broker)
            self.terminal = self.broker = None

    def main_area(self):
        main = self.wait(lambda: [m for m in self.x.find("Korvane", depth=2) if m[3] >= 1000], 60,
                         "the main window")
        self.main, mx, my, mw, mh = main[0]
        self.client = (mx + FRAME_BORDER, my + FRAME_BORDER, mw - 2 * FRAME_BORDER, mh - 2 * FRAME_BORDER)
        cx, cy, cw, ch = self.client
        self.area = (cx, cy + PAGE_TOP, cw, ch - PAGE_TOP - STATUS_HEIGHT)

    def pages(self):
        """Viewable page windows inside the page area."""
        px, py, pw, ph = self.area
        return [w for w in self.x.find("Brisel", top=self.main, depth=8)
                if w[1] >= px and w[2] >= py and w[1] + w[3] <= px + pw and w[2] + w[4] <= py + ph]

    def brisels(self):
        return {p for p in sb.descendants(self.terminal.pid) if is_brisel(p)}

    def page_of(self, exclude=()):
        """The process of a viewable page in the area that is not in EXCLUDE."""
        for w in self.pages():
            pid = window_pid(self.display, w[0])
            if pid and pid not in exclude:
                return pid
        return None

    def home_page(self):
        return self.wait(lambda: self.page_of() if drawn(self.x, self.area) else None, 60, "the home page drawn")

    def open_web_tab(self):
        """资讯 → 研究报告: a web tab of its own page process; its process."""
        home = self.wait(lambda: self.page_of(), 60, "the home page")
        before = {w[0] for w in self.x.find("Korvane", depth=2)}
        cx, cy, cw, _ = self.client
        n = len(MENUS)
        w = (cw - n - 383) // n
        i = MENUS.index("资讯")
        self.x.click(cx + 213 + (w + 1) * i + w // 2, cy + 22)
        menu = self.wait(lambda: [m for m in self.x.find("Korvane", depth=2) if m[0] not in before], 30,
                         "the drop-down menu of 资讯")[-1]
        _, mx, my, mw, mh = menu
        self.x.click(mx + mw // 2, my + mh * 3 // 4)  # item 2 of 2: 研究报告
        return self.wait(lambda: self.page_of({home}) if drawn(self.x, self.area) else None, 60,
                         "the 研究报告 page drawn")

    def back(self, pid, renderer):
        """Kills page process PID (or its page's renderer), clicks the line
        left in its slot; the moments from the click (a new page process or
        renderer, a page window in the area, the page drawn) and the picture
        rounds' mean period, and the page's process after."""
        x = self.x
        victim = self.wait(lambda: renderer_of(pid), 30, f"the renderer of page process {pid}") if renderer else pid
        os.kill(victim, signal.SIGKILL)
        self.wait(lambda: ended(victim), 30, f"process {victim} to end")
        # The page process's own window shows the line after its renderer's
        # end; after its own end the terminal's slot does.
        line = self.wait(lambda: notice_line(x, self.area) if renderer or not self.pages() else None, 30,
                         "the line 页面已关闭，点击重新打开 alone in the page's dark slot", 0.1)
        known = self.brisels()
        started = (lambda: (renderer_of(pid) or victim) != victim) if renderer else (lambda: self.brisels() - known)
        clicked = []
        x.click(self.area[0] + self.area[2] // 2, line, lambda: clicked.append(time.monotonic()))
        t0 = clicked[0]
        t_process = t_window = t_picture = None
        rounds, first_round = 0, None
        end = t0 + 60
        while t_picture is None:
            self.alive()
            now = time.monotonic()
            if now > end:
                raise TimeoutError(f"the page not drawn 60 s after the click (process {t_process}, "
                                   f"window {t_window})")
            if t_process is None and started():
                t_process = now - t0
            if t_window is None and self.pages():
                t_window = time.monotonic() - t0
            if t_window is not None:
                if first_round is None:
                    first_round = time.monotonic()
                rounds += 1
                if drawn(x, self.area) and self.pages():
                    t_picture = time.monotonic() - t0
            time.sleep(0.005)
        if t_process is None:
            t_process = t_picture
        period = (time.monotonic() - first_round) / rounds if rounds else 0.0
        if self.pictures:
            os.makedirs(self.pictures, exist_ok=True)
            subprocess.run(["import", "-silent", "-window", "root",
                            os.path.join(self.pictures, f"{self.label}.png")], env=self.env_x, timeout=60)
        page = pid if renderer else self.wait(lambda: self.page_of(known), 30, "the new page's process")
        # (A renderer's page keeps its process's window: no window moment.)
        return (t_process, None if renderer else t_window, t_picture, period), page


def loads():
    return "load %.1f %.1f %.1f" % os.getloadavg()


def report(builds, modes, cases, runs):
    print()
    print(f"page back, seconds from the click on the line to the page drawn, each of {runs} runs and their median:")
    for mode in modes:
        for case in cases:
            for b in builds:
                rows = b.times.get((mode, case), [])
                pictures = [r[2] for r in rows]
                each = " ".join(f"{v:.2f}" for v in pictures)
                windows = [r[1] for r in rows if r[1] is not None]
                window = f"  (window {sb.median(windows):.2f})" if windows else ""
                print(f"  {mode:<8} {CASES[case]:<14} {b.name:<32} {each:<30} median {sb.median(pictures):.2f}"
                      f"{window}")
    print()
    ours = builds[0]
    for mode in modes:
        for case in cases:
            mine = [r[2] for r in ours.times.get((mode, case), [])]
            if len(mine) < runs:
                print(f"goal row | page back, {case_name(case, mode)} of {ours.name}: {runs} runs | "
                      f"{len(mine)} of {runs} | {runs} | NOT met")
                continue
            print(f"goal row | page back, {case_name(case, mode)}: click to page drawn, median of {runs} | "
                  f"{sb.median(mine):.2f} s | - | reported")
            for other in builds[1:]:
                theirs = [r[2] for r in other.times.get((mode, case), [])]
                if len(theirs) < runs:
                    continue
                chance = sb.slower_chance(mine, theirs)
                them = sb.median(theirs)
                met = sb.median(mine) <= them or chance >= 0.05
                print(f"goal row | page back, {case_name(case, mode)}: no slower than {other.name} | "
                      f"{sb.median(mine):.2f} s against {them:.2f} s (equal speed: chance {chance:.2f}) | "
                      f"<= {them:.2f} s or chance >= 0.05 | {'met' if met else 'NOT met'}")


def case_name(case, mode):
    return f"{CASES[case]}, {'openbox' if mode == 'openbox' else 'no window manager'}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+", metavar="BUILD")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--wm", default="both", choices=["openbox", "none", "both"])
    parser.add_argument("--cases", default=",".join(CASES))
    parser.add_argument("--busy", action="store_true", help="2 x nproc busy processes beside every run")
    parser.add_argument("--pictures", metavar="DIR")
    parser.add_argument("--keep", action="store_true", help="keep the programs' logs and data folders")
    args = parser.parse_args()
    cases = [c for c in args.cases.split(",") if c]
    if any(c not in CASES for c in cases):
        parser.error(f"--cases: each of {', '.join(CASES)}")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    sb.enter_private_namespaces(__file__, "page back")

    modes = ["openbox", "none"] if args.wm == "both" else [args.wm]
    missing = [t for t in ("Xvfb", "xdotool", "xprop", "import") if shutil.which(t) is None]
    if "openbox" in modes and shutil.which("openbox") is None:
        missing.append("openbox")
    if missing:
        print(f"page back: not measured ({', '.join(missing)} missing)")
        return 0
    if sb.port_answers(8889):
        print("page back: a brokerage already answers on 127.0.0.1:8889; not measured beside it")
        return 1
    work = tempfile.mkdtemp(prefix="orv-page-back-")
    builds = sb.ready_builds(args.builds, work, "page back")
    if builds is None:
        return 0
    failed = False
    for mode in modes:
        procs, x, busy = [], None, None
        try:
            display_work = os.path.join(work, f"display-{mode}")
            os.makedirs(display_work)
            display, procs = sb.start_display(display_work, mode)
            x = sb.X(display)
            if args.busy:
                busy = sb.Busy(2 * os.cpu_count())
            print(f"== {mode}" + (f" ({len(busy.procs)} busy processes)" if busy else "") + f" ({loads()})",
                  flush=True)
            for i in range(args.runs):
                turn = builds[i % len(builds):] + builds[:i % len(builds)]
                for b in turn:
                    label = f"{mode}-{i + 1:02d}-build{builds.index(b) + 1}"
                    times = Session(b, x, display, args.pictures, label).run_cases(cases)
                    for case, t in times.items():
                        b.times.setdefault((mode, case), []).append(t)
                        window = "-" if t[1] is None else f"{t[1]:.3f} s"
                        print(f"  {label} {CASES[case]:<12}: process {t[0]:.3f} s, window {window}, "
                              f"drawn {t[2]:.3f} s (rounds {t[3] * 1000:.0f} ms; {loads()})  [{b.name}]",
                              flush=True)
        except (RuntimeError, TimeoutError, subprocess.SubprocessError) as e:
            print(f"page back: {e}")
            failed = True
        finally:
            sb.end_display(busy, x, procs)
        if failed:
            break
    report(builds, modes, cases, args.runs)
    sb.leave_work(work, "page back", failed, args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
