"""The real program's window under Xvfb, with no window manager, under openbox and under mutter: a
size asked far beyond the monitor stays within it (and the program's memory does not grow with it),
and a page's full screen is a state of its own that gives back the bar's state, the normal bounds
and the chrome. Run one class by naming it: test_window_bounds.py Openbox."""

import os
import subprocess
import sys
import unittest

from e2e_support import pixel, wait_until
import test_chrome
import test_chrome_states
import test_skin

HUGE = 20000
FULL_SCREEN_GREEN = (48, 192, 48)
# A click on the page asks for full screen (a page may ask only during the user's click).
FULL_SCREEN_PAGE = (b"<html style='background:#30c030'><body style='margin:0;background:#30c030;height:100%' "
                    b"onclick='document.documentElement.requestFullscreen()'>page</body></html>")


def rss_kib(pid):
    """The resident memory of process `pid`, in KiB (0 once it is gone)."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    """The process ids below `pid` (its web and network processes)."""
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        try:
            with open("/proc/%d/task/%d/children" % (parent, parent)) as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            kids = []
        found += kids
        todo += kids
    return found


class BoundsCases:
    """The cases; a class below says on which display they run."""

    window = test_chrome_states.StateCases.window
    net_wm_state = test_chrome_states.StateCases.net_wm_state
    wait_maximised = test_chrome_states.StateCases.wait_maximised
    wait_normal = test_chrome_states.StateCases.wait_normal

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.page("/home.htm", FULL_SCREEN_PAGE)

    def memory(self):
        """(the program's RSS, the largest RSS of a process below it), in MiB."""
        pid = self.p.proc.pid
        below = [rss_kib(k) for k in descendants(pid)]
        return rss_kib(pid) // 1024, max(below or [0]) // 1024

    def ask_size(self, how, width, height):
        """Asks for the window's size as a script or a window manager may: `how` is "configure" (an
        X configure request, xdotool windowsize) or "moveresize" (_NET_MOVERESIZE_WINDOW to the
        window manager, wmctrl)."""
        if how == "configure":
            self.p.xdotool("windowsize", self.window(), width, height)
        else:
            subprocess.run(["wmctrl", "-i", "-r", self.window(), "-e", "0,-1,-1,%d,%d" % (width, height)],
                           env=self.x.env(), check=True)

    def test_a_window_asked_far_beyond_the_screen_stays_within_the_monitor(self):
        self.wait_geometry(self.maximised, "the work area")
        self.restore()
        ways = ["configure"] + (["moveresize"] if self.wm else [])
        for how in ways:
            with self.subTest(how):
                before = self.memory()
                self.ask_size(how, HUGE, HUGE)
                # Taken in, and no larger than the screen (the one monitor here).
                self.wait_geometry(lambda g: g != self.normal, "the asked size taken in")
                self.wait_geometry(lambda g: g[2] <= self.screen[0] and g[3] <= self.screen[1],
                                   "the window within the monitor")
                # The bar is drawn across the window, its close button at the right end.
                g = self.geometry()
                self.wait_pixel(g[2] - self.px(24), self.px(7), test_skin.colour("CLOSE"))
                at = self.memory()
                self.ask_size("configure", 800, 500)
                self.wait_geometry(lambda g: g[2:] == (800, 500), "800 x 500")
                self.wait_pixel(800 - self.px(24), self.px(7), test_skin.colour("CLOSE"))
                after = self.memory()
                sys.stderr.write("\n%s %s: RSS MiB (program, web process) before %s, at %s, after %s\n"
                                 % (type(self).__name__, how, before, at, after))
                # A window the size asked for took gigabytes; the monitor's size takes a few dozen MiB.
                self.assertLess(at[0] - before[0], 200, "the program's memory grew with the asked size")
                self.assertLess(after[0] - before[0], 200, "the program kept memory after the shrink")
                self.restore_normal()

    def full_screen_and_back(self, then):
        """A click on the page puts it in full screen: the whole screen, no bar, no strips; Esc
        leaves it, and `then` says how the window must be again."""
        self.click(self.px(400), self.px(300))
        self.wait_geometry(lambda g: g == (0, 0) + self.screen, "the full screen")
        if self.wm:
            wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.net_wm_state(), what="the full-screen state")
        # The page from the top-left corner to the bottom right: no bar, strips or status line.
        for x, y in ((1, 1), (self.screen[0] // 2, self.px(60)), (self.screen[0] - 2, self.screen[1] - 2)):
            self.wait_pixel(x, y, FULL_SCREEN_GREEN)
        self.p.xdotool("key", "Escape")
        then("back from the full screen")

    def test_full_screen_and_back_keeps_the_bar_state_and_the_normal_bounds(self):
        self.wait_maximised("the work area")
        self.restore()
        with self.subTest("from the normal bounds"):
            self.full_screen_and_back(self.wait_normal)
        with self.subTest("from a double-click maximise after a restore"):
            self.click(self.px(300), self.px(15), repeat=2)
            self.wait_maximised("the work area after a double-click")
            self.full_screen_and_back(self.wait_maximised)
            self.click(self.px(300), self.px(15), repeat=2)
            self.wait_normal("the normal bounds after a double-click")

    def restore_normal(self):
        self.ask_size("configure", self.normal[2], self.normal[3])
        self.p.xdotool("windowmove", self.window(), self.normal[0], self.normal[1])
        self.wait_geometry(lambda g: g == self.normal, "the normal bounds again")


class Openbox(BoundsCases, test_chrome.ChromeCase):
    window_manager = "openbox"


class Mutter(BoundsCases, test_chrome.ChromeCase):
    window_manager = "mutter"


class Bare(BoundsCases, test_chrome.ChromeCase):
    pass


class BareScale2(Bare):
    scale = 2


if __name__ == "__main__":
    unittest.main(verbosity=2)
