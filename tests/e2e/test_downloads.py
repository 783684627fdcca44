"""The real program's downloads under Xvfb: the downloads list (Ctrl+Shift+Y) shows a running
download's progress and cancels it; a finished one opens with the desktop's default program and is
shown in its folder by the file manager on the session bus, or, without one, by opening the folder;
a download that ends while the window is not active is told on the desktop. Esc and the stop face
cancel a download; SIGTERM ends the program with no file left; what a killed copy left is removed
at the next start, and nothing else. Under openbox, at a desktop scale of 1 and of 2, the list shows
on the screen over the screen-sized main window."""

import http.server
import os
import signal
import subprocess
import threading
import time
import unittest

from e2e_support import Program, Recorder, SessionBus, SharedDisplay, WindowManager, Xvfb, pixel, wait_for, wait_until

EXE = os.environ["TM_EXE"]
FAKE_SERVICES = os.environ["TM_FAKE_SERVICES"]

BIG = 64 * 1024 * 1024  # never sent whole: the test says how much may go
STOP_FACE = (16 + 32 * 2 + 16, 48 + 16)  # relative to the window
STATUS = (300, -10)  # from the window's bottom left: the status line
REPORT = "报价单 第一季度\n".encode() * 2000


def link_page(href):
    """A page that is one link, over the whole view."""
    return ("<html><body style='margin:0'><a href='%s' style='position:fixed;left:0;top:0;width:100%%;"
            "height:100%%;display:block;background:#2050a0'>download</a></body></html>" % href).encode()


class Files(http.server.ThreadingHTTPServer):
    """The home page (a link to `self.link`), /big.bin sent up to `self.budget` bytes at a time,
    and /report.txt as an attachment once `self.release` is set."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), _FilesHandler)
        self.link = "/big.bin"
        self.budget = 1024 * 1024
        self.sent = 0
        self.pages = 0  # home pages served
        self.cookies = []  # the Cookie header of each
        self.gate = threading.Condition()
        self.release = threading.Event()
        self.ending = False
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def host(self):
        return "127.0.0.1:%d" % self.server_address[1]

    def allow(self, budget):
        with self.gate:
            self.budget = budget
            self.gate.notify_all()

    def stop(self):
        with self.gate:
            self.ending = True
            self.gate.notify_all()
        self.release.set()
        self.shutdown()
        self.server_close()


class _FilesHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        s = self.server
        path = self.path.partition("?")[0]
        if path == "/soft/tmall.htm":
            self.answer("淘宝商城".encode("gbk"), "text/html; charset=gbk")
        elif path == "/big.bin":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(BIG))
            self.end_headers()
            sent = 0
            chunk = b"\0" * 65536
            try:
                while sent < BIG:
                    with s.gate:
                        s.gate.wait_for(lambda: s.ending or s.budget > sent)
                        if s.ending:
                            return
                        n = min(len(chunk), s.budget - sent)
                    self.wfile.write(chunk[:n])
                    sent += n
                    s.sent = sent
            except OSError:
                return
        elif path == "/report.txt":
            # The headers and a first part start the download (WebKit looks at the body's start
            # before it answers); the rest waits for the test.
            self.answer(REPORT, "application/octet-stream", "attachment; filename=report.txt", s.release)
        else:
            s.pages += 1
            s.cookies.append(self.headers.get("Cookie", ""))
            self.answer(link_page(s.link), "text/html", cookie="kept=1; Max-Age=86400; Path=/")

    def answer(self, body, ctype, disposition=None, hold=None, cookie=None):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        if cookie:
            self.send_header("Set-Cookie", cookie)
        if disposition:
            self.send_header("Content-Disposition", disposition)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if hold:
                self.wfile.write(body[:4096])
                hold.wait()
                body = body[4096:]
            self.wfile.write(body)
        except OSError:
            pass  # the program went

    def log_message(self, *args):
        pass


class FakeServices:
    """The test build's fake_desktop_services on `bus`; the calls it records, one line each."""

    def __init__(self, bus, *services):
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=bus.address)
        self.proc = subprocess.Popen([FAKE_SERVICES] + list(services), env=env, stdout=subprocess.PIPE, text=True)
        self.lines = []
        if self.proc.stdout.readline().strip() != "ready":
            raise AssertionError("the fake services did not start: %s" % self.proc.wait(10))
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.rstrip("\n"))

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.proc.stdout.close()


class Downloads(SharedDisplay):
    def setUp(self):
        self.server = Files()
        host = self.server.host
        self.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        self.folder = os.path.join(self.program.dir, "Downloads")  # no user-dirs: ~/Downloads
        self.bus = self.services = None

    def tearDown(self):
        self.program.stop()
        self.server.stop()
        if self.services:
            self.services.stop()
        if self.bus:
            self.bus.stop()

    def start(self, *services, bus=True):
        if bus:
            self.bus = SessionBus()
            if services:
                self.services = FakeServices(self.bus, *services)
        self.program.start(self.x, bus=self.bus.address if self.bus else None)
        self.program.window_geometry(40)
        self.window = self.program.visible_windows()[0]

    def files(self):
        return sorted(os.listdir(self.folder)) if os.path.isdir(self.folder) else []

    def click_link(self):
        x, y, width, height = self.program.window_geometry()
        # The page shows the link all over; wait for it to be drawn before the click.
        wait_until(lambda: pixel(self.x.screenshot(), x + width // 2, y + height // 2) == (0x20, 0x50, 0xa0), 40,
                   "the page")
        self.program.click(x + width // 2, y + height // 2)

    def start_big_download(self):
        self.click_link()
        part = os.path.join(self.folder, "big.bin.wkdownload")
        wait_until(lambda: os.path.exists(part) and os.path.getsize(part) > 0, what="the download to write")

    def keys(self, window, *keys):
        self.program.xdotool("windowfocus", "--sync", window)
        self.program.xdotool("key", "--clearmodifiers", *keys)

    def open_list(self, by_status_line=False):
        """Ctrl+Shift+Y in the main window, or a click on the download's text in the status line; the
        list's window once shown."""
        if by_status_line:
            x, y, _, height = self.program.window_geometry()
            self.program.click(x + STATUS[0], y + height + STATUS[1])
        else:
            self.keys(self.window, "ctrl+shift+y")
        return wait_until(lambda: self.window_named("下载"), what="the downloads list")[0]

    def window_named(self, name):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], env=self.x.env(),
                              capture_output=True, text=True).stdout.split()

    def bar_length(self, window):
        """The longest run of the progress bar's blue in the list's window."""
        geo = dict(line.split("=", 1) for line in self.program.xdotool("getwindowgeometry", "--shell", window).split())
        left, top, width, height = (int(geo[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        shot_width, _, data = self.x.screenshot()
        longest = 0
        for y in range(top, top + height):
            run = 0
            for x in range(left, left + width):
                i = (y * shot_width + x) * 3
                r, g, b = data[i], data[i + 1], data[i + 2]
                run = run + 1 if b > 180 and r < 120 and 90 < g < 180 else 0
                longest = max(longest, run)
        return longest

    def strip(self, point):
        """The pixels of the status line's text around `point`'s row."""
        width, _, data = self.x.screenshot()
        rows = [data[((point[1] + dy) * width + 10) * 3:((point[1] + dy) * width + 700) * 3] for dy in range(-6, 7)]
        return b"".join(rows)

    def steady_strip(self, point):
        """The status line's pixels once two looks agree."""
        first = self.strip(point)
        return first if self.strip(point) == first else None

    def test_1_the_list_shows_progress_and_cancels(self):
        self.start("file-manager", "notifications")
        self.start_big_download()
        listed = self.open_list(by_status_line=True)
        self.server.allow(BIG // 4)
        quarter = wait_until(lambda: self.bar_length(listed) > 20 and self.bar_length(listed), what="a progress bar")
        self.server.allow(BIG * 3 // 4)
        wait_until(lambda: self.server.sent >= BIG * 3 // 4, what="three quarters sent")
        wait_until(lambda: self.bar_length(listed) > quarter * 2, what="the bar to grow")
        shot = os.environ.get("TM_SCREENSHOTS")  # a folder for a look at the list
        if shot:
            self.x.save_png(os.path.join(shot, "downloads_list.png"))
        # The status line: the download's progress; after the page loads again and after the link
        # under the pointer, the progress again.
        x, y, width, height = self.program.window_geometry()
        status = (x + STATUS[0], y + height + STATUS[1])
        self.program.xdotool("mousemove", "--sync", *status)
        downloading = wait_until(lambda: self.steady_strip(status), what="the progress in the status line")
        pages = self.server.pages
        self.keys(self.window, "F5")
        wait_until(lambda: self.server.pages > pages, what="the page loaded again")
        wait_until(lambda: self.strip(status) == downloading, what="the progress after the page's load")
        self.program.xdotool("mousemove", "--sync", x + width // 2, y + 200)  # over the link, off the list
        wait_until(lambda: self.strip(status) != downloading, what="the link's address in the status line")
        self.program.xdotool("mousemove", "--sync", *status)
        wait_until(lambda: self.strip(status) == downloading, what="the progress back in the status line")
        # The cancel button has the keys.
        self.keys(listed, "Return")
        wait_for(self.files, lambda files: not files, "the files to go")
        self.assertFalse(os.path.exists(os.path.join(self.program.dir, "data", "tmall-desktop", "downloads.txt")))
        self.assertFalse(any(line.startswith("Notify") for line in self.services.lines), self.services.lines)

    def finished_report(self, services):
        """Starts the program, downloads report.txt while the window is not active, opens the list."""
        apps = os.path.join(self.program.dir, "data", "applications")
        os.makedirs(apps)
        self.opened = os.path.join(self.program.dir, "opened.txt")
        script = os.path.join(self.program.dir, "opener.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\necho \"$@\" >> '%s'\n" % self.opened)
        os.chmod(script, 0o755)
        with open(os.path.join(apps, "fake-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%u\nMimeType=text/plain;inode/directory;\n"
                    % script)
        os.makedirs(os.path.join(self.program.dir, "config"), exist_ok=True)
        with open(os.path.join(self.program.dir, "config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=fake-opener.desktop\ninode/directory=fake-opener.desktop\n")
        self.server.link = "/report.txt"
        self.start(*services)
        self.click_link()
        wait_until(lambda: "report.txt" in self.files(), what="the download to start: %r %s" % (self.files(), self.program.stderr()))
        # Nothing of the program has the keyboard when the download ends: another program's
        # window has it, and the pointer (without a window manager, the keys can follow it).
        other = subprocess.Popen(["xlogo", "-geometry", "200x200+0+0"], env=self.x.env())
        self.addCleanup(lambda: (other.terminate(), other.wait(10)))
        logo = wait_until(lambda: subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "XLogo"],
                                                 env=self.x.env(), capture_output=True, text=True).stdout.split(),
                          what="another program's window")[0]
        self.program.xdotool("mousemove", "--sync", 100, 100)
        self.program.xdotool("windowfocus", "--sync", logo)
        self.server.release.set()
        wait_until(lambda: self.read(os.path.join(self.folder, "report.txt")) == REPORT, what="the whole file")
        return self.open_list()

    def read(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except OSError:
            return None

    def opens_and_shows_in_its_folder(self, services):
        report = os.path.join(self.folder, "report.txt")
        listed = self.finished_report(services)
        wait_until(lambda: "Notify 下载完成\treport.txt" in self.services.lines,
                   what="the notification: %r %s" % (self.services.lines, self.program.stderr()))
        self.keys(listed, "Return")  # 打开
        wait_until(lambda: self.read(self.opened) in (report.encode() + b"\n", b"file://" + report.encode() + b"\n"),
                   what="the default program to get the file: %r" % self.read(self.opened))
        os.unlink(self.opened)
        self.keys(listed, "Tab", "Return")  # 打开所在文件夹
        if "file-manager" in services:
            wait_until(lambda: "ShowItems file://" + report in self.services.lines,
                       what="the file manager's call: %r" % self.services.lines)
        else:
            wait_until(lambda: self.read(self.opened) in (
                self.folder.encode() + b"\n", b"file://" + self.folder.encode() + b"\n"),
                what="the folder opened: %r" % self.read(self.opened))

    def test_a_finished_download_opens_and_the_file_manager_shows_it(self):
        self.opens_and_shows_in_its_folder(("file-manager", "notifications"))

    def test_without_a_file_manager_its_folder_opens(self):
        self.opens_and_shows_in_its_folder(("notifications",))

    def test_esc_and_the_stop_face_cancel_a_download(self):
        self.start()
        for how in ("Escape", "stop face"):
            with self.subTest(how):
                self.start_big_download()
                if how == "Escape":
                    self.keys(self.window, "Escape")
                else:
                    x, y, _, _ = self.program.window_geometry()
                    self.program.click(x + STOP_FACE[0], y + STOP_FACE[1])
                wait_for(self.files, lambda files: not files, "the files to go")
                self.assertIsNone(self.program.proc.poll())

    def test_the_end_signals_leave_no_file_and_keep_the_cookies(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                if self.program.proc:
                    self.program.log.close()
                self.start(bus=False)
                self.start_big_download()
                os.killpg(self.program.proc.pid, number)  # as a logout ends the session's processes
                self.assertEqual(self.program.proc.wait(30), 0, self.program.stderr())
                self.assertEqual(self.files(), [])
                self.assertFalse(os.path.exists(os.path.join(self.program.dir, "data", "tmall-desktop", "downloads.txt")))
        # The page's cookie went to disk: the starts after the first sent it.
        self.assertEqual(self.server.cookies[1:], ["kept=1"] * (len(self.server.cookies) - 1))
        self.assertGreaterEqual(len(self.server.cookies), 3)

    def test_what_a_killed_copy_left_goes_at_the_next_start_and_nothing_else(self):
        os.makedirs(self.folder)
        unrelated = ["mine.bin.wkdownload", "empty.txt"]
        for name in unrelated:
            open(os.path.join(self.folder, name), "w").close()
        self.start()
        self.start_big_download()
        os.killpg(self.program.proc.pid, signal.SIGKILL)
        self.program.proc.wait(30)
        self.assertEqual(self.files(), sorted(["big.bin", "big.bin.wkdownload"] + unrelated))
        self.program.log.close()
        self.program.start(self.x)
        wait_for(self.files, lambda files: files == sorted(unrelated), "the leftovers to go")
        self.assertIsNone(self.program.proc.poll())


class ListUnderOpenbox(unittest.TestCase):
    def test_the_empty_list_shows_on_the_screen(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                x = Xvfb()
                self.addCleanup(x.stop)
                manager = WindowManager(x, "openbox")
                self.addCleanup(manager.stop)
                server = Recorder()
                self.addCleanup(server.stop)
                program = Program(EXE, {"maker_host": server.host, "search_host": server.host,
                                        "channel_host": server.host})
                program.start(x, {"GDK_SCALE": str(scale)})
                self.addCleanup(program.stop)
                program.window_geometry(40)
                main = program.visible_windows()[0]
                program.xdotool("windowfocus", "--sync", main)
                program.xdotool("key", "--clearmodifiers", "ctrl+shift+y")
                listed = wait_until(lambda: subprocess.run(
                    ["xdotool", "search", "--onlyvisible", "--name", "^下载$"], env=x.env(), capture_output=True,
                    text=True).stdout.split(), what="the downloads list")[0]
                left, top, width, height = x.geometry_of(listed)

                def shown():
                    """The list's white near its top left, and the dark of its "没有下载" in its middle row."""
                    shot = x.root_image()
                    row = [pixel(shot, px, top + height // 2) for px in range(left, left + width)]
                    return (pixel(shot, left + 10 * scale, top + 10 * scale) == (255, 255, 255)
                            and any(max(p) < 128 for p in row))
                wait_until(shown, 30, "the list's white and its text on the screen at scale %d" % scale)


if __name__ == "__main__":
    unittest.main(verbosity=2)
