"""One window per user: a second start while the program runs, on a private session bus (the first
window comes to the front) and without a bus (the lock in the data folder turns it away). Either
way the second start asks the maker's server for nothing."""

import os
import unittest

from e2e_support import Program, Recorder, SessionBus, WindowManager, Xvfb, wait_until

EXE = os.environ["TM_EXE"]
APP_ID = os.environ["TM_APP_ID"]
CONFIGURATION_PATH = "/soft/tmall.htm"


class SecondStart(unittest.TestCase):
    def setUp(self):
        self.x = Xvfb()
        self.addCleanup(self.x.stop)
        self.server = server = Recorder()
        self.addCleanup(server.stop)
        self.p = Program(EXE, {"maker_host": server.host, "search_host": server.host, "channel_host": server.host})
        self.addCleanup(self.p.stop)

    def start_first(self, bus=None):
        self.p.start(self.x, bus=bus)
        self.p.window_geometry()
        [window] = self.p.visible_windows()
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == CONFIGURATION_PATH, 30))
        return window

    def configuration_requests(self):
        return self.server.paths().count(CONFIGURATION_PATH)

    def test_on_a_session_bus_the_running_window_comes_to_the_front(self):
        session = SessionBus()
        self.addCleanup(session.stop)
        bus = session.address
        # A window manager, so the window can be minimised to the task bar and brought back.
        wm = WindowManager(self.x)
        self.addCleanup(wm.stop)

        window = self.start_first(bus)
        self.p.xdotool("windowminimize", "--sync", window)
        self.assertEqual(self.p.visible_windows(), [])
        second = self.p.start_again(bus)
        self.assertEqual(second.wait(60), 0, self.p.stderr_of(second))
        wait_until(lambda: self.p.visible_windows() == [window], 30, "the first window to come back")
        self.assertEqual(self.p.visible_windows(name=APP_ID), [window])
        self.assertIsNone(self.p.proc.poll(), "the first copy runs on")
        self.assertEqual(self.configuration_requests(), 1)

    def test_without_a_bus_the_second_start_says_it_runs_and_ends(self):
        window = self.start_first()
        second = self.p.start_again()
        box = wait_until(lambda: self.p.visible_windows(second), 60, "the second start's message")[0]
        self.assertIn("已在运行", self.p.stderr_of(second))
        self.p.xdotool("windowfocus", "--sync", box)
        self.p.xdotool("key", "--window", box, "Return")
        self.assertEqual(second.wait(30), 0, self.p.stderr_of(second))
        self.assertEqual(self.p.visible_windows(name=APP_ID), [window])
        self.assertIsNone(self.p.proc.poll(), "the first copy runs on")
        self.assertEqual(self.configuration_requests(), 1)


if __name__ == "__main__":
    unittest.main()
