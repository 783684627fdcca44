"""The real program remembers each site's zoom across a restart: a level set on 127.0.0.1 comes
back at the next start, and a page on another host (localhost, the same server) keeps 100 %."""

import os
import signal
import time
import unittest

from e2e_support import Program, Recorder, Xvfb

EXE = os.environ["TM_EXE"]

COMMAND7 = (584, 68)  # TOP店铺
STATUS = (300, -10)  # from the window's bottom left: the status line


def reporting(name):
    """A page that tells the server its width in CSS pixels at each load and resize."""
    return ("<html><head><script>function r(){fetch('/width?%s='+innerWidth)}onload=r;onresize=r</script>"
            "</head><body>%s</body></html>" % (name, name)).encode()


class SiteZoom(unittest.TestCase):
    def setUp(self):
        self.x = Xvfb()
        self.server = Recorder()
        port = self.server.server_address[1]
        # The home page on 127.0.0.1, the top shops page on localhost.
        self.server.page("/soft/tmall.htm", ("http://localhost:%d/top.htm#1#淘宝商城" % port).encode("gbk"))
        self.server.page("/soft/tmall_index.htm", reporting("home"), ctype="text/html")
        self.server.page("/top.htm", reporting("top"), ctype="text/html")
        self.program = Program(EXE, {"maker_host": self.server.host, "search_host": self.server.host,
                                     "channel_host": self.server.host})

    def tearDown(self):
        self.program.stop()
        self.server.stop()
        self.x.stop()

    def width(self, name, after, predicate=lambda w: True, timeout=30):
        """The first width `name` reported after request number `after` that satisfies `predicate`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.server.lock:
                fresh = self.server.requests[after:]
            for r in fresh:
                if r[0] == "/width" and name in r[1] and predicate(int(r[1][name][0])):
                    return int(r[1][name][0])
            time.sleep(0.1)
        self.fail("no width of %s; saw %r; stderr:\n%s" % (name, fresh, self.program.stderr()))

    def status_point(self):
        x, y, _, height = self.program.window_geometry()
        return x + STATUS[0], y + height + STATUS[1]

    def test_a_sites_zoom_comes_back_after_a_restart_and_only_there(self):
        self.program.start(self.x)
        full = self.width("home", 0)
        self.program.xdotool("mousemove", *self.status_point())
        self.program.xdotool("key", "--clearmodifiers", "ctrl+equal", "ctrl+equal")  # 110 %, then 125 %
        zoomed = self.width("home", 0, lambda w: abs(w - full * 100 / 125) <= 1)
        # Ended as the session would end it; the level was kept when it was set.
        os.killpg(self.program.proc.pid, signal.SIGTERM)
        self.program.proc.wait(10)

        mark = len(self.server.requests)
        again = self.program.start_again()
        self.assertEqual(self.width("home", mark), zoomed, self.program.stderr_of(again))
        x, y, _, _ = self.program.window_geometry(proc=again)
        mark = len(self.server.requests)
        self.program.xdotool("mousemove", x + COMMAND7[0], y + COMMAND7[1], "click", "1")
        self.assertEqual(self.width("top", mark), full, "another host keeps 100 %")
        self.assertNotIn("损坏", self.program.stderr_of(again))


if __name__ == "__main__":
    unittest.main()
