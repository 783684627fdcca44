"""The real program under Xvfb: start-up configuration, the home page and the layout on screen."""

import os
import sys
import time
import unittest

from e2e_support import Program, Recorder, SilentServer, Xvfb, closed_port_host, pixel

EXE = os.environ["TM_EXE"]
PAGE_COLOUR = (0x20, 0x50, 0xA0)
HOME = b"<html><body style='margin:0;background:#2050a0'><p>home</p></body></html>"
FALLBACK_PATH = "/go/chn/tbk_channel/tmall_new.php"


class StartUp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        self.server = Recorder()
        self.cleanup = [self.server.stop]

    def tearDown(self):
        for c in reversed(self.cleanup):
            c()

    def run_program(self, **settings):
        settings.setdefault("search_host", self.server.host)
        settings.setdefault("channel_host", self.server.host)
        settings.setdefault("channel_pid", "mm_e2e")
        p = Program(EXE, settings)
        self.cleanup.append(p.stop)
        p.start(self.x)
        return p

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

    def test_silent_configuration_server_gives_the_fallback_after_two_waits(self):
        silent = SilentServer()
        self.cleanup.append(silent.stop)
        started = time.monotonic()
        p = self.run_program(maker_host=silent.host)
        hit = self.server.wait_for(lambda r: r[0] == FALLBACK_PATH, 60)
        self.assertIsNotNone(hit, p.stderr())
        self.assertEqual(hit[1], {"pid": ["mm_e2e"], "eventid": ["101334"]})
        self.assertEqual(len(silent.connections), 2, "one attempt and one retry")
        self.assertGreaterEqual(time.monotonic() - started, 9.5, "two waits of 5 s each")

    def test_nothing_listening_gives_the_fallback_without_waiting(self):
        started = time.monotonic()
        p = self.run_program(maker_host=closed_port_host())
        hit = self.server.wait_for(lambda r: r[0] == FALLBACK_PATH, 30)
        self.assertIsNotNone(hit, p.stderr())
        # A refused connection completes the request at once: no 5 s wait before the fallback.
        self.assertLess(time.monotonic() - started, 5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
