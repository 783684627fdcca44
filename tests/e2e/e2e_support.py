"""Support for end-to-end tests: a loopback HTTP server that records what it was asked, a silent
server, the program copied into a folder of its own, Xvfb screenshots and xdotool input."""

import ctypes
import ctypes.util
import faulthandler
import http.server
import os
import pwd
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

# A test that hangs prints where it waits and ends before ctest's limit ends it without a word.
faulthandler.dump_traceback_later(int(os.environ.get("TM_E2E_HANG_REPORT", "280")), exit=True)

# The modules the program loads from its own folder.
PROGRAM_MODULES = ("tmall-desktop-http.so", "tmall-desktop-window.so")
MODULE_FOLDER = "modules"  # of the program folder, where the launcher loads PROGRAM_MODULES from
# The ordinary user that scripts/install-deps.sh makes when it runs as root: as root WebKit turns its
# sandbox off, so the tests run the program as this user (see Program).
TEST_USER = "tmtest"
# A session bus that takes connections from every user: the program may run as the test user on a
# bus that the tests (as root) started.
SESSION_BUS_CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "session_bus.conf")


def ordinary_user():
    """The password entry the program runs as to be an ordinary user: None when the tests already
    run as one (nothing to change), False when they run as root and there is no test user."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam(TEST_USER)
    except KeyError:
        return False


def can_run_as_ordinary_user():
    return ordinary_user() is not False


def as_user(user, command):
    """`command` run as `user` (a password entry; as it is when None)."""
    if not user:
        return command
    return ["setpriv", "--reuid=%d" % user.pw_uid, "--regid=%d" % user.pw_gid, "--init-groups", "--"] + command


def give_to(user, top):
    """Makes `top` and everything below it `user`'s (a password entry; nothing when None)."""
    if not user:
        return
    for root, dirs, files in os.walk(top):
        for name in [root] + [os.path.join(root, n) for n in dirs + files]:
            try:
                os.lchown(name, user.pw_uid, user.pw_gid)
            except FileNotFoundError:
                pass  # a running program removed it meanwhile


class Recorder(http.server.ThreadingHTTPServer):
    """Serves `pages` (path -> (status, body bytes, content type, hold)) and records each request,
    and when it came and was answered."""

    daemon_threads = True

    def __init__(self):
        self.pages = {}
        self.requests = []  # (path, {key: [decoded values]}) in arrival order
        self.arrived = []  # time.monotonic() of each request, parallel to `requests`
        self.answered = {}  # path -> time.monotonic() when its latest answer was sent
        self.lock = threading.Condition()
        super().__init__(("127.0.0.1", 0), _Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.server_address[1]

    def page(self, path, body, status=200, ctype="text/html; charset=gbk", hold=None):
        """`hold`, a threading.Event: the answer waits until it is set."""
        self.pages[path] = (status, body, ctype, hold)

    def wait_for(self, predicate, timeout):
        """Waits until a recorded request satisfies `predicate`; returns it or None."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for r in self.requests:
                    if predicate(r):
                        return r
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)

    def paths(self):
        with self.lock:
            return [p for p, _ in self.requests]

    def stop(self):
        self.shutdown()
        self.server_close()


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        raw_path, _, query = self.path.partition("?")
        path = urllib.parse.unquote(raw_path)
        args = urllib.parse.parse_qs(query, keep_blank_values=True)
        with self.server.lock:
            self.server.requests.append((path, args))
            self.server.arrived.append(time.monotonic())
            self.server.lock.notify_all()
        status, body, ctype, hold = self.server.pages.get(
            path, (200, b"<html><body style='background:#ffffff'>ok</body></html>", "text/html", None))
        if hold:
            hold.wait()
        with self.server.lock:
            self.server.answered[path] = time.monotonic()
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class SilentServer:
    """Accepts connections and never answers; counts them."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.connections = []
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.sock.getsockname()[1]

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.connections.append(conn)

    def stop(self):
        self.sock.close()
        for c in self.connections:
            c.close()


def closed_port_host():
    """host:port on which nothing listens."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return "127.0.0.1:%d" % port


class _XImage(ctypes.Structure):
    """The head of Xlib's XImage, as far as reading its pixels needs."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XGetImage.restype = ctypes.POINTER(_XImage)
_xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]


class Xvfb:
    """A private X display for one test class. It does not reset when its last client leaves (a
    client that connects during a reset is refused), so each start of a program parks the pointer
    in the middle of the screen, where a reset would put it. Started with no authority file, it
    takes every local client: the program's, as the test user, too."""

    def __init__(self, width=1280, height=800):
        self.size = (width, height)
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()

    def env(self):
        e = dict(os.environ)
        e["DISPLAY"] = self.display
        e.pop("WAYLAND_DISPLAY", None)
        return e

    def park_pointer(self):
        """Moves the pointer to the middle of the screen (no button held) and waits until it is there."""
        self.move_pointer(self.size[0] // 2, self.size[1] // 2)

    def move_pointer(self, x, y):
        """Moves the pointer to (x, y) and waits until it is there. xdotool's own --sync waits for a
        motion and never returns when the pointer already stands at the place."""
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=self.env(), check=True, timeout=60)
        wait_until(lambda: "x:%d y:%d " % (x, y) in subprocess.run(
            ["xdotool", "getmouselocation"], env=self.env(), capture_output=True, text=True, timeout=60).stdout,
            what="the pointer at %d, %d" % (x, y))

    def screenshot(self):
        """The whole screen as (width, height, bytes of RGB pixels), as xwd reads it. Where several
        visuals show (GTK's windows have another one than the root), xwd reads the windows one by
        one: under openbox it then gives black for a window framed over another of GTK's windows (a
        pop-up, the downloads list over the main window) that the screen does show; root_image()
        reads the screen itself. ImageMagick's import, under a compositing manager (mutter), gives
        other colours than the screen shows."""
        xwd = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), check=True, capture_output=True).stdout
        ppm = subprocess.run(["convert", "xwd:-", "-depth", "8", "ppm:-"], input=xwd, check=True,
                             capture_output=True).stdout
        return parse_ppm(ppm)

    def root_image(self):
        """The whole screen as (width, height, bytes of RGB pixels): one GetImage of the root window,
        what the server holds on the screen."""
        dpy = _xlib.XOpenDisplay(self.display.encode())
        if not dpy:
            raise RuntimeError("cannot open display " + self.display)
        try:
            width, height = self.size
            image = _xlib.XGetImage(dpy, _xlib.XDefaultRootWindow(dpy), 0, 0, width, height, ~0 & 0xffffffff, 2)
            if not image:
                raise RuntimeError("GetImage of the root window failed")
            try:
                im = image.contents
                if (im.bits_per_pixel, im.byte_order, im.red_mask, im.green_mask, im.blue_mask) != \
                        (32, 0, 0xff0000, 0xff00, 0xff):
                    raise RuntimeError("a screen of another pixel format than 24-bit BGRX")
                rows = ctypes.string_at(im.data, im.bytes_per_line * height)
                bgrx = b"".join(rows[y * im.bytes_per_line:y * im.bytes_per_line + width * 4] for y in range(height))
            finally:
                _xlib.XDestroyImage(image)
        finally:
            _xlib.XCloseDisplay(dpy)
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return width, height, bytes(rgb)

    def geometry_of(self, window):
        """(x, y, width, height) of `window` on the screen. (xwininfo: xdotool's place of a window in
        a window manager's frame is off by the frame's height.)"""
        out = subprocess.run(["xwininfo", "-id", window], env=self.env(), check=True, capture_output=True,
                             text=True).stdout
        vals = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(vals[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def save_png(self, path):
        """Saves the screen, as root_image() reads it, as a PNG at `path`."""
        width, height, data = self.root_image()
        subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "rgb:-", path],
                       input=data, check=True)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


class SharedDisplay(unittest.TestCase):
    """A test class whose tests share one display, `cls.x`."""

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()


class SessionBus:
    """A session bus of its own (dbus-daemon), ended by its process id. As a user's session bus, it
    runs as the user the programs run as (see Program), with home and runtime folders of its own,
    so the services it starts (the accessibility bus) are that user's and reachable in the engine's
    sandbox; it takes connections from every user (the tests', a window manager's)."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tm_bus_")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        config = shutil.copy(SESSION_BUS_CONFIG, self.dir)  # the tests' folder may be closed to the user
        user = ordinary_user() or None
        give_to(user, self.dir)
        self.proc = subprocess.Popen(
            as_user(user, ["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address"]),
            env=dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=runtime), cwd=self.dir,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.proc.stdout.readline().strip()
        if not self.address.startswith("unix:"):
            self.stop()
            raise AssertionError("dbus-daemon gave no address: %r" % self.address)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stdout.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class AccessibilityBus:
    """The accessibility bus of a session bus of the test's own: at-spi-bus-launcher, which starts
    the bus (and the bus the registry, at-spi2-registryd, when first asked), on display `x`; ended
    with its process group by its id. Like the session bus it runs as the programs' user, with a
    home and a runtime folder of its own: its socket lies there, not in a home folder under the
    display's number, where a launcher of an earlier or another display of that number replaces it.
    A client runs as that user too (see `client`), with the environment `env`."""

    LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

    def __init__(self, x, bus):
        self.user = ordinary_user() or None
        self.dir = tempfile.mkdtemp(prefix="tm_a11y_")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        give_to(self.user, self.dir)
        self.env = dict(x.env(), DBUS_SESSION_BUS_ADDRESS=bus.address, HOME=self.dir, XDG_RUNTIME_DIR=runtime)
        self.env.pop("NO_AT_BRIDGE", None)
        self.proc = subprocess.Popen(as_user(self.user, [self.LAUNCHER, "--launch-immediately"]), env=self.env,
                                     cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     start_new_session=True)
        wait_until(lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True).returncode == 0, what="the accessibility bus")

    def client(self, python, script):
        """The command line that runs the Python `script` as a client of the bus, from a copy in the
        bus's folder (the tests' folder may be closed to the bus's user)."""
        copy = os.path.join(self.dir, os.path.basename(script))
        if not os.path.exists(copy):
            shutil.copy(script, copy)
            give_to(self.user, copy)
        return as_user(self.user, [python, copy])

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(10)
        shutil.rmtree(self.dir, ignore_errors=True)


class WindowManager:
    """A window manager on display `x`, `kind` "openbox" or "mutter", started once it has announced
    itself on the root window (GDK looks for a window manager once and then keeps the answer for a
    while). One that ends before it announces itself is started again, once; then the failure says
    what it printed. mutter runs as an X11 compositing manager on a session bus of its own (`bus`,
    the address, for the programs it is to manage) with a runtime folder of its own."""

    COMMANDS = {"openbox": ["openbox", "--sm-disable"], "mutter": ["mutter", "--x11", "--replace"]}

    def __init__(self, x, kind="openbox", timeout=30):
        self.proc = self.log = self.session = self.runtime = None
        env = x.env()
        if kind == "mutter":
            self.session = SessionBus()
            self.runtime = tempfile.mkdtemp(prefix="tm_wm_")  # mode 0700
            # No GPU here: Mesa draws in software.
            env.update(DBUS_SESSION_BUS_ADDRESS=self.session.address, XDG_RUNTIME_DIR=self.runtime,
                       LIBGL_ALWAYS_SOFTWARE="1", NO_AT_BRIDGE="1")
        for attempt in range(2):
            if self.log:
                self.log.close()
            self.log = tempfile.TemporaryFile()
            self.proc = subprocess.Popen(self.COMMANDS[kind], env=env, stdout=subprocess.DEVNULL, stderr=self.log)
            deadline = time.monotonic() + timeout
            while self.proc.poll() is None and time.monotonic() < deadline:
                if b"window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=x.env(),
                                                  capture_output=True).stdout:
                    return
                time.sleep(0.1)
            display = "the display runs" if x.proc.poll() is None else "the display has ended"
            if self.proc.poll() is None:
                self.stop()
                raise AssertionError("%s did not announce itself in %d s (%s)" % (kind, timeout, display))
        self.log.seek(0)
        output = self.log.read().decode(errors="replace")
        self.stop()
        raise AssertionError("%s ended with status %s (%s): %s" % (kind, self.proc.returncode, display, output))

    @property
    def bus(self):
        """The session bus address the window manager is on; None for none."""
        return self.session.address if self.session else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.log.close()
        if self.session:
            self.session.stop()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)


class TopDock:
    """The test build's top_dock on display `x`: a panel `height` px high across the top that
    reserves its height. Started once it shows and, with `managed`, once the window manager has
    taken its strut into the work area."""

    def __init__(self, x, exe, height, managed):
        self.proc = subprocess.Popen([exe, str(height)], env=x.env(), stdout=subprocess.PIPE, text=True)
        try:
            if not select.select([self.proc.stdout], [], [], 60)[0]:
                raise AssertionError("top_dock did not show within 60 s")
            if not self.proc.stdout.readline().startswith("0x"):
                raise AssertionError("top_dock ended with status %s" % self.proc.wait(10))
            if managed:
                wait_until(lambda: root_cardinals(x, "_NET_WORKAREA")[1:2] == [height],
                           what="a work area below the dock")
        except AssertionError:
            self.stop()
            raise

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)
        self.proc.stdout.close()


def root_cardinals(x, name):
    """The numbers of the root window's property `name`, [] while it has none."""
    out = subprocess.run(["xprop", "-root", "-notype", name], env=x.env(), capture_output=True, text=True).stdout
    _, sep, values = out.partition("=")
    return [int(v) for v in values.split(",")] if sep else []


def wait_until(condition, timeout=30, what="a condition"):
    """Polls `condition` until it gives a true value, which it returns; fails after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def wait_for(get, ok, what, show=repr, timeout=30):
    """Polls `get` until `ok` holds for what it gives, which it returns; a failure tells the last
    value, as `show` puts it."""
    seen = []

    def check():
        seen[:] = [get()]
        return ok(seen[0])

    try:
        wait_until(check, timeout, what)
    except AssertionError as e:
        raise AssertionError("%s (last %s)" % (e, show(seen[0]) if seen else None)) from None
    return seen[0]


def came_true_within(condition, timeout):
    """Whether `condition` comes true within `timeout` s (polled; no failure when it does not)."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def parse_ppm(data):
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    assert fields[0] == b"P6" and maxval == 255
    return width, height, data[pos:pos + width * height * 3]


def pixel(shot, x, y):
    width, _, data = shot
    i = (y * width + x) * 3
    return tuple(data[i:i + 3])


class Program:
    """The real program in a folder of its own, with a settings.ini; or, with `installed`, the
    executable where it stands and the settings.ini in the user's config folder. Its XDG folders
    and its session bus (none unless given) are its own, so programs of parallel tests never meet.
    When the tests run as root, it runs as the test user (see ordinary_user), as every real user
    runs it: with WebKit's sandbox on."""

    def __init__(self, exe, settings, extra_files=(), installed=False, as_ordinary_user=True):
        """`as_ordinary_user` False runs it as the tests' own user (as root: with the sandbox off).
        The program's folder is the user's at each start; an installed `exe` must be readable by it."""
        self.dir = tempfile.mkdtemp(prefix="tm_e2e_")
        self.user = ordinary_user() if as_ordinary_user else None
        if self.user is False:
            print("e2e_support: the program runs as root, with WebKit's sandbox off: there is no user "
                  + TEST_USER + " (scripts/install-deps.sh makes it)", file=sys.stderr)
            self.user = None
        if installed:
            self.exe = exe
            settings_dir = os.path.join(self.dir, "config", "tmall-desktop")
            os.makedirs(settings_dir)
        else:
            build = os.path.dirname(exe)
            shutil.copy(exe, self.dir)
            os.makedirs(os.path.join(self.dir, MODULE_FOLDER))
            for module in PROGRAM_MODULES:
                shutil.copy(os.path.join(build, MODULE_FOLDER, module), os.path.join(self.dir, MODULE_FOLDER))
            for name in ("skin.jss", "cat.txt") + tuple(extra_files):
                if os.path.exists(os.path.join(build, name)):
                    shutil.copy(os.path.join(build, name), self.dir)
            self.exe = os.path.join(self.dir, os.path.basename(exe))
            settings_dir = self.dir
        with open(os.path.join(settings_dir, "settings.ini"), "w", encoding="utf-8") as f:
            for k, v in settings.items():
                f.write("%s = %s\n" % (k, v))
        self.proc = None
        self.log = None
        self.display = None
        self.others = []  # (process, log file) of later starts
        # True: the program talks to the accessibility bus of its session bus (which the test
        # then starts, see AccessibilityBus).
        self.accessible = False
        if self.user:
            os.mkdir(os.path.join(self.dir, "runtime"), 0o700)
            self.give_to_user()

    def give_to_user(self, folder=None):
        """Makes everything in `folder` (the program's when None) the program's user's: what a test
        put there before a start (each start does it for the program's folder)."""
        give_to(self.user, folder or self.dir)

    def command(self, env=None):
        """The command line of a start, as the ordinary user when there is one. A library that `env`
        preloads is the program's alone: setpriv starts without it."""
        if not self.user:
            return [self.exe]
        preload = ["env", "LD_PRELOAD=" + env.pop("LD_PRELOAD")] if env and "LD_PRELOAD" in env else []
        return as_user(self.user, preload + [self.exe])

    def env(self, display, extra_env=None, bus=None):
        """The environment of a start: `bus` is a session bus address, None for no bus at all."""
        env = display.env()
        env.update(extra_env or {})
        env["XDG_DATA_HOME"] = os.path.join(self.dir, "data")
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "config")
        env["XDG_CACHE_HOME"] = os.path.join(self.dir, "cache")
        env["HOME"] = self.dir
        env["DBUS_SESSION_BUS_ADDRESS"] = bus or "unix:path=" + os.path.join(self.dir, "no-bus")
        if not self.accessible:
            env["NO_AT_BRIDGE"] = "1"  # no accessibility bus to start on a private session bus
        if self.user:
            env["XDG_RUNTIME_DIR"] = os.path.join(self.dir, "runtime")
            env["USER"] = env["LOGNAME"] = self.user.pw_name
        return env

    def launch(self, env, log, cwd=None):
        """A process of the program with environment `env` and output to the file `log`, in its
        own folder unless `cwd` (the tests' folder may be closed to the ordinary user)."""
        self.give_to_user()
        env = dict(env)
        command = self.command(env)
        return subprocess.Popen(command, env=env, cwd=cwd or self.dir, stdout=log, stderr=subprocess.STDOUT,
                                start_new_session=True)

    def start(self, display, extra_env=None, bus=None, env=None, cwd=None):
        """The first start on `display`; `env`, when given, is its whole environment (from env())."""
        display.park_pointer()
        self.display = display
        self.log = open(os.path.join(self.dir, "stderr.txt"), "w")
        self.proc = self.launch(env or self.env(display, extra_env, bus), self.log, cwd)

    def start_again(self, bus=None):
        """Another start of the same program with the same folders; its process. Its output goes
        to a file of its own (see stderr_of)."""
        log = open(os.path.join(self.dir, "stderr-%d.txt" % len(self.others)), "w")
        proc = self.launch(self.env(self.display, None, bus), log)
        self.others.append((proc, log))
        return proc

    def stderr_of(self, proc):
        for i, (p, _) in enumerate(self.others):
            if p is proc:
                with open(os.path.join(self.dir, "stderr-%d.txt" % i), encoding="utf-8", errors="replace") as f:
                    return f.read()
        raise ValueError("not a start of this program")

    def stderr(self):
        with open(os.path.join(self.dir, "stderr.txt"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        """Ends every start and waits until their windows are off the screen (the display keeps
        what it showed until it has taken in that a program went)."""
        for proc, log in [(self.proc, self.log)] + self.others:
            if proc and proc.poll() is None:
                os.killpg(proc.pid, signal.SIGTERM)
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            if proc and self.display.proc.poll() is None:
                wait_until(lambda: not self.visible_windows(proc), what="the windows of an ended program to go")
            if log:
                log.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def xdotool(self, *args):
        """Runs xdotool on the program's display; a call that hangs fails the test instead."""
        args = [str(a) for a in args]
        if args[:2] == ["mousemove", "--sync"] and len(args) == 4:
            self.display.move_pointer(int(args[2]), int(args[3]))
            return ""
        return subprocess.run(["xdotool"] + args, env=self.display.env(), check=True, capture_output=True,
                              text=True, timeout=120).stdout

    def answer_box(self, box, proc=None, timeout=30):
        """Presses Return in message box `box` of start `proc` (the first when None) until the box is
        off the screen. A box just mapped may not take keys yet (its focus comes a moment later), so
        one press can be lost."""
        def pressed_and_gone():
            if box not in self.visible_windows(proc):
                return True
            self.press_return_in(box)
            return came_true_within(lambda: box not in self.visible_windows(proc), 1)
        wait_until(pressed_and_gone, timeout, "the message box to be answered")

    def press_return_in(self, box):
        """Focuses window `box` and presses Return in it; a window gone meanwhile is no failure."""
        subprocess.run(["xdotool", "windowfocus", box], env=self.display.env(), capture_output=True, timeout=60)
        subprocess.run(["xdotool", "key", "--window", box, "Return"], env=self.display.env(), capture_output=True,
                       timeout=60)

    def window_geometry(self, timeout=30, proc=None):
        """(x, y, width, height) of the program's window (of start `proc`, the first when None)
        once it is mapped."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str((proc or self.proc).pid)],
                                 env=self.display.env(), capture_output=True, text=True).stdout.split()
            if out:
                geo = self.xdotool("getwindowgeometry", "--shell", out[0])
                vals = dict(line.split("=", 1) for line in geo.split())
                return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])
            time.sleep(0.2)
        raise AssertionError("the window did not show; stderr:\n" + self.stderr())

    def visible_windows(self, proc=None, name=None):
        """The X ids of the visible windows of `proc` (the first start when None), or of every
        window whose class is `name`."""
        query = ["--class", name] if name else ["--pid", str((proc or self.proc).pid)]
        out = subprocess.run(["xdotool", "search", "--onlyvisible"] + query, env=self.display.env(),
                             capture_output=True, text=True).stdout
        return out.split()

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", 1)
