"""A page's print() under Xvfb with the real program: it returns at once, and the user is asked in a
question that leaves the window usable. A page asking every 300 ms or 1,000 times in a loop keeps
neither the home face nor the caption's close from working, and "阻止此网页再打印" silences it."""

import os
import subprocess
import unittest

from e2e_support import Program, Recorder, Xvfb, came_true_within, pixel, wait_until
import test_browser

EXE = os.environ["TM_EXE"]

HOME_FACE = (16 + 32 * 4 + 16, 48 + 16)
COMMAND7 = (584, 68)  # TOP店铺
COMMAND6 = (948, 68)  # 商城品牌大全

# print() every 300 ms, each call reported once it has returned.
EVERY_300_MS = (b"<html><body>every 300 ms<script>var n=0;setInterval(function(){print();n++;"
                b"fetch('/returned?n='+n)},300)</script></body></html>")
# print() 1,000 times in one go, then every 300 ms as above.
THOUSAND = (b"<html><body>a thousand<script>for(var i=0;i<1000;i++)print();fetch('/returned?n=1000');"
            b"var n=1000;setInterval(function(){print();n++;fetch('/returned?n='+n)},300)</script></body></html>")
HOME = b"<html><head><script>addEventListener('pageshow',function(){fetch('/shown?home')})</script></head><body>home</body></html>"


class PrintRequests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()
        cls.addClassCleanup(cls.x.stop)
        cls.server = Recorder()
        cls.addClassCleanup(cls.server.stop)
        cls.server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))  # valid, no pairs: the built-in templates
        cls.server.page("/soft/tmall_index.htm", HOME, ctype="text/html")
        cls.server.page("/topdp.asp", EVERY_300_MS, ctype="text/html")
        cls.server.page("/pinpai.asp", THOUSAND, ctype="text/html")

    def setUp(self):
        host = self.server.host
        self.p = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        self.p.start(self.x)
        self.addCleanup(self.p.stop)
        self.first = self.mark = len(self.server.requests)
        self.expect("/shown", timeout=40)
        x, y, _, _ = self.p.window_geometry()
        self.origin = (x, y)
        self.main = self.p.visible_windows()[0]

    expect = test_browser.Browser.expect

    def calls_returned(self):
        """The highest print() call the page reported returned."""
        with self.server.lock:
            return max([int(q["n"][0]) for p, q in self.server.requests[self.first:] if p == "/returned"] or [0])

    def returned(self, at_least):
        """Waits until the page reports print() call number `at_least` (or a later one) returned."""
        wait_until(lambda: self.calls_returned() >= at_least, 30, "print() call %d to return" % at_least)

    def click(self, point):
        self.p.click(self.origin[0] + point[0], self.origin[1] + point[1])

    def questions(self):
        return [w for w in self.p.visible_windows() if w != self.main]

    def wait_question(self):
        return wait_until(lambda: self.questions() and self.questions()[0], what="the print question")

    def answer(self, window, key):
        """Presses `key` in `window` until it is off the screen (a window just mapped may not take
        the first key yet)."""
        def pressed_and_gone():
            if window not in self.p.visible_windows():
                return True
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.x.env(), capture_output=True)
            subprocess.run(["xdotool", "key", key], env=self.x.env(), capture_output=True)
            return came_true_within(lambda: window not in self.p.visible_windows(), 1)
        wait_until(pressed_and_gone, 20, "%s to close %s" % (key, window))

    def cancel(self, question):
        self.answer(question, "Escape")

    def print_dialogs(self):
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^打印$"], env=self.x.env(),
                              capture_output=True, text=True).stdout.split()

    def tick_block(self, question):
        """Ticks 阻止此网页再打印: the question's one white box (its background and buttons are grey)."""
        vals = dict(line.split("=", 1) for line in self.p.xdotool("getwindowgeometry", "--shell", question).split())
        left, top, width, height = (int(vals[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        def box(test):
            """The points of a block of `test` colour, at least 5 x 5 (no line of a button's edge)."""
            shot = self.x.screenshot()
            return [(x, y) for y in range(top + 2, top + height - 2) for x in range(left + 2, left + width - 2)
                    if all(test(pixel(shot, x + dx, y + dy)) for dx in (-2, 0, 2) for dy in (-2, 0, 2))]
        white = wait_until(lambda: box(lambda c: c == (255, 255, 255)), what="the check box of 阻止此网页再打印")
        xs, ys = [p[0] for p in white], [p[1] for p in white]
        self.p.click((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)
        # Ticked, the box turns blue.
        wait_until(lambda: box(lambda c: c[2] > 150 and c[2] > c[0] + 60), 10, "the tick")

    def test_a_page_printing_every_300_ms_lets_home_and_close_work(self):
        self.click(COMMAND7)
        question = self.wait_question()
        self.assertEqual(self.p.xdotool("getwindowname", question).strip(), "天猫商城 桌面购物客户端")
        self.cancel(question)
        self.returned(self.calls_returned() + 3)  # the page goes on; each print() returns
        self.mark = len(self.server.requests)
        self.click(HOME_FACE)
        self.expect("/shown", timeout=10)
        # The page was left: its question went with it.
        wait_until(lambda: not self.questions(), 10, "no question once the page is left")
        # Back on the page, with its question up, the caption's close ends the program.
        self.click(COMMAND7)
        self.wait_question()
        _, _, width, _ = self.p.window_geometry()
        self.click((width - 15, 12))
        wait_until(lambda: self.p.proc.poll() is not None, 20, "the program to end at the caption's close")

    def test_a_thousand_requests_are_one_question_and_can_be_stopped(self):
        self.click(COMMAND6)
        self.returned(1000)  # a thousand print() calls returned while the question was up
        question = self.wait_question()
        self.assertEqual(len(self.questions()), 1)
        self.tick_block(question)
        self.cancel(question)
        self.returned(self.calls_returned() + 5)
        self.assertEqual(self.questions(), [], "a question after 阻止此网页再打印")
        self.click(HOME_FACE)
        self.expect("/shown", timeout=10)
        # Another page load of it may ask again.
        self.click(COMMAND6)
        self.wait_question()

    def test_print_opens_the_print_dialog_and_the_page_asks_again_after_it(self):
        self.click(COMMAND7)
        question = self.wait_question()
        self.answer(question, "Return")  # 打印, the default
        dialog = wait_until(lambda: self.print_dialogs() and self.print_dialogs()[0], what="the print dialog")
        # Requests while it is open are dropped: the page's calls return, and no question shows.
        self.returned(self.calls_returned() + 3)
        self.assertEqual(self.questions(), [dialog])
        self.answer(dialog, "Escape")
        self.wait_question()


if __name__ == "__main__":
    unittest.main(verbosity=2)
