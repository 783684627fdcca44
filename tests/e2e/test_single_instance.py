"""One window per user: a second start while the program runs, on a private session bus (the first
window comes to the front) and without a bus (the lock in the data folder turns it away). Either
way the second start asks the maker's server for nothing."""

import fcntl
import os
import signal
import unittest

from e2e_support import Program, Recorder, SessionBus, WindowManager, Xvfb, wait_until

EXE = os.environ["TM_EXE"]
APP_ID = os.environ["TM_APP_ID"]
CONFIGURATION_PATH = "/soft/tmall.htm"


class ProgramOnItsOwnDisplay(unittest.TestCase):
    """A display, a recording server for every host and the program, for each test."""

    def setUp(self):
        self.x = Xvfb()
        self.addCleanup(self.x.stop)
        self.server = server = Recorder()
        self.addCleanup(server.stop)
        self.p = Program(EXE, {"maker_host": server.host, "search_host": server.host, "channel_host": server.host})
        self.addCleanup(self.p.stop)
        self.p.display = self.x


class SecondStart(ProgramOnItsOwnDisplay):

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
        # The window manager unmaps it; under load the unmap may reach the screen a little later.
        wait_until(lambda: self.p.visible_windows() == [], 30, "the window minimised")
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
        self.p.answer_box(box, second)
        self.assertEqual(second.wait(30), 0, self.p.stderr_of(second))
        self.assertEqual(self.p.visible_windows(name=APP_ID), [window])
        self.assertIsNone(self.p.proc.poll(), "the first copy runs on")
        self.assertEqual(self.configuration_requests(), 1)


class StartsAtOnce(ProgramOnItsOwnDisplay):
    """Ten starts at the same moment end with exactly one window: the others hand over to it (on a
    session bus) or say that it runs (without one), and only that copy asks the maker's server."""

    COPIES = 10

    def start_all(self, bus=None):
        return [self.p.start_again(bus) for _ in range(self.COPIES)]

    def the_one_left(self, starts):
        """The start that runs on once every other has ended with status 0, and its one window."""
        wait_until(lambda: sum(s.poll() is None for s in starts) <= 1, 120, "all starts but one to end")
        [first] = [s for s in starts if s.poll() is None]
        for s in starts:
            if s is not first:
                self.assertEqual(s.returncode, 0, self.p.stderr_of(s))
        [window] = wait_until(lambda: self.p.visible_windows(first), 60, "the first copy's window")
        self.assertEqual(self.p.visible_windows(name=APP_ID), [window])
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == CONFIGURATION_PATH, 30))
        self.assertEqual(self.server.paths().count(CONFIGURATION_PATH), 1)
        return first

    def test_on_a_session_bus_all_hand_over_to_one_window(self):
        session = SessionBus()
        self.addCleanup(session.stop)
        starts = self.start_all(session.address)
        first = self.the_one_left(starts)
        for s in starts:
            if s is not first:
                self.assertNotIn("已在运行", self.p.stderr_of(s), "handed over, no message")

    def lock_is_held(self):
        path = os.path.join(self.p.dir, "data", "tmall-desktop", "instance.lock")
        try:
            fd = os.open(path, os.O_RDONLY)
        except FileNotFoundError:
            return False
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.flock(fd, fcntl.LOCK_UN)
            return False
        except BlockingIOError:
            return True
        finally:
            os.close(fd)

    @staticmethod
    def window_module_loaded(start):
        try:
            with open("/proc/%d/maps" % start.pid) as f:
                return "tmall-desktop-window" in f.read()
        except OSError:
            return start.poll() is not None  # ended: past loading

    def test_a_first_copy_slow_to_reach_the_bus_still_shows_the_only_window(self):
        """The copy that holds the lock stops before it is on the bus while the others start: they
        wait for it and hand over, instead of taking the bus's id and leaving no window at all."""
        session = SessionBus()
        self.addCleanup(session.stop)
        first = self.p.start_again(session.address)
        wait_until(self.lock_is_held, 60, "the first copy to hold the lock")
        os.killpg(first.pid, signal.SIGSTOP)
        self.addCleanup(lambda: first.poll() is None and os.killpg(first.pid, signal.SIGCONT))
        others = [self.p.start_again(session.address) for _ in range(self.COPIES - 1)]
        # Every other start has loaded its window module (its display is open) before the first goes on.
        wait_until(lambda: all(map(self.window_module_loaded, others)), 60, "the other starts to load their window module")
        os.killpg(first.pid, signal.SIGCONT)
        self.assertIs(self.the_one_left([first] + others), first)

    def test_without_a_bus_all_but_one_say_it_runs(self):
        starts = self.start_all()

        def answered_all_but_one():
            """Answers the message of every start that says it runs, until one start is left. (A
            start's message may show late under load, and one start may show two windows.)"""
            for s in starts:
                if s.poll() is None and "已在运行" in self.p.stderr_of(s):
                    for box in self.p.visible_windows(s):
                        self.p.press_return_in(box)
            return sum(s.poll() is None for s in starts) <= 1

        wait_until(answered_all_but_one, 120, "the message of every start but one answered")
        first = self.the_one_left(starts)
        self.assertNotIn("已在运行", self.p.stderr_of(first))
        for s in starts:
            if s is not first:
                self.assertIn("已在运行", self.p.stderr_of(s))

if __name__ == "__main__":
    unittest.main()
