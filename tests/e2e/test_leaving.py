"""The real program asks the page before its window closes: a page with a beforeunload handler,
typed into first, gets its question in our dialog; 留下 keeps the window, 离开 closes it."""

import os
import time
import unittest

from e2e_support import Program, Recorder, Xvfb, wait_until

EXE = os.environ["TM_EXE"]

REVIEW = (b"<html><head><script>addEventListener('beforeunload',function(e){e.preventDefault();e.returnValue=''});"
          b"onload=function(){fetch('/ready')};</script></head><body style='margin:0'>"
          b"<textarea id=t style='position:fixed;left:0;top:0;width:100%;height:100%'"
          b" oninput=\"fetch('/typed?'+this.value)\"></textarea></body></html>")


class Leaving(unittest.TestCase):
    def setUp(self):
        self.x = Xvfb()
        self.server = Recorder()
        self.server.page("/soft/tmall.htm", "淘宝商城".encode("gbk"))
        self.server.page("/soft/tmall_index.htm", REVIEW, ctype="text/html")
        host = self.server.host
        self.program = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})

    def tearDown(self):
        self.program.stop()
        self.server.stop()
        self.x.stop()

    def windows(self):
        return self.program.visible_windows()

    def answer(self, key, main):
        """Gives the question (the window besides `main`) the focus, there being no window manager, and the key."""
        question = [w for w in self.windows() if w != main][0]
        self.program.xdotool("windowfocus", "--sync", question)
        self.program.xdotool("key", key)

    def test_unsent_text_is_asked_about_before_the_window_closes(self):
        self.program.start(self.x)
        if self.server.wait_for(lambda r: r[0] == "/ready", 40) is None:
            self.fail("no page; stderr:\n" + self.program.stderr())
        x, y, width, height = self.program.window_geometry()
        self.program.click(x + width // 2, y + height // 2)  # into the page's text
        self.program.xdotool("type", "--delay", "30", "good")
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/typed" and "good" in r[1], 20))

        # 留下 (Esc): the dialog goes, the window stays.
        main = self.windows()[0]
        self.program.xdotool("key", "alt+F4")
        wait_until(lambda: len(self.windows()) == 2, what="the page's question")
        self.answer("Escape", main)
        wait_until(lambda: len(self.windows()) == 1, what="the question to go")
        self.assertIsNone(self.program.proc.poll(), "the window closed though the user stayed")
        self.program.xdotool("windowfocus", "--sync", main)

        # 离开 (Enter, the default): the program ends.
        self.program.xdotool("key", "alt+F4")
        wait_until(lambda: len(self.windows()) == 2, what="the page's question again")
        self.answer("Return", main)
        wait_until(lambda: self.program.proc.poll() is not None, what="the program to end")
        self.assertEqual(self.program.proc.returncode, 0, self.program.stderr())


if __name__ == "__main__":
    unittest.main()
