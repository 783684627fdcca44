"""The real program's browser under Xvfb: the window shortcuts reach the server wherever the focus
is (editing keys stay with the search field), the print dialog opens in Chinese, and a page running
an endless script does not keep the home face from opening the home page."""

import os
import subprocess
import time
import unittest

from e2e_support import Program, Recorder, Xvfb

EXE = os.environ["TM_EXE"]

# Pixel centres relative to the window, from the designed twips at 15 twips per pixel.
HOME_FACE = (16 + 32 * 4 + 16, 48 + 16)
TEXT2 = (408, 68)
COMMAND5 = (520, 68)
COMMAND7 = (584, 68)
COMMAND6 = (948, 68)
STATUS = (300, -10)  # from the window's bottom left: the status line


def shown(name):
    """A page that reports each showing of it (also from the back-forward cache)."""
    return ("<html><head><script>addEventListener('pageshow',function(){fetch('/shown?%s')})</script>"
            "</head><body>%s</body></html>" % (name, name)).encode()


class Browser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.server = Recorder()
        cls.server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))  # valid, no pairs: the built-in templates
        cls.server.page("/soft/tmall_index.htm", shown("home"), ctype="text/html")
        cls.server.page("/topdp.asp", shown("top"), ctype="text/html")
        cls.server.page("/pinpai.asp", b"<html><body>busy<script>fetch('/spinning').then(function(){for(;;){}})"
                                       b"</script></body></html>", ctype="text/html")
        host = cls.server.host
        cls.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        cls.program.start(cls.x)
        if cls.server.wait_for(lambda r: r[0] == "/shown" and "home" in r[1], 40) is None:
            raise AssertionError("no home page; stderr:\n" + cls.program.stderr())
        x, y, width, height = cls.program.window_geometry()
        cls.origin = (x, y)
        cls.status = (x + STATUS[0], y + height + STATUS[1])

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.server.stop()
        cls.x.stop()

    def setUp(self):
        self.mark = len(self.server.requests)

    def click(self, point):
        self.program.click(self.origin[0] + point[0], self.origin[1] + point[1])

    def keys(self, *keys):
        """Keys to the window, the pointer over its status line (keys go where the pointer is)."""
        self.program.xdotool("mousemove", *self.status)
        self.program.xdotool("key", "--clearmodifiers", *keys)

    def expect(self, path, key=None, timeout=20):
        """Waits for a request for `path` (with `key` in its query) after the mark; moves the mark past it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.server.lock:
                fresh = self.server.requests[self.mark:]
            for i, r in enumerate(fresh):
                if r[0] == path and (key is None or key in r[1]):
                    self.mark += i + 1
                    return r
            time.sleep(0.1)
        self.fail("no request for %s %s; saw %r" % (path, key or "", fresh))

    def window_named(self, name):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name], env=self.x.env(),
                              capture_output=True, text=True).stdout.split()

    def test_1_shortcuts_wherever_the_focus_is(self):
        self.click(COMMAND7)
        self.expect("/shown", "top")
        self.keys("alt+Left")
        self.expect("/shown", "home")
        self.keys("F5")
        self.expect("/soft/tmall_index.htm")
        self.expect("/shown", "home")
        self.keys("alt+Right")
        self.expect("/shown", "top")
        self.keys("alt+Home")
        self.expect("/soft/tmall_index.htm")
        # In the search field: letters, Home and BackSpace edit the field, F5 still reloads.
        self.click(TEXT2)  # a click empties the field
        self.program.xdotool("type", "--delay", "30", "abc")
        self.program.xdotool("key", "Home", "x", "End", "BackSpace")
        self.program.xdotool("key", "F5")
        self.expect("/soft/tmall_index.htm")
        self.click(COMMAND5)
        r = self.expect("/search")
        self.assertEqual(r[1]["q"], ["xab"])

    def test_2_print_dialog_in_chinese(self):
        self.keys("ctrl+p")
        deadline = time.monotonic() + 20
        while not self.window_named("打印") and time.monotonic() < deadline:
            time.sleep(0.2)
        dialogs = self.window_named("打印")
        self.assertTrue(dialogs, "no print dialog titled 打印")
        self.program.xdotool("windowfocus", "--sync", dialogs[0])
        self.program.xdotool("key", "Escape")
        deadline = time.monotonic() + 20
        while self.window_named("打印") and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertFalse(self.window_named("打印"), "the print dialog stayed")

    def test_3_home_face_after_an_endless_script(self):
        self.click(COMMAND6)
        self.expect("/spinning")
        self.click(HOME_FACE)
        self.expect("/soft/tmall_index.htm", timeout=10)
        self.expect("/shown", "home", timeout=10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
