"""The real program's pop-ups and dialogs under Xvfb: a download question for a 1,000-character
name lies on the screen with its buttons; one click running 300 window.open calls opens one
window; no more than ten pop-ups open at once, each a step down and right of the one before,
all on the screen. Bare and under openbox, at a desktop scale of 1 and of 2; run one class by
naming it: test_popups.py OpenboxScale1. With TM_SCREENSHOTS set to a folder, the screens are
saved there as PNG."""

import os
import subprocess
import unittest
import urllib.parse

from e2e_support import Program, Recorder, WindowManager, Xvfb, came_true_within, pixel, wait_until

EXE = os.environ["TM_EXE"]

TEXT2 = (408, 68)  # the product field, from the window's top left
COMMAND5 = (520, 68)  # its 搜 索
COMMAND7 = (584, 68)  # TOP店铺
HOME_FACE = (16 + 32 * 4 + 16, 48 + 16)
PAGE = (30, -50)  # from the window's bottom left: a point of the page clear of the pop-ups
STEP = 32  # how far each pop-up stands from the one before
NAME = "商品说明书abcde" * 100 + ".txt"  # 1,004 characters
POPUP_PAGE = (0x00, 0xc0, 0x00)  # the pop-ups' page background
STRIP = (0xf2, 0xf2, 0xf2)  # the background of the strip above a pop-up's page


def opener(script):
    """A page that is one button running `script` when clicked."""
    return ("<html><body style='margin:0'><button style='position:fixed;left:0;top:0;width:100%%;height:100%%'"
            " onclick=\"%s\">open</button></body></html>" % script).encode()


class Popups:
    wm = None  # the window manager's kind, None for none
    scale = 1  # GDK_SCALE

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.manager = WindowManager(cls.x, cls.wm) if cls.wm else None
        cls.server = Recorder()
        cls.server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))  # the built-in templates
        # The home page: one click asks for 300 windows; the top shops page: one a click; the search
        # page: a download no click started.
        cls.server.page("/soft/tmall_index.htm",
                        opener("var k=0;for(var i=0;i<300;i++)if(window.open('/many.htm?n='+i,'_blank',"
                               "'width=300,height=200'))k++;fetch('/opened?count='+k)"),
                        ctype="text/html")
        cls.server.page("/topdp.asp", opener("fetch('/opened?count='+(window.open('/many.htm','_blank',"
                                              "'width=300,height=200')?1:0))"), ctype="text/html")
        cls.server.page("/search", ("<html><body><script>location.href='/%s'</script></body></html>"
                                       % urllib.parse.quote(NAME)).encode(), ctype="text/html")
        cls.server.page("/" + NAME, b"data", ctype="application/octet-stream")
        cls.server.page("/many.htm", b"<html><head><title>many</title></head><body style='background:#00c000'>"
                        b"many</body></html>", ctype="text/html")
        host = cls.server.host
        cls.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        cls.program.start(cls.x, {"GDK_SCALE": str(cls.scale)})
        if cls.server.wait_for(lambda r: r[0] == "/soft/tmall_index.htm", 40) is None:
            raise AssertionError("no home page; stderr:\n" + cls.program.stderr())
        cls.geometry = cls.program.window_geometry()
        cls.main = cls.program.visible_windows()

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.server.stop()
        if cls.manager:
            cls.manager.stop()
        cls.x.stop()

    def click(self, point):
        """Clicks `point`, in the window's own pixels from its top left."""
        self.program.click(self.geometry[0] + point[0] * self.scale, self.geometry[1] + point[1] * self.scale)

    def on_screen(self, g):
        x, y, width, height = g
        return x >= 0 and y >= 0 and x + width <= self.x.size[0] and y + height <= self.x.size[1]

    def others(self):
        """The program's visible windows besides the main one, oldest first."""
        return [w for w in self.program.visible_windows() if w not in self.main]

    def popups_asked(self):
        return sum(1 for p in self.server.paths() if p == "/many.htm")

    def mark(self):
        with self.server.lock:
            return len(self.server.requests)

    def request_after(self, mark, path):
        """The first request for `path` after the first `mark` requests, or None."""
        with self.server.lock:
            return next((r for r in self.server.requests[mark:] if r[0] == path), None)

    def click_opens(self):
        """Clicks the page; how many windows its handler got (window.open gives null when refused).
        Each click a pixel off the one before: a move to where the pointer stands waits in vain to
        see it move."""
        mark = self.mark()
        self.shift = 1 - getattr(self, "shift", 0)
        x, y, _, height = self.geometry
        self.program.click(x + PAGE[0] * self.scale + self.shift, y + height + PAGE[1] * self.scale)
        wait_until(lambda: self.request_after(mark, "/opened"), 30, "the click's handler to end")
        return int(self.request_after(mark, "/opened")[1]["count"][0])

    def save_screen(self, name, window=None):
        """Saves the screen, once `window` (if given) shows more than black."""
        folder = os.environ.get("TM_SCREENSHOTS")
        if not folder:
            return
        if window:
            x, y, width, height = self.x.geometry_of(window)
            came_true_within(lambda: pixel(self.x.root_image(), x + width // 2, y + height // 2) != (0, 0, 0), 10)
        self.x.save_png(os.path.join(folder, name + "-" + type(self).__name__ + ".png"))

    def shown_colours(self, window):
        """The colours on the screen of `window`'s strip (near its top left) and of its page (the
        middle)."""
        x, y, width, height = self.x.geometry_of(window)
        shot = self.x.root_image()
        return pixel(shot, x + 2 * self.scale, y + 2 * self.scale), pixel(shot, x + width // 2, y + height // 2)

    def test_1_a_long_download_name_gives_a_question_on_the_screen(self):
        self.click(TEXT2)  # a click empties the field
        self.program.xdotool("type", "--delay", "30", "manual")
        self.click(COMMAND5)
        wait_until(lambda: len(self.others()) == 1, 30, "the download question")
        box = self.others()[0]
        # Its size settles as it maps.
        wait_until(lambda: self.x.geometry_of(box)[2] > 100, 10, "the question laid out")
        g = self.x.geometry_of(box)
        self.save_screen("long-name-question", box)
        self.assertTrue(self.on_screen(g), "the question at %r on a %r screen" % (g, self.x.size))
        self.assertLess(g[2], 600 * self.scale, "shortened, the name does not widen the question")
        self.program.answer_box(box)  # Return: 取消, the default
        downloads = os.path.join(self.program.dir, "Downloads")
        self.assertEqual([n for n in os.listdir(downloads) if n.startswith("商品")] if os.path.isdir(downloads) else [],
                         [], "cancelled, nothing is saved")
        # Back to the home page for the pop-ups.
        mark = self.mark()
        self.click(HOME_FACE)
        wait_until(lambda: self.request_after(mark, "/soft/tmall_index.htm"), 30, "the home page")

    def test_2_one_click_running_300_window_open_calls_opens_one_window(self):
        self.assertEqual(self.click_opens(), 1)
        wait_until(lambda: len(self.others()) == 1, 30, "the pop-up")
        # The window shows before its page is asked for.
        wait_until(lambda: self.popups_asked() >= 1, 30, "the pop-up's page")
        self.assertEqual(self.popups_asked(), 1)
        self.assertEqual(len(self.others()), 1)
        # It shows on the screen, strip and page: under openbox too, over the screen-sized main window.
        popup = self.others()[0]
        wait_until(lambda: self.shown_colours(popup) == (STRIP, POPUP_PAGE), 30,
                   "the pop-up's strip and page on the screen")
        self.save_screen("one-popup", popup)

    def test_3_ten_popups_at_most_cascaded_on_the_screen(self):
        mark = self.mark()
        self.click(COMMAND7)
        wait_until(lambda: self.request_after(mark, "/topdp.asp"), 30, "the page opening one window a click")
        for n in range(len(self.others()) + 1, 11):
            self.assertEqual(self.click_opens(), 1, "pop-up %d" % n)
            wait_until(lambda: len(self.others()) == n, 30, "pop-up %d" % n)
        self.assertEqual(self.click_opens(), 0, "the eleventh is refused")
        wait_until(lambda: self.popups_asked() >= 10, 30, "the pop-ups' pages")
        self.assertEqual(self.popups_asked(), 10)
        windows = self.others()
        self.assertEqual(len(windows), 10)
        # In the order they opened (xdotool lists windows as they were made).
        places = [self.x.geometry_of(w) for w in windows]
        for i, g in enumerate(places):
            self.assertTrue(self.on_screen(g), "pop-up %d at %r" % (i, g))
            if i > 0:
                step = (g[0] - places[i - 1][0], g[1] - places[i - 1][1])
                # A step down and right, or back to the work area's top left when the next step
                # would leave it.
                wrapped = g[0] < places[i - 1][0] and g[1] < places[i - 1][1] and g[0] < 40 * self.scale
                self.assertTrue(step == (STEP * self.scale, STEP * self.scale) or wrapped, places)
        self.save_screen("ten-popups", windows[-1])


class BareScale1(Popups, unittest.TestCase):
    pass


class OpenboxScale1(Popups, unittest.TestCase):
    wm = "openbox"


class BareScale2(Popups, unittest.TestCase):
    scale = 2


class OpenboxScale2(Popups, unittest.TestCase):
    wm = "openbox"
    scale = 2


if __name__ == "__main__":
    unittest.main(verbosity=2)
