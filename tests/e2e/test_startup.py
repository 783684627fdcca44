"""The real program under Xvfb: start-up configuration, the home page and the layout on screen."""

import os
import re
import subprocess
import sys
import threading
import time
import unittest

import test_skin
from e2e_support import MODULE_FOLDER, PROGRAM_MODULES, Program, Recorder, SharedDisplay, SilentServer, closed_port_host, pixel, wait_until

EXE = os.environ["TM_EXE"]
SCREEN = (1280, 800)
PAGE_COLOUR = (0x20, 0x50, 0xA0)
HOME = b"<html><body style='margin:0;background:#2050a0'><p>home</p></body></html>"
FALLBACK_PATH = "/go/chn/tbk_channel/tmall_new.php"
# Relative to the window, from the designed twips at 15 twips per pixel.
TOOLBAR_FRAME = (13, 37)  # Frame1, left of and above everything it holds
TOOLBAR_COLOUR = (255, 224, 192)
COMMAND7 = (584, 68)  # "TOP店铺"
CLOSE = (SCREEN[0] - 15, 15)  # the test skin's close button on the maximised bar


class StartUp(SharedDisplay):
    def setUp(self):
        self.server = Recorder()
        self.cleanup = [self.server.stop]

    def tearDown(self):
        for c in reversed(self.cleanup):
            c()

    def run_program(self, test_skin_colours=False, **settings):
        """The program with every host of the shopping service on `self.server`; with
        `test_skin_colours`, a skin whose pieces are solid colours of their own."""
        settings.setdefault("search_host", self.server.host)
        settings.setdefault("channel_host", self.server.host)
        settings.setdefault("channel_pid", "mm_e2e")
        p = Program(EXE, settings)
        self.cleanup.append(p.stop)
        if test_skin_colours:
            test_skin.write_skin(os.path.join(p.dir, "skin-src"), os.path.join(p.dir, "skin.jss"))
        p.start(self.x)
        return p

    def held_maker(self):
        """The maker's server, holding the configuration page until the returned event is set.
        The page puts slot 0 at /home.htm and slot 1 at /top.htm, both on that server."""
        maker = Recorder()
        held = threading.Event()
        self.cleanup += [maker.stop, held.set]  # the answer goes before the server
        configuration = "http://%s/home.htm#0#http://%s/top.htm#1#淘宝商城" % (maker.host, maker.host)
        maker.page("/soft/tmall.htm", configuration.encode("gbk"), hold=held)
        maker.page("/home.htm", HOME)
        return maker, held

    def wait_drawn_as_it_stays(self, p):
        """Waits until the window fills the screen with the caption bar and the toolbar drawn."""
        wait_until(lambda: p.window_geometry() == (0, 0) + SCREEN, what="the maximised window")
        wait_until(lambda: (lambda shot: pixel(shot, 1, 1) == test_skin.colour("TOPLEFT") and
                            pixel(shot, *TOOLBAR_FRAME) == TOOLBAR_COLOUR)(self.x.screenshot()),
                   what="the caption bar and the toolbar on screen")

    def test_configured_home_page_fills_the_layout(self):
        self.server.page("/soft/tmall.htm",
                         ("http://%s/home.htm#0#淘宝商城" % self.server.host).encode("gbk"))
        self.server.page("/home.htm", HOME)
        p = self.run_program(maker_host=self.server.host)
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 40), p.stderr())
        self.assertEqual(self.server.paths()[0], "/soft/tmall.htm")
        wx, wy, ww, wh = p.window_geometry()
        # The browser stands at 120, 1440 twips; its size is the window's less 210 x 1800 twips.
        bx, by = wx + 8, wy + 96
        bw, bh = ww - 14, wh - 120
        shot = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            shot = self.x.screenshot()
            if pixel(shot, bx + bw // 2, by + bh // 2) == PAGE_COLOUR:
                break
            time.sleep(0.5)
        for x, y in [(bx + 1, by + 1), (bx + bw - 2, by + 1), (bx + 1, by + bh - 2), (bx + bw - 2, by + bh - 2)]:
            self.assertEqual(pixel(shot, x, y), PAGE_COLOUR, "inside the browser at %d,%d" % (x, y))
        for x, y in [(bx - 2, by + 10), (bx + bw + 1, by + 10), (bx + 10, by + bh + 1), (bx + 10, by - 2)]:
            self.assertNotEqual(pixel(shot, x, y), PAGE_COLOUR, "outside the browser at %d,%d" % (x, y))

    def test_while_the_configuration_is_slow_the_window_shows_and_the_home_page_waits(self):
        maker, held = self.held_maker()
        p = self.run_program(test_skin_colours=True, maker_host=maker.host)
        self.assertIsNotNone(maker.wait_for(lambda r: r[0] == "/soft/tmall.htm", 30), p.stderr())
        self.wait_drawn_as_it_stays(p)
        self.assertEqual(maker.paths(), ["/soft/tmall.htm"])
        held.set()
        self.assertIsNotNone(maker.wait_for(lambda r: r[0] == "/home.htm", 30), p.stderr())
        # The configured home page is the first page, asked for after the answer.
        self.assertEqual(maker.paths(), ["/soft/tmall.htm", "/home.htm"])
        self.assertGreaterEqual(maker.arrived[1], maker.answered["/soft/tmall.htm"])
        self.assertEqual(self.server.paths(), [], "nothing for the shopping service's hosts")
        wait_until(lambda: pixel(self.x.screenshot(), SCREEN[0] // 2, SCREEN[1] // 2) == PAGE_COLOUR,
                   what="the home page on screen")

    def test_a_command_given_while_the_configuration_is_slow_waits_for_it(self):
        maker, held = self.held_maker()
        p = self.run_program(test_skin_colours=True, maker_host=maker.host)
        self.assertIsNotNone(maker.wait_for(lambda r: r[0] == "/soft/tmall.htm", 30), p.stderr())
        self.wait_drawn_as_it_stays(p)
        # The click, then a hover whose image shows once the window has had both.
        p.click(*COMMAND7)
        p.xdotool("mousemove", "--sync", *CLOSE)
        wait_until(lambda: pixel(self.x.screenshot(), CLOSE[0] - 8, 8) == test_skin.colour("CLOSE3"),
                   what="the close button's hover image")
        self.assertEqual(maker.paths(), ["/soft/tmall.htm"])
        held.set()
        self.assertIsNotNone(maker.wait_for(lambda r: r[0] == "/top.htm", 30), (maker.paths(), p.stderr()))
        # After the answer, from the configured templates; the home page it follows may not have
        # gone out before the command's page took its place.
        paths = maker.paths()
        self.assertEqual(paths[-1], "/top.htm")
        self.assertLessEqual(set(paths[1:-1]), {"/home.htm"})
        self.assertGreaterEqual(maker.arrived[1], maker.answered["/soft/tmall.htm"])
        self.assertEqual(self.server.paths(), [], "nothing for the shopping service's hosts")

    def test_closing_while_the_configuration_waits_ends_at_once_and_opens_nothing(self):
        silent = SilentServer()
        self.cleanup.append(silent.stop)
        started = time.monotonic()
        p = self.run_program(test_skin_colours=True, maker_host=silent.host)
        self.wait_drawn_as_it_stays(p)
        p.click(*CLOSE)
        self.assertEqual(p.proc.wait(30), 0)
        self.assertLess(time.monotonic() - started, 9, "not after the two waits of 5 s")
        self.assertEqual(len(silent.connections), 1, "no retry")
        self.assertEqual(self.server.paths(), [])

    def test_silent_configuration_server_gives_the_fallback_after_two_waits(self):
        silent = SilentServer()
        self.cleanup.append(silent.stop)
        started = time.monotonic()
        p = self.run_program(maker_host=silent.host)
        hit = self.server.wait_for(lambda r: r[0] == FALLBACK_PATH, 60)
        self.assertIsNotNone(hit, p.stderr())
        self.assertEqual(hit[1], {"pid": ["mm_e2e"], "eventid": ["101334"]})
        self.assertEqual(len(silent.connections), 2, "one attempt and one retry")
        self.assertEqual(self.server.paths()[0], FALLBACK_PATH, "the first page of the shopping service")
        self.assertGreaterEqual(self.server.arrived[0] - started, 9.5, "two waits of 5 s each")

    def test_nothing_listening_gives_the_fallback_without_waiting(self):
        started = time.monotonic()
        p = self.run_program(maker_host=closed_port_host())
        hit = self.server.wait_for(lambda r: r[0] == FALLBACK_PATH, 30)
        self.assertIsNotNone(hit, p.stderr())
        # A refused connection completes the request at once: no 5 s wait before the fallback.
        self.assertLess(time.monotonic() - started, 5)

    def test_the_web_cache_goes_to_the_cache_folder_and_the_old_one_is_removed(self):
        self.server.page("/soft/tmall.htm",
                         ("http://%s/home.htm#0#淘宝商城" % self.server.host).encode("gbk"))
        self.server.page("/home.htm", HOME)
        p = Program(EXE, {"maker_host": self.server.host, "search_host": self.server.host,
                          "channel_host": self.server.host})
        self.cleanup.append(p.stop)
        # A cache an earlier version left in the data folder.
        old = os.path.join(p.dir, "data", "tmall-desktop", "cache")
        os.makedirs(os.path.join(old, "WebKitCache"))
        with open(os.path.join(old, "WebKitCache", "entry"), "wb") as f:
            f.write(b"old")
        p.start(self.x)
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 40), p.stderr())
        cache = os.path.join(p.dir, "cache", "tmall-desktop")
        written = wait_until(lambda: [os.path.join(d, n) for d, _, names in os.walk(cache) for n in names],
                             what="files in " + cache)
        self.assertTrue(written)
        self.assertFalse(os.path.exists(old), p.stderr())
        # Cookies and site data stay in the data folder.
        data = os.path.join(p.dir, "data", "tmall-desktop")
        wait_until(lambda: os.path.exists(os.path.join(data, "cookies.sqlite")), what="the cookie store")
        self.assertFalse(os.path.exists(os.path.join(p.dir, "cache", "tmall-desktop", "cookies.sqlite")))

    def test_a_missing_module_is_named_and_nothing_is_opened(self):
        for module in PROGRAM_MODULES:
            with self.subTest(module=module):
                maker = Recorder()
                self.cleanup.append(maker.stop)
                p = Program(EXE, {"maker_host": maker.host, "channel_host": self.server.host})
                self.cleanup.append(p.stop)
                os.remove(os.path.join(p.dir, MODULE_FOLDER, module))
                p.start(self.x)
                self.assertEqual(p.proc.wait(30), 1)
                self.assertIn("无法载入 " + os.path.join(p.dir, MODULE_FOLDER, module), p.stderr())
                self.assertEqual(self.server.paths(), [])


    def test_a_wayland_backend_and_relative_xdg_folders_still_give_the_window_on_x11(self):
        """GDK_BACKEND=wayland (as some Wayland sessions set it) still gives a window on the
        reachable X display; relative XDG folders are ignored, so nothing lands in the current
        folder and the data goes to $HOME/.local/share."""
        self.server.page("/soft/tmall.htm", ("http://%s/home.htm#0#淘宝商城" % self.server.host).encode("gbk"))
        self.server.page("/home.htm", HOME)
        p = Program(EXE, {"maker_host": self.server.host, "search_host": self.server.host,
                          "channel_host": self.server.host})
        self.cleanup.append(p.stop)
        env = p.env(self.x)
        env.update({"GDK_BACKEND": "wayland", "XDG_DATA_HOME": "reldata", "XDG_CONFIG_HOME": "relconfig",
                    "XDG_CACHE_HOME": "relcache"})
        cwd = os.path.join(p.dir, "cwd")
        os.mkdir(cwd)
        p.start(self.x, env=env, cwd=cwd)
        p.window_geometry()
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 30), p.stderr())
        lock = os.path.join(p.dir, ".local", "share", "tmall-desktop", "instance.lock")
        wait_until(lambda: os.path.exists(lock), what="the lock in $HOME/.local/share")
        self.assertEqual(os.listdir(cwd), [])


class Libraries(unittest.TestCase):
    """Each piece of the program needs only its own libraries: every library the launcher links
    is searched first in each lookup the window module's libraries make, so neither it nor the
    window module may link libcurl, nor the launcher GTK."""

    def needed(self, name):
        folder = os.path.dirname(EXE) if name == os.path.basename(EXE) else os.path.join(os.path.dirname(EXE), MODULE_FOLDER)
        out = subprocess.run(["readelf", "-d", os.path.join(folder, name)],
                             capture_output=True, text=True, check=True).stdout
        return {n.split(".so")[0] for n in re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", out)}

    def test_each_piece_links_only_what_it_uses(self):
        runtimes = {"libstdc++", "libm", "libgcc_s", "libc"}
        self.assertEqual(self.needed("tmall-desktop") - runtimes, set())
        self.assertEqual(self.needed("tmall-desktop-http.so") - runtimes, {"libcurl"})
        window = self.needed("tmall-desktop-window.so")
        self.assertIn("libwebkit2gtk-4.1", window)
        self.assertNotIn("libcurl", window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
