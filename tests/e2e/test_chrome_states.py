"""The window's states with the real program below a panel that holds a top strut, as a desktop's
top bar does: under mutter (GNOME's window manager) at a desktop scale of 1 and of 2, under
openbox, and with no window manager. At start the window is maximised over the work area; the
bar's buttons, a double-click on the bar and a window manager's own maximise and restore each give
the work area or the normal bounds, and the bar's image and the border strips follow every time.
Run one class by naming it: test_chrome_states.py MutterScale2."""

import subprocess
import unittest

from e2e_support import pixel, wait_until
import test_chrome
import test_skin

DOCK = 27  # GNOME's top bar at a scale of 1


class StateCases:
    """The cases; a class below says on which display they run."""

    def window(self):
        return self.p.visible_windows()[0]

    def net_wm_state(self):
        return subprocess.run(["xprop", "-id", self.window(), "_NET_WM_STATE"], env=self.x.env(),
                              capture_output=True, text=True).stdout

    def wait_maximised(self, what):
        """The window over the work area, maximised for the window manager where one runs, with
        the restore image in the bar and no strips."""
        g = self.wait_geometry(self.maximised, what)
        if self.wm:
            state = wait_until(lambda: "MAXIMIZED_VERT" in self.net_wm_state() and self.net_wm_state(),
                               what="the window manager's maximised state")
            self.assertIn("_NET_WM_STATE_MAXIMIZED_HORZ", state)
            self.assertNotIn("_NET_WM_STATE_FULLSCREEN", state)
        self.wait_pixel(g[2] - self.px(49), self.px(7), test_skin.colour("RES1"))
        # No strips: the left edge below the bar and the bottom row are the window's own colour.
        shot = self.x.screenshot()
        self.assertEqual(pixel(shot, g[0] + self.px(1), g[1] + self.px(31)), test_skin.PARENT_BACK)
        self.assertEqual(pixel(shot, g[0] + self.px(2), g[1] + g[3] - 1), test_skin.PARENT_BACK)

    def wait_normal(self, what):
        """The window at its normal bounds, not maximised for the window manager, with the
        maximise image in the bar and the strips round it."""
        g = self.wait_geometry(lambda g: g == self.normal, what)
        if self.wm:
            wait_until(lambda: "MAXIMIZED" not in self.net_wm_state(), what="the window manager's normal state")
        self.wait_pixel(g[2] - self.px(49), self.px(7), test_skin.colour("MAX"))
        self.wait_pixel(self.px(1), self.px(31), test_skin.colour("LEFTTOP"))

    def wm_state(self, change):
        """Maximises or restores the window as a panel asks the window manager, the pointer on
        the panel (the screen's top row with none): `change` "add" or "remove". (A window that
        grows or moves under a resting pointer hears nothing of where the pointer now is until it
        moves: a hover image it showed stays until then.)"""
        self.p.xdotool("mousemove", "--sync", self.screen[0] // 2, max(self.work_area[1] // 2, 1))
        subprocess.run(["wmctrl", "-i", "-r", self.window(), "-b", change + ",maximized_vert,maximized_horz"],
                       env=self.x.env(), check=True)

    def bar_button(self):
        self.click(self.max_x(), self.px(15))

    def test_opens_maximised_over_the_work_area(self):
        self.wait_maximised("the work area")

    def test_the_restore_button_gives_the_normal_bounds_and_the_strips(self):
        self.wait_maximised("the work area")
        self.bar_button()
        self.wait_normal("the normal bounds")

    def test_the_window_manager_and_the_bar_take_turns(self):
        if not self.wm:
            self.skipTest("no window manager to ask")
        self.wait_maximised("the work area")
        self.bar_button()
        self.wait_normal("the normal bounds")
        steps = [
            ("the window manager maximises", lambda: self.wm_state("add"), self.wait_maximised),
            ("the bar restores", self.bar_button, self.wait_normal),
            ("the bar maximises", self.bar_button, self.wait_maximised),
            ("the window manager restores", lambda: self.wm_state("remove"), self.wait_normal),
        ]
        for what, step, outcome in steps:
            with self.subTest(what):
                step()
                outcome(what)

    def test_a_caption_drag_moves_the_restored_window(self):
        self.wait_maximised("the work area")
        self.bar_button()
        self.wait_normal("the normal bounds")
        dx, dy = self.px(60), self.px(40)
        moved = lambda g: g == (self.normal[0] + dx, self.normal[1] + dy) + self.normal[2:]  # noqa: E731
        self.drag(self.px(300), self.px(15), dx, dy, moved, "the moved window")
        self.wait_geometry(moved, "the moved window after the release")

    def test_no_command_follows_from_a_hover_or_a_release_elsewhere(self):
        self.no_stray_commands()

    def test_double_clicks_on_the_bar_maximise_and_restore(self):
        self.wait_maximised("the work area")
        self.bar_button()
        self.wait_normal("the normal bounds")
        self.click(self.px(300), self.px(15), repeat=2)
        self.wait_maximised("the work area after a double-click")
        self.click(self.px(300), self.px(15), repeat=2)
        self.wait_normal("the normal bounds after a second double-click")


class MutterScale1(StateCases, test_chrome.ChromeCase):
    window_manager = "mutter"
    dock = DOCK


class MutterScale2(MutterScale1):
    scale = 2


class MutterNoDockScale1(MutterScale1):
    """A window the size of the screen with nothing to keep free is one mutter would take for
    full screen."""
    dock = 0


class OpenboxScale1(StateCases, test_chrome.ChromeCase):
    window_manager = "openbox"
    dock = DOCK


class BareScale1(StateCases, test_chrome.ChromeCase):
    dock = DOCK


if __name__ == "__main__":
    unittest.main(verbosity=2)
