"""The real program under Xvfb with long category lists: the product category list of 100,000 and of
1,500 entries opens by a click on its arrow and from the keyboard, lies within the work area, End
goes to its last entry and Enter picks it, and the pick reaches the product search; bare and under
openbox. Bad settings lines holding terminal escape sequences are reported with them shown as \\x1b."""

import os
import sys
import unittest

from e2e_support import Program, Recorder, WindowManager, Xvfb, root_cardinals, wait_until

EXE = os.environ["TM_EXE"]

# Pixel places relative to the window, from the designed twips at 15 twips per pixel.
COMBO1_FIELD = (250, 66)
COMBO1_ARROW = (313, 66)
COMMAND5 = (520, 68)


def write_categories(folder, count):
    """cat.txt of `count` entries in GBK: 栏目N#cN."""
    with open(os.path.join(folder, "cat.txt"), "wb") as f:
        f.write(b"".join(("栏目%d#c%d\r\n" % (i, i)).encode("gbk") for i in range(count)))


class LongList(unittest.TestCase):
    entries = 100000
    window_manager = False

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.wm = WindowManager(cls.x) if cls.window_manager else None
        cls.server = Recorder()
        cls.server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))  # no pairs: the built-in templates
        host = cls.server.host
        cls.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        write_categories(cls.program.dir, cls.entries)
        cls.program.start(cls.x)
        if cls.server.wait_for(lambda r: r[0] == "/soft/tmall_index.htm", 60) is None:
            raise AssertionError("no home page; stderr:\n" + cls.program.stderr())
        cls.origin = cls.program.window_geometry()[:2]
        cls.window = cls.program.visible_windows()

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.server.stop()
        if cls.wm:
            cls.wm.stop()
        cls.x.stop()

    def at(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def work_area(self):
        area = root_cardinals(self.x, "_NET_WORKAREA")[:4]
        return area if area else [0, 0, self.x.size[0], self.x.size[1]]

    def open_list(self):
        """The pop-up's (x, y, width, height) once it shows."""
        def shown():
            fresh = [w for w in self.program.visible_windows() if w not in self.window]
            return fresh[0] if fresh else None
        popup = wait_until(shown, 30, "the category list to open")
        geo = dict(line.split("=", 1) for line in self.program.xdotool("getwindowgeometry", "--shell", popup).split())
        return popup, (int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"]))

    def closed(self, popup):
        wait_until(lambda: popup not in self.program.visible_windows(), 30, "the category list to close")

    def searched_for(self, code):
        mark = len(self.server.requests)
        self.program.click(*self.at(COMMAND5))
        r = self.server.wait_for(lambda r: r[0] == "/search" and self.server.requests.index(r) >= mark, 30)
        self.assertIsNotNone(r, "no search after the pick")
        self.assertEqual(r[1].get("cat"), [code])

    def test_the_list_opens_scrolls_to_its_end_and_picks(self):
        self.program.click(*self.at(COMBO1_ARROW))
        popup, (x, y, width, height) = self.open_list()
        ax, ay, aw, ah = self.work_area()
        self.assertTrue(ax <= x and ay <= y and x + width <= ax + aw and y + height <= ay + ah,
                        "list at %r, work area %r" % ((x, y, width, height), (ax, ay, aw, ah)))
        self.assertGreater(height, 200, "a long list takes the room below the field")
        self.program.xdotool("key", "--delay", "50", "End", "Return")
        self.closed(popup)
        self.searched_for("c%d" % (self.entries - 1))
        # From the keyboard: Alt+Down in the field, then End, one up, Enter.
        self.program.click(*self.at(COMBO1_FIELD))
        self.program.xdotool("key", "alt+Down")
        popup, _ = self.open_list()
        self.program.xdotool("key", "--delay", "50", "End", "Up", "Return")
        self.closed(popup)
        self.searched_for("c%d" % (self.entries - 2))
        self.assertIsNone(self.program.proc.poll(), "the program ended")


class ListOf1500(LongList):
    entries = 1500


class ListOf1500UnderOpenbox(LongList):
    entries = 1500
    window_manager = True


class LongListUnderOpenbox(LongList):
    window_manager = True


class EscapesInSettings(unittest.TestCase):
    def test_escape_sequences_are_shown_not_sent(self):
        x = Xvfb()
        server = Recorder()
        server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))
        host = server.host
        program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        try:
            with open(os.path.join(program.dir, "settings.ini"), "ab") as f:
                f.write(b"\x1b]0;owned\x07 = 1\n\x1b[2J = 2\nsearch_pid = \x1b[31m\n")
            program.start(x)
            program.window_geometry()
            with open(os.path.join(program.dir, "stderr.txt"), "rb") as f:
                out = f.read()
            for shown in (b"unknown key '\\x1b]0;owned\\x07'", b"unknown key '\\x1b[2J'", b"got '\\x1b[31m'"):
                self.assertIn(shown, out)
            for raw in (b"\x1b", b"\x07", b"\x00"):
                self.assertNotIn(raw, out)
        finally:
            program.stop()
            server.stop()
            x.stop()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[1:])
