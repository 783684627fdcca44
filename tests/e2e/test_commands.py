"""The real window under Xvfb: typing into the search bars, picking from the combo boxes and clicking
every button and toolbar face reaches the loopback server with the right URL."""

import os
import time
import unittest

from e2e_support import Program, Recorder, Xvfb, pixel, wait_until

EXE = os.environ["TM_EXE"]
CAT_TXT = os.environ["TM_CAT_TXT"]

# Pixel centres relative to the window, from the designed twips at 15 twips per pixel.
TOOLBAR = {name: (16 + 32 * i + 16, 48 + 16) for i, name in enumerate(["back", "forward", "stop", "refresh", "home"])}
COMBO1_ARROW = (313, 66)
TEXT2 = (408, 68)
COMMAND5 = (520, 68)
COMMAND7 = (584, 68)
COMBO4_ARROW = (689, 66)
TEXT1 = (776, 69)
COMMAND2 = (876, 68)
COMMAND6 = (948, 68)


def coloured(colour):
    return ("<html><head><meta http-equiv='Cache-Control' content='no-store'></head>"
            "<body style='margin:0;background:%s'>page</body></html>" % colour).encode()


class WindowTest(unittest.TestCase):
    """The program on its own display and loopback server, which serves `configuration(host)` as
    the configuration page and `pages` (path -> background colour), the first the home page."""

    pages = {}

    @classmethod
    def configuration(cls, host):
        return "淘宝商城"

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.server = Recorder()
        host = cls.server.host
        cls.server.page("/soft/tmall.htm", cls.configuration(host).encode("gbk"))
        for path, colour in cls.pages.items():
            cls.server.page(path, coloured(colour))
        cls.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host,
                                    "search_pid": "mm_9"})
        cls.program.start(cls.x)
        home = next(iter(cls.pages))
        if cls.server.wait_for(lambda r: r[0] == home, 40) is None:
            raise AssertionError("no home page; stderr:\n" + cls.program.stderr())
        cls.origin = cls.program.window_geometry()[:2]

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.server.stop()
        cls.x.stop()

    def at(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def click(self, point):
        self.program.click(*self.at(point))

    def expect(self, path, **query):
        """Waits for the next request after the mark; checks its path and decoded query."""
        def match(r):
            return r[0] == path and all(r[1].get(k) == [v] for k, v in query.items())
        start = self.mark
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with self.server.lock:
                fresh = self.server.requests[start:]
            for r in fresh:
                if match(r):
                    self.mark = self.server.requests.index(r) + 1
                    return r
            time.sleep(0.1)
        self.fail("no request for %s %r; saw %r" % (path, query, fresh))

    def setUp(self):
        self.mark = len(self.server.requests)

    def type_into(self, field, text):
        self.click(field)  # a click empties the field
        self.program.xdotool("type", "--delay", "20", text)

    def pick(self, arrow, index):
        before = self.program.visible_windows()
        self.click(arrow)
        [popup] = wait_until(lambda: [w for w in self.program.visible_windows() if w not in before], 30,
                             "the list to open")
        self.program.xdotool("key", "Home", *(["Down"] * index), "Return")
        wait_until(lambda: popup not in self.program.visible_windows(), 30, "the list to close")

    def browser_colour(self):
        return pixel(self.x.screenshot(), self.origin[0] + 300, self.origin[1] + 300)

    def opens(self, button, path, colour):
        """A click on `button` asks the server for `path` and the browser shows its colour."""
        self.click(button)
        self.expect(path)
        self.wait_colour(colour)

    def wait_colour(self, colour):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.browser_colour() == colour:
                return
            time.sleep(0.3)
        self.fail("the browser does not show %r but %r" % (colour, self.browser_colour()))



class Commands(WindowTest):
    # A valid page with no pairs: the built-in templates.
    pages = {"/soft/tmall_index.htm": "#102030", "/topdp.asp": "#a03020", "/pinpai.asp": "#20a030"}

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(CAT_TXT, "rb") as f:
            cls.codes = [line.split("#", 1)[1] for line in f.read().decode("gbk").split("\r\n") if "#" in line]

    def test_1_fixed_pages_and_toolbar(self):
        self.opens(COMMAND7, "/topdp.asp", (0xA0, 0x30, 0x20))
        self.opens(COMMAND6, "/pinpai.asp", (0x20, 0xA0, 0x30))
        self.click(TOOLBAR["back"])
        self.wait_colour((0xA0, 0x30, 0x20))
        self.click(TOOLBAR["forward"])
        self.wait_colour((0x20, 0xA0, 0x30))
        self.click(TOOLBAR["refresh"])
        self.expect("/pinpai.asp")
        self.click(TOOLBAR["home"])
        self.expect("/soft/tmall_index.htm")
        self.wait_colour((0x10, 0x20, 0x30))
        self.click(TOOLBAR["stop"])  # nothing loading: the window stays as it is
        self.click(COMMAND7)
        self.expect("/topdp.asp")

    def test_2_product_search(self):
        self.type_into(TEXT2, "  M&M bar ")
        self.click(COMMAND5)
        r = self.expect("/search", q="M&M bar", cat="", pid="mm_9", tab="mall", **{"from": "compass"})
        self.assertEqual(r[1]["user_type"], ["1"])
        self.pick(COMBO1_ARROW, 3)
        self.click(COMMAND5)
        self.expect("/search", q="M&M bar", cat=self.codes[3])
        self.type_into(TEXT2, "C#+50%")
        self.click(COMMAND5)
        self.expect("/search", q="C#+50%", cat=self.codes[3])

    def test_3_brand_and_shop_search(self):
        self.type_into(TEXT1, " Nike  ")
        self.click(COMMAND2)
        self.expect("/f_pp.asp", zg="Nike")
        self.pick(COMBO4_ARROW, 1)
        self.click(COMMAND2)
        self.expect("/enterwd.asp", zg="Nike")

    def test_4_enter_runs_the_fields_search(self):
        for field, text, path, query in [(TEXT2, "Enter key", "/search", {"q": "Enter key"}),
                                          (TEXT1, "Adidas", "/enterwd.asp", {"zg": "Adidas"})]:
            with self.subTest(path=path):
                self.type_into(field, text)
                self.program.xdotool("key", "Return")
                self.expect(path, **query)
        self.pick(COMBO4_ARROW, 0)
        self.type_into(TEXT1, "Puma")
        self.program.xdotool("key", "KP_Enter")
        self.expect("/f_pp.asp", zg="Puma")

    def test_5_the_status_line_refuses_the_focus_and_typing(self):
        """Typed after a click on the status line, the text and Enter still reach the product field."""
        height = self.program.window_geometry()[3]
        status = (200, height - 22 + 9)  # the status line stands 330 twips above the bottom edge
        self.type_into(TEXT2, "ab")
        self.click(status)
        self.program.xdotool("type", "--delay", "20", "cd")
        self.program.xdotool("key", "Return")
        self.expect("/search", q="abcd")


class LineWiseConfiguration(WindowTest):
    """A configuration page written a pair to a line with CR LF: every value after the first comes
    after a line break (one after a tab too), and the pages it names open all the same."""

    pages = {"/cfg/home.htm": "#304050", "/cfg/top.asp": "#a05010", "/cfg/brand.asp": "#1050a0"}

    @classmethod
    def configuration(cls, host):
        return ("http://%(h)s/cfg/home.htm#0#\r\n"
                "http://%(h)s/cfg/top.asp#1#\r\n"
                "\thttp://%(h)s/cfg/brand.asp#2#\r\n"
                "http://%(h)s/cfg/search?q={q}&cat={cat}#3#\r\n"
                "http://%(h)s/cfg/f_pp.asp?zg={zg}#4#\r\n"
                "淘宝商城\r\n") % {"h": host}

    def test_configured_pages_open(self):
        self.wait_colour((0x30, 0x40, 0x50))
        self.opens(COMMAND7, "/cfg/top.asp", (0xA0, 0x50, 0x10))
        self.opens(COMMAND6, "/cfg/brand.asp", (0x10, 0x50, 0xA0))
        self.type_into(TEXT2, "tea")
        self.click(COMMAND5)
        self.expect("/cfg/search", q="tea", cat="")
        self.type_into(TEXT1, "Nike")
        self.click(COMMAND2)
        self.expect("/cfg/f_pp.asp", zg="Nike")


if __name__ == "__main__":
    unittest.main(verbosity=2)
