#!/usr/bin/env python3
"""Sign-in time: the click on 登录 to the main window on the screen, and to the
home page's first picture, on a real X server.

For each build folder given (a program folder as a build of any commit left
it: Korvane, Brisel, res/ and tools/simbroker/simbroker; nothing else is read
from it), the terminal is started on a private Xvfb display (1920x1080, with
openbox unless --wm none) against a fresh `simbroker --demo`, the login
window is filled in as a user does (demo / demo123 / 1234, typed with
xdotool), and the login button is clicked through the X server. Timed from
that click, as the X server has it:

  main window   the terminal's main window (class Korvane, 1000 pixels wide
                or more) is viewable
  page window   a window of class Brisel (the home page's page process) is
                viewable inside it
  page picture  the page area's top-left part (the home page's heading and
                table) shows something other than one flat colour

Each build signs in once unmeasured (its data folder's first start), then
N times (10 by default); the builds take turns, so a change of the machine's
load falls on all of them alike. Prints the medians (and the spread) of each
build, and goal rows in bench.sh's form: the first build's click to main
window against 0.5 s, and against each other build's median of the same run
(no slower).

  bench/signin_bench.py [--runs N] [--busy | --both] [--wm openbox|none]
                        [--first-start] [--pictures DIR] [--keep]
                        BUILD [BUILD...]

--busy: 2 x nproc busy processes run beside every sign-in (in a session of
their own, ended with the benchmark); --both: a quiet pass, then a busy one.
--first-start: every sign-in in a new data folder, as a user's first start.
--pictures DIR keeps the screen at each page picture found, to check what
was timed; --keep keeps the programs' logs and data folders.

As root the benchmark runs in network, process and mount namespaces of its
own (the brokerage's fixed ports cannot clash with a desktop stage beside
it, and nothing it started outlives it); the X server gets a /tmp of its
own.
"""
import argparse
import ctypes
import ctypes.util
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

# ---- the X server, through libX11 and libXtst -----------------------------------

Window = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class XClassHint(ctypes.Structure):
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


IS_VIEWABLE = 2
Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class X:
    """One connection to the display: the window tree, pixels and input."""

    def __init__(self, display):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.tst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = Window
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                                   ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
        lib.XGetClassHint.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XClassHint)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(Window)]
        lib.XGetImage.restype = ctypes.POINTER(XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.tst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                  ctypes.c_ulong]
        self.tst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window that goes while it is looked at is an error the server
        # reports; Xlib's default handler would end this program.
        self._on_error = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        lib.XSetErrorHandler(self._on_error)
        self.dpy = lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open the display {display}")
        self.root = lib.XDefaultRootWindow(self.dpy)
        self._classes = {}

    def close(self):
        self.lib.XCloseDisplay(self.dpy)

    def children(self, window):
        root, parent = Window(), Window()
        kids = ctypes.POINTER(Window)()
        n = ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(n)):
            return []
        out = [kids[i] for i in range(n.value)]
        if kids:
            self.lib.XFree(kids)
        return out

    def attributes(self, window):
        a = XWindowAttributes()
        return a if self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(a)) else None

    def window_class(self, window):
        if window in self._classes:
            return self._classes[window]
        hint = XClassHint()
        name = None
        if self.lib.XGetClassHint(self.dpy, window, ctypes.byref(hint)):
            name = ctypes.string_at(hint.res_class).decode(errors="replace") if hint.res_class else None
            for p in (hint.res_name, hint.res_class):
                if p:
                    self.lib.XFree(p)
        if name is not None:
            self._classes[window] = name  # set before a window maps, never changed
        return name

    def on_screen(self, window):
        """(x, y) of the window's top-left corner on the screen."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        self.lib.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                       ctypes.byref(child))
        return x.value, y.value

    def find(self, cls, top=None, depth=3):
        """Viewable windows of class CLS below TOP (the root), to DEPTH levels:
        [(window, x, y, width, height)] in tree order."""
        found = []

        def walk(window, level):
            for kid in self.children(window):
                a = self.attributes(kid)
                if a is None or a.map_state != IS_VIEWABLE:
                    continue
                if self.window_class(kid) == cls:
                    x, y = self.on_screen(kid)
                    found.append((kid, x, y, a.width, a.height))
                if level < depth:
                    walk(kid, level + 1)

        walk(self.root if top is None else top, 1)
        return found

    def area_stats(self, x, y, w, h):
        """Mean grey level and its standard deviation (0-255) of a screen area,
        from the root window's pixels (every 2nd pixel of every 2nd line)."""
        image = self.lib.XGetImage(self.dpy, self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return None
        try:
            im = image.contents
            if im.bits_per_pixel != 32:
                return None
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        finally:
            image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        greys = []
        for row in range(0, h, 2):
            line = data[row * im.bytes_per_line: row * im.bytes_per_line + w * 4: 8]
            b, g, r = line[0::4], line[1::4], line[2::4]
            greys.extend((rr * 3 + gg * 6 + bb) // 10 for rr, gg, bb in zip(r, g, b))
        mean = sum(greys) / len(greys)
        return mean, statistics.pstdev(greys, mean)

    def click(self, x, y, before_press=None):
        """The left button at a screen point: the pointer goes there first and
        the press and release follow once it is there; BEFORE_PRESS is called
        right before the press is sent (the click's moment)."""
        self.tst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.lib.XSync(self.dpy, 0)
        time.sleep(0.1)  # the button shows its hover as a user's pointer would
        if before_press:
            before_press()
        self.tst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.tst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.lib.XFlush(self.dpy)


# ---- processes -------------------------------------------------------------------

def descendants(pid):
    """Every process below PID, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    out, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            out.append(child)
            todo.append(child)
    return out


def end_process(proc, with_children=True):
    if proc is None:
        return
    others = descendants(proc.pid) if with_children else []
    for pid in [proc.pid] + others:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        pass


def wait_until(condition, seconds, what, step=0.05):
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise TimeoutError(f"timed out after {seconds} s waiting for {what}")
        time.sleep(step)


def port_answers(port):
    import socket
    s = socket.socket()
    s.settimeout(1)
    try:
        s.connect(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


class Busy:
    """COUNT processes spinning in a session of their own, until ended."""

    def __init__(self, count):
        self.procs = [subprocess.Popen(["sh", "-c", "while :; do :; done"], start_new_session=True)
                      for _ in range(count)]

    def end(self):
        for p in self.procs:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except OSError:
                pass
        for p in self.procs:
            p.wait()
        self.procs = []


# ---- one sign-in -------------------------------------------------------------------

class Build:
    def __init__(self, folder, work):
        self.folder = os.path.abspath(folder)
        self.name = self.describe()
        self.work = os.path.join(work, f"build{len(os.listdir(work))}")
        self.fresh_count = 0
        self.make_work(self.work)
        self.times = {}  # load -> [(main, page window, page picture)]

    @staticmethod
    def make_work(work):
        for sub in ("home", "data", "config", "cache", "runtime"):
            os.makedirs(os.path.join(work, sub), exist_ok=True)
        os.chmod(os.path.join(work, "runtime"), 0o700)

    def new_work(self):
        self.fresh_count += 1
        work = os.path.join(self.work, f"first-start-{self.fresh_count}")
        self.make_work(work)
        return work

    def describe(self):
        """The build folder and, when its CMake cache names a git checkout, its commit."""
        name = os.path.basename(os.path.dirname(self.folder)) + "/" + os.path.basename(self.folder)
        try:
            with open(os.path.join(self.folder, "CMakeCache.txt")) as f:
                source = next(line.split("=", 1)[1].strip() for line in f
                              if line.startswith("CMAKE_HOME_DIRECTORY:"))
            commit = subprocess.run(["git", "-C", source, "rev-parse", "--short", "HEAD"], capture_output=True,
                                    text=True, timeout=10).stdout.strip()
            if commit:
                name += f" ({commit})"
        except (OSError, StopIteration, subprocess.SubprocessError):
            pass
        return name

    def check(self):
        for program in ("Korvane", "Brisel", "tools/simbroker/simbroker"):
            if not os.access(os.path.join(self.folder, program), os.X_OK):
                return f"{program} is not built in {self.folder}"
        return None


class SignIn:
    """One sign-in of a build on the display: brokerage, terminal, login window,
    click, the three moments."""

    def __init__(self, build, x, display, pictures, label, fresh=False):
        self.build, self.x, self.display, self.pictures, self.label = build, x, display, pictures, label
        # The build's data folder, or a new one: the terminal's first start.
        self.work = build.work if not fresh else build.new_work()
        self.broker = self.terminal = None

    def env(self):
        w = self.work
        env = dict(os.environ)
        for k in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"):
            env.pop(k, None)
        env.update({"DISPLAY": self.display, "HOME": os.path.join(w, "home"),
                    "XDG_DATA_HOME": os.path.join(w, "data"), "XDG_CONFIG_HOME": os.path.join(w, "config"),
                    "XDG_CACHE_HOME": os.path.join(w, "cache"), "XDG_RUNTIME_DIR": os.path.join(w, "runtime"),
                    "QT_QPA_PLATFORM": "xcb", "BRISEL_NO_SANDBOX": "1"})
        return env

    def start_broker(self):
        w = self.work
        cert = os.path.join(w, "sign-up-certificate.sha256")
        if os.path.exists(cert):
            os.remove(cert)
        log = open(os.path.join(w, "simbroker.log"), "w")
        self.broker = subprocess.Popen([os.path.join(self.build.folder, "tools/simbroker/simbroker"), "--demo"],
                                       cwd=w, stdout=log, stderr=log, env=self.env())
        wait_until(lambda: self.broker.poll() is not None or port_answers(8889), 60, "simbroker on 8889")
        if self.broker.poll() is not None:
            raise RuntimeError(f"simbroker ended at start (see {w}/simbroker.log)")
        wait_until(lambda: os.path.exists(cert) and os.path.getsize(cert) > 0, 30, "simbroker's certificate")
        with open(cert) as f:
            return f.read().strip()

    def run(self):
        try:
            return self.signed_in()
        finally:
            end_process(self.terminal)
            end_process(self.broker)
            self.terminal = self.broker = None

    def alive(self):
        if self.terminal.poll() is not None:
            raise RuntimeError(f"the terminal ended (exit code {self.terminal.returncode}; "
                               f"see {self.work}/korvane.log)")

    def wait(self, condition, seconds, what, step=0.05):
        def check():
            self.alive()
            return condition()
        return wait_until(check, seconds, what, step)

    def signed_in(self):
        x, w = self.x, self.work
        env = self.env()
        env["BRISEL_TRUSTED_CERT_SHA256"] = self.start_broker()
        log = open(os.path.join(w, "korvane.log"), "a")
        self.terminal = subprocess.Popen([os.path.join(self.build.folder, "Korvane")], cwd=w, env=env, stdout=log,
                                         stderr=log, start_new_session=True)
        login = self.wait(lambda: x.find("Korvane", depth=2), 60, "the login window", 0.1)
        window, lx, ly, lw, lh = login[-1]
        # The captcha picture right of its field: a user waits until it shows
        # digits, and the login button is enabled before it is asked for.
        cx, cy, ch = lx + 262 * lw // 389 + 22, ly + 183 * lh // 217, 12 * lh // 217
        self.wait(lambda: (x.area_stats(cx, cy, 56, ch) or (0, 0))[1] >= 8, 60, "the captcha picture", 0.1)
        activate = ["xdotool", "windowactivate", "--sync", str(window)]
        if subprocess.run(activate, env=env, capture_output=True, timeout=10).returncode != 0:
            subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=env, capture_output=True,
                           timeout=10)
        for field, text in ((33, "demo"), (136, "demo123"), (228, "1234")):
            subprocess.run(["xdotool", "mousemove", str(lx + (field + 10) * lw // 389),
                            str(ly + (183 + 6) * lh // 217), "click", "1", "key", "End"], env=env, check=True,
                           timeout=30)
            subprocess.run(["xdotool", "key", "--delay", "10", "--repeat", "24", "BackSpace"], env=env,
                           check=True, timeout=30)
            subprocess.run(["xdotool", "type", "--delay", "30", "--", text], env=env, check=True, timeout=30)
        # The login button: template 335, 171, 54 x 46 of the 389 x 217 window.
        bx, by = lx + (335 + 27) * lw // 389, ly + (171 + 23) * lh // 217
        clicked = []
        x.click(bx, by, lambda: clicked.append(time.monotonic()))
        t0 = clicked[0]
        main = self.wait(lambda: [m for m in x.find("Korvane", depth=2) if m[3] >= 1000], 120,
                         "the main window after the click on 登录", 0.005)
        t_main = time.monotonic() - t0
        main_id, mx, my, mw, mh = main[0]
        self.wait(lambda: x.find("Brisel", top=main_id, depth=8), 120, "the home page's window in the main window",
                  0.01)
        t_page = time.monotonic() - t0
        # The page area's top-left part (below the 40-pixel bar and 32-pixel tab
        # bar, inside the 4-pixel border): the home page's heading and table.
        area = (mx + 4 + 8, my + 4 + 75, min(400, mw - 20), 240)
        self.wait(lambda: (x.area_stats(*area) or (0, 0))[1] >= 8, 120, "the home page's first picture", 0.01)
        t_picture = time.monotonic() - t0
        if self.pictures:
            os.makedirs(self.pictures, exist_ok=True)
            subprocess.run(["import", "-silent", "-window", "root",
                            os.path.join(self.pictures, f"{self.label}.png")], env=env, timeout=60)
        return t_main, t_page, t_picture


# ---- the run -----------------------------------------------------------------------

def enter_private_namespaces(script, name):
    """As root, runs SCRIPT again (with this program's arguments) in network,
    process and mount namespaces of its own, once; NAME heads the message
    when they cannot be had. start_display reads the same mark."""
    if os.getuid() == 0 and not os.environ.get("SIGNIN_BENCH_PRIVATE"):
        unshare = ["unshare", "-n", "-p", "-f", "-m", "--mount-proc", "--kill-child"]
        if subprocess.run(unshare + ["true"], capture_output=True).returncode == 0:
            os.environ["SIGNIN_BENCH_PRIVATE"] = "1"
            os.execvp("unshare", unshare + [sys.executable, os.path.abspath(script)] + sys.argv[1:])
        print(f"{name}: no private namespaces here (unshare failed); using the machine's loopback")
    if os.environ.get("SIGNIN_BENCH_PRIVATE"):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def start_display(work, wm):
    """Xvfb on a free display (in a /tmp of its own when the mount namespace is
    private), and the window manager; returns (display, processes)."""
    procs = []
    r, wfd = os.pipe()
    server = ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"]
    if os.environ.get("SIGNIN_BENCH_PRIVATE"):
        server = ["unshare", "-m", "sh", "-c", 'mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"',
                  "x-server"] + server
    log = open(os.path.join(work, "xvfb.log"), "w")
    procs.append(subprocess.Popen(server, pass_fds=(wfd,), stdout=log, stderr=log))
    os.close(wfd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise RuntimeError(f"Xvfb reported no display (see {work}/xvfb.log)")
        number += chunk
    os.close(r)
    display = ":" + number.decode().strip()
    env = dict(os.environ, DISPLAY=display, HOME=work)
    wait_until(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                      capture_output=True).returncode == 0, 30, "the X server to answer")
    if wm != "none":
        log = open(os.path.join(work, "wm.log"), "w")
        procs.append(subprocess.Popen([wm, "--sm-disable"], env=env, stdout=log, stderr=log))
        wait_until(lambda: b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                          capture_output=True).stdout, 30, f"{wm} to start")
    return display, procs


def end_display(busy, x, procs):
    """Ends the busy processes, the connection and the display's processes."""
    if busy:
        busy.end()
    if x:
        x.close()
    for p in reversed(procs):
        end_process(p, with_children=False)


def leave_work(work, name, failed, keep):
    """The work folder after a run: named with a goal row when the run
    failed, kept when asked for, removed otherwise."""
    if failed:
        print(f"goal row | {name} benchmark runs to its end | failed (logs in {work}) | runs to its end | NOT met")
    elif keep:
        print(f"{name}: the logs and data folders are in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


def ready_builds(paths, work, what):
    """The builds to measure, or None after a goal row that says which one
    is not built (a missing build is no slower result)."""
    builds = [Build(b, work) for b in paths]
    for b in builds:
        problem = b.check()
        if problem:
            print(f"{what}: {problem}")
            print(f"goal row | {what} of {b.name} measured | not built | built | NOT met")
            return None
    return builds


def median(values):
    return statistics.median(values) if values else float("nan")


def slower_chance(ours, theirs):
    """One-sided exact Wilcoxon signed-rank test on the rounds' pairs (each
    round signs in every build once, in turn): the chance that differences
    at least as much against OURS come from builds that are equally fast.
    Small: ours is slower beyond the machine's noise."""
    d = [a - b for a, b in zip(ours, theirs) if a != b]
    if not d:
        return 1.0
    order = sorted(range(len(d)), key=lambda i: abs(d[i]))
    ranks = [0.0] * len(d)
    i = 0
    while i < len(order):  # ties share their mean rank
        j = i
        while j + 1 < len(order) and abs(d[order[j + 1]]) == abs(d[order[i]]):
            j += 1
        for k in range(i, j + 1):
            ranks[order[k]] = (i + j) / 2 + 1
        i = j + 1
    observed = sum(r for r, v in zip(ranks, d) if v > 0)
    n = len(d)
    count = sum(1 for signs in range(1 << n)
                if sum(ranks[k] for k in range(n) if signs >> k & 1) >= observed - 1e-9)
    return count / (1 << n)


def report(builds, loads, runs):
    print()
    print(f"sign-in, seconds from the click on 登录, median of {runs} (fastest-slowest):")
    print(f"  {'build':<44} {'load':<6} {'main window':<20} {'page window':<20} {'page picture':<20}")
    for load in loads:
        for b in builds:
            rows = b.times.get(load, [])
            cells = []
            for i in range(3):
                v = [r[i] for r in rows]
                cells.append(f"{median(v):.2f} ({min(v):.2f}-{max(v):.2f})" if v else "-")
            print(f"  {b.name:<44} {load:<6} {cells[0]:<20} {cells[1]:<20} {cells[2]:<20}")
    print()
    ours = builds[0]
    for load in loads:
        rows = ours.times.get(load, [])
        if len(rows) < runs:
            print(f"goal row | sign-in of {ours.name}, {load}: {runs} sign-ins | {len(rows)} of {runs} | "
                  f"{runs} | NOT met")
            continue
        mine = median([r[0] for r in rows])
        if load == "quiet":
            print(f"goal row | sign-in: click on 登录 to the main window, median of {runs}, quiet | {mine:.2f} s | "
                  f"<= 0.5 s | {'met' if mine <= 0.5 else 'NOT met'}")
            print(f"goal row | sign-in: click on 登录 to the home page's first picture, median of {runs}, quiet | "
                  f"{median([r[2] for r in rows]):.2f} s | - | reported")
        # Two medians of 10 of one build, measured alike in one run, differed
        # by 12 % on a loaded machine: a higher median alone is no slower
        # build. Slower is a higher median with the rounds' differences
        # unlikely (under 5 %) for builds that are equally fast.
        for other in builds[1:]:
            theirs = [r[0] for r in other.times.get(load, [])]
            if not theirs:
                continue
            them = median(theirs)
            chance = slower_chance([r[0] for r in rows], theirs)
            met = mine <= them or chance >= 0.05
            print(f"goal row | sign-in: click on 登录 to the main window, {load}, no slower than {other.name} | "
                  f"{mine:.2f} s against {them:.2f} s (equal speed: chance {chance:.2f}) | "
                  f"<= {them:.2f} s or chance >= 0.05 | {'met' if met else 'NOT met'}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("builds", nargs="+", metavar="BUILD")
    parser.add_argument("--runs", type=int, default=10)
    load = parser.add_mutually_exclusive_group()
    load.add_argument("--busy", action="store_true", help="2 x nproc busy processes beside every sign-in")
    load.add_argument("--both", action="store_true", help="a quiet pass, then a busy one")
    parser.add_argument("--wm", default="openbox")
    parser.add_argument("--pictures", metavar="DIR")
    parser.add_argument("--first-start", action="store_true",
                        help="every sign-in in a new data folder (the terminal's first start)")
    parser.add_argument("--keep", action="store_true", help="keep the programs' logs and data folders")
    args = parser.parse_args()
    # Ended from outside, the busy processes and the programs go too (the
    # clean-up below runs on SystemExit).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    enter_private_namespaces(__file__, "sign-in")

    missing = [t for t in ("Xvfb", "xdotool", "xprop", "import") if shutil.which(t) is None]
    if args.wm != "none" and shutil.which(args.wm) is None:
        missing.append(args.wm)
    if missing:
        print(f"sign-in: not measured ({', '.join(missing)} missing)")
        return 0
    if port_answers(8889):
        print("sign-in: a brokerage already answers on 127.0.0.1:8889; not measured beside it")
        return 1
    work = tempfile.mkdtemp(prefix="orv-signin-")
    builds = ready_builds(args.builds, work, "sign-in")
    if builds is None:
        return 0
    loads = ["quiet", "busy"] if args.both else ["busy"] if args.busy else ["quiet"]
    procs, busy, x = [], None, None
    failed = False
    try:
        display, procs = start_display(work, args.wm)
        x = X(display)
        for load in loads:
            if load == "busy":
                busy = Busy(2 * os.cpu_count())
            print(f"== {load}" + (f" ({len(busy.procs)} busy processes)" if busy else ""), flush=True)
            for b in builds if not args.first_start else []:  # the data folder filled, not measured
                SignIn(b, x, display, None, "").run()
            for i in range(args.runs):
                turn = builds[i % len(builds):] + builds[:i % len(builds)]
                for b in turn:
                    label = f"{load}-{i + 1:02d}-build{builds.index(b) + 1}"
                    times = SignIn(b, x, display, args.pictures, label, args.first_start).run()
                    b.times.setdefault(load, []).append(times)
                    print(f"  {label}: main window {times[0]:.3f} s, page window {times[1]:.3f} s, "
                          f"page picture {times[2]:.3f} s  [{b.name}]", flush=True)
            if busy:
                busy.end()
                busy = None
    except (RuntimeError, TimeoutError, subprocess.SubprocessError) as e:
        print(f"sign-in: {e}")
        failed = True
    finally:
        end_display(busy, x, procs)
    report(builds, loads, args.runs)
    leave_work(work, "sign-in", failed, args.keep)
    return 0


if __name__ == "__main__":
    sys.exit(main())
