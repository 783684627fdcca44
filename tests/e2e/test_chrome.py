"""The window chrome of the real program under Xvfb, with a skin made for the test: the caption bar's
pieces, hover and pressed buttons, the window commands, dragging, and the border strips with
resizing from every edge and bottom corner, the window menu; then the same under a window manager."""

import os
import subprocess
import unittest

from e2e_support import Program, Recorder, TopDock, WindowManager, Xvfb, pixel, wait_for, wait_until
import test_skin

EXE = os.environ["TM_EXE"]
SCREEN = (1280, 800)
# The designed window, 15360 x 9780 twips, centred on the screen.
NORMAL = (128, 74, 1024, 652)
PAGE = b"<html><body style='margin:0;background:#ffffff'>page</body></html>"
MIN_SIZE = (297, 149)  # 4444 x 2222 twips, whole pixels


class ChromeCase(unittest.TestCase):
    """The program on a display of the class's own: `window_manager` None, "openbox" or "mutter";
    `dock` the height of a panel at the top that holds a strut (0 for none); at a desktop scale
    of `scale`, on a screen `scale` times SCREEN, where every length of the window is `scale`
    times as long in pixels."""

    window_manager = None
    dock = 0
    scale = 1
    base_screen = SCREEN

    @classmethod
    def setUpClass(cls):
        # Class clean-ups run in reverse order, and also when a later start here fails.
        s = cls.scale
        cls.screen = (cls.base_screen[0] * s, cls.base_screen[1] * s)
        cls.normal = tuple(n * s for n in NORMAL)
        cls.x = Xvfb(*cls.screen)
        cls.addClassCleanup(cls.x.stop)
        cls.wm = None
        if cls.window_manager:
            cls.wm = WindowManager(cls.x, cls.window_manager)
            cls.addClassCleanup(cls.wm.stop)
        # Only a window manager takes the panel's strut out of the work area.
        top = cls.dock * s if cls.wm else 0
        cls.work_area = (0, top, cls.screen[0], cls.screen[1] - top)
        if cls.dock:
            panel = TopDock(cls.x, os.environ["TM_TOP_DOCK"], cls.dock * s, managed=cls.wm is not None)
            cls.addClassCleanup(panel.stop)
        cls.server = Recorder()
        cls.addClassCleanup(cls.server.stop)
        cls.server.page("/soft/tmall.htm", ("http://%s/home.htm#0#淘宝商城" % cls.server.host).encode("gbk"))
        cls.server.page("/home.htm", PAGE)

    def setUp(self):
        host = self.server.host
        self.p = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        test_skin.write_skin(os.path.join(self.p.dir, "skin-src"), os.path.join(self.p.dir, "skin.jss"))
        # A slow double-click, so xdotool's two clicks are one whatever the machine's load.
        gtk = os.path.join(self.p.dir, "config", "gtk-3.0")
        os.makedirs(gtk)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-double-click-time=1000\n")
        self.prepare()
        self.p.start(self.x, {"XDG_CONFIG_HOME": os.path.join(self.p.dir, "config"), "GDK_SCALE": str(self.scale)},
                     bus=self.session_bus())
        self.addCleanup(self.p.stop)
        # The pointer where no test points: over the browser, whatever the last test left.
        self.p.xdotool("mousemove", "--sync", self.screen[0] // 2, self.screen[1] - 100 * self.scale)
        self.wait_geometry(lambda g: g[2] > 0, "the window")
        # The first paint of the bar is there once its left end shows.
        self.wait_pixel(self.px(1), self.px(1), self.first_corner())

    def prepare(self):
        """What a case puts in the program's folders before the start."""

    def session_bus(self):
        """The address of the session bus the program starts on; None for none."""
        return self.wm.bus if self.wm else None

    def first_corner(self):
        """The colour of the bar's left end at the first paint."""
        return test_skin.colour("TOPLEFT")

    # ---- helpers ----
    def px(self, length):
        """`length` pixels at a desktop scale of 1, at the class's scale."""
        return length * self.scale

    def geometry(self):
        return self.p.window_geometry()

    def wait_geometry(self, ok, what):
        return wait_for(self.geometry, ok, what)

    def at(self, x, y):
        """Screen pixel at (x, y) of the window."""
        gx, gy, _, _ = self.geometry()
        return pixel(self.x.screenshot(), gx + x, gy + y)

    def wait_pixel(self, x, y, rgb, timeout=20):
        return wait_until(lambda: self.at(x, y) == rgb, timeout, "%s at %d,%d (last %s)" % (rgb, x, y, self.at(x, y)))

    def move(self, x, y):
        gx, gy, _, _ = self.geometry()
        self.p.xdotool("mousemove", "--sync", gx + x, gy + y)

    def click(self, x, y, repeat=1):
        self.move(x, y)
        self.p.xdotool("click", "--repeat", repeat, "--delay", 80, 1)

    def drag(self, x, y, dx, dy, held_until=None, what="the dragged window"):
        """Press at (x, y) of the window, move by (dx, dy) in steps, and release; with `held_until`,
        only once the window's geometry satisfies it (a window manager's loop may take the pointer
        later than the moves arrive, and a release before that would end it)."""
        self.move(x, y)
        gx, gy, _, _ = self.geometry()
        self.p.xdotool("mousedown", 1)
        try:
            for i in range(1, 6):
                self.p.xdotool("mousemove", "--sync", gx + x + dx * i // 5, gy + y + dy * i // 5)
            if held_until:
                # Now and then nudge the pointer while waiting, so a loop that started late sees
                # it move; it always comes back to the end point.
                end = (gx + x + dx, gy + y + dy)
                checks = [0]

                def reached(g):
                    if held_until(g):
                        return True
                    checks[0] += 1
                    if checks[0] % 5 == 0:
                        self.p.xdotool("mousemove", "--sync", end[0] + 1, end[1])
                        self.p.xdotool("mousemove", "--sync", end[0], end[1])
                    return False

                self.wait_geometry(reached, what)
        finally:
            self.p.xdotool("mouseup", 1)

    def close_x(self):
        return self.geometry()[2] - self.px(15)  # close button: 20 wide, 5 from the right edge

    def max_x(self):
        return self.geometry()[2] - self.px(39)  # 22 wide, 3 left of the close button

    def min_x(self):
        return self.geometry()[2] - self.px(62)

    def restore(self):
        self.click(self.max_x(), self.px(15))
        return self.wait_geometry(lambda g: g == self.normal, "the normal bounds")

    def maximised(self, g):
        return g == self.work_area

    def menus(self):
        """(x, y, width, height) of each pop-up menu of the program on the screen."""
        found = []
        for win in self.p.visible_windows():
            kind = subprocess.run(["xprop", "-id", win, "_NET_WM_WINDOW_TYPE"], env=self.x.env(), capture_output=True,
                                  text=True).stdout
            if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind:
                vals = dict(line.split("=", 1) for line in self.p.xdotool("getwindowgeometry", "--shell", win).split())
                found.append((int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])))
        return found

    def running_maximised(self, what):
        """The program still runs and the window still covers the work area, once a hover drawn
        after `what` shows the program has handled everything before it."""
        px = self.px
        self.move(self.close_x(), px(15))
        self.wait_pixel(self.close_x() - px(8), px(8), test_skin.colour("CLOSE3"))
        self.move(px(300), px(200))  # off the bar: the hover goes
        self.wait_pixel(self.close_x() - px(8), px(8), test_skin.colour("CLOSE"))
        self.assertIsNone(self.p.proc.poll(), what + " closed the window")
        self.assertEqual(self.geometry(), self.work_area, what)

    def no_stray_commands(self):
        """Hovers, presses and releases as people make them: none runs a command unless the left
        button went down and up on the same button."""
        self.wait_geometry(self.maximised, "the work area")
        x, px = self.p.xdotool, self.px
        cases = [
            # (what, the steps after the pointer rests on the close button)
            ("a click above the buttons after leaving close upwards",
             lambda: (self.move(self.close_x(), px(2)), self.move(px(300), px(2)), x("click", 1))),
            ("a click below the buttons after leaving close downwards",
             lambda: (self.move(self.close_x(), px(28)), self.move(px(300), px(28)), x("click", 1))),
            ("a click on the bar after leaving the window through the page",
             lambda: (self.move(self.close_x(), px(300)), self.move(px(300), px(15)), x("click", 1))),
            ("close pressed, released on the page",
             lambda: (x("mousedown", 1), self.move(self.close_x(), px(300)), x("mouseup", 1))),
            ("close pressed, released on restore",
             lambda: (x("mousedown", 1), self.move(self.max_x(), px(15)), x("mouseup", 1))),
            ("a middle click on close", lambda: x("click", 2)),
        ]
        # Where the program shows its own window menu (mutter shows the desktop's).
        if self.window_manager != "mutter":
            cases.append(("a right click on close: the window menu, closed by Esc",
                          lambda: (x("click", 3), wait_until(self.menus, what="the window menu"), x("key", "Escape"),
                                   wait_until(lambda: not self.menus(), what="the menu to go"))))
            cases.append(("a right double-click on the bar",
                          lambda: (self.move(px(300), px(15)), x("click", "--repeat", 2, "--delay", 80, 3))))
        for what, steps in cases:
            with self.subTest(what):
                self.move(self.close_x(), px(15))
                self.wait_pixel(self.close_x() - px(8), px(8), test_skin.colour("CLOSE3"))
                steps()
                self.running_maximised(what)
        with self.subTest("restore pressed, released on close"):
            self.move(self.max_x(), px(15))
            x("mousedown", 1)
            self.move(self.close_x(), px(15))
            x("mouseup", 1)
            self.running_maximised("restore pressed, released on close")


class Caption(ChromeCase):
    def test_opens_maximised_with_every_piece_of_the_bar_in_place(self):
        g = self.wait_geometry(self.maximised, "the work area")
        self.assertEqual(g[:2], (0, 0))
        shot = self.x.screenshot()
        w = g[2]
        self.assertEqual(pixel(shot, 0, 0), test_skin.colour("TOPLEFT"))  # square corners when maximised
        self.assertEqual(pixel(shot, 9, 29), test_skin.colour("TOPLEFT"))
        self.assertEqual(pixel(shot, w - 300, 1), test_skin.colour("TOPMID"))
        self.assertEqual(pixel(shot, w - 1, 0), test_skin.colour("TOPRIGHT"))
        self.assertEqual(pixel(shot, w - 24, 7), test_skin.colour("CLOSE"))
        self.assertEqual(pixel(shot, w - 49, 7), test_skin.colour("RES1"))  # the restore image
        self.assertEqual(pixel(shot, w - 70, 7), test_skin.colour("MIN"))
        self.assertNotEqual(pixel(shot, w - 24, 5), test_skin.colour("CLOSE"))
        # No strips while maximised: the bottom row is the window's own colour.
        self.assertEqual(pixel(shot, 2, g[3] - 1), test_skin.PARENT_BACK)

    def test_buttons_show_hover_and_pressed_images(self):
        self.wait_geometry(self.maximised, "the work area")
        self.move(self.close_x(), 15)
        self.wait_pixel(self.close_x() - 8, 8, test_skin.colour("CLOSE3"))
        self.p.xdotool("mousedown", 1)
        self.wait_pixel(self.close_x() - 8, 8, test_skin.colour("CLOSE2"))
        self.move(self.close_x() - 300, 15)  # still held, off the buttons within their band
        self.wait_pixel(self.close_x() - 8, 8, test_skin.colour("CLOSE"))
        self.p.xdotool("mouseup", 1)
        self.move(self.max_x(), 15)
        self.wait_pixel(self.max_x() - 8, 8, test_skin.colour("RES2"))
        self.assertIsNone(self.p.proc.poll(), "releasing away from the close button closes nothing")

    def test_restore_button_and_double_click_toggle_the_work_area(self):
        self.wait_geometry(self.maximised, "the work area")
        self.restore()
        self.wait_pixel(self.geometry()[2] - 49, 7, test_skin.colour("MAX"))
        self.click(300, 15, repeat=2)
        self.wait_geometry(lambda g: g == (0, 0) + SCREEN, "the work area again")
        self.click(300, 15, repeat=2)
        self.wait_geometry(lambda g: g == NORMAL, "the normal bounds again")

    def test_a_drag_moves_a_normal_window_and_not_a_maximised_one(self):
        self.wait_geometry(self.maximised, "the work area")
        self.drag(300, 15, 60, 40)
        # A hover drawn after the drag shows the program has handled it; the window stayed.
        self.move(self.close_x(), 15)
        self.wait_pixel(self.close_x() - 8, 8, test_skin.colour("CLOSE3"))
        self.assertEqual(self.geometry(), (0, 0) + SCREEN)
        self.restore()
        moved = lambda g: g[:2] == (NORMAL[0] + 60, NORMAL[1] + 40)  # noqa: E731
        self.drag(300, 15, 60, 40, moved, "the moved window")
        self.wait_geometry(moved, "the moved window")
        self.assertEqual(self.geometry()[2:], NORMAL[2:])
        # Along one axis only: past the double-click distance across is enough.
        across = lambda g: g[:2] == (NORMAL[0] + 110, NORMAL[1] + 40)  # noqa: E731
        self.drag(300, 15, 50, 0, across, "the window moved across")
        self.wait_geometry(across, "the window moved across")

    def test_no_command_follows_from_a_hover_or_a_release_elsewhere(self):
        self.no_stray_commands()

    def test_close_ends_the_program_with_status_zero(self):
        self.wait_geometry(self.maximised, "the work area")
        self.click(self.close_x(), 15)
        self.assertEqual(self.p.proc.wait(20), 0)


class Strips(ChromeCase):
    def setUp(self):
        super().setUp()
        self.wait_geometry(self.maximised, "the work area")
        self.restore()

    def test_strips_show_their_pieces_and_the_top_corners_are_cut(self):
        _, _, w, h = self.wait_geometry(lambda g: g == NORMAL, "the normal bounds")
        self.wait_pixel(1, 31, test_skin.colour("LEFTTOP"))
        shot = self.x.screenshot()
        gx, gy = NORMAL[:2]

        def at(x, y):
            return pixel(shot, gx + x, gy + y)

        self.assertEqual(at(0, 31), test_skin.colour("LEFTTOP"))
        self.assertEqual(at(5, 69), test_skin.colour("LEFTTOP"))  # 40 high, below the 30 px bar
        self.assertEqual(at(5, 75), test_skin.colour("LEFTMID"))
        self.assertNotEqual(at(6, 75), test_skin.colour("LEFTMID"))  # 6 thick
        self.assertEqual(at(w - 7, 31), test_skin.colour("RIGHTTOP"))
        self.assertEqual(at(w - 1, 200), test_skin.colour("RIGHTMID"))
        self.assertNotEqual(at(w - 8, 200), test_skin.colour("RIGHTMID"))  # 7 thick
        self.assertEqual(at(0, h - 1), test_skin.colour("LEFTBOT"))
        self.assertEqual(at(7, h - 5), test_skin.colour("LEFTBOT"))  # left of the status field
        self.assertEqual(at(w // 2, h - 3), test_skin.colour("BOTTOM"))
        self.assertEqual(at(w - 16, h - 1), test_skin.colour("RIGHTBOT"))
        self.assertNotEqual(at(w // 2, h - 6), test_skin.colour("BOTTOM"))  # 5 high
        # The cut corners show what is behind the window; just inside them the bar shows.
        self.assertNotEqual(at(0, 0), test_skin.colour("TOPLEFT"))
        self.assertEqual(at(3, 3), test_skin.colour("TOPLEFT"))
        self.assertNotEqual(at(w - 1, 0), test_skin.colour("TOPRIGHT"))
        self.assertEqual(at(w - 1, 5), test_skin.colour("TOPRIGHT"))

    def test_every_edge_and_bottom_corner_resizes(self):
        cases = [
            ("right", lambda w, h: (w - 3, h // 2), (40, 0), lambda g: (g[0], g[1], g[2] + 40, g[3])),
            ("bottom", lambda w, h: (w // 2, h - 2), (0, 30), lambda g: (g[0], g[1], g[2], g[3] + 30)),
            ("left", lambda w, h: (2, h // 2), (-50, 0), lambda g: (g[0] - 50, g[1], g[2] + 50, g[3])),
            ("bottom-right", lambda w, h: (w - 3, h - 2), (20, 25), lambda g: (g[0], g[1], g[2] + 20, g[3] + 25)),
            # Upwards: the window's bottom is near the screen's by now.
            ("bottom-left", lambda w, h: (3, h - 2), (-20, -15), lambda g: (g[0] - 20, g[1], g[2] + 20, g[3] - 15)),
        ]
        for name, where, (dx, dy), expected in cases:
            with self.subTest(name):
                before = self.geometry()
                x, y = where(before[2], before[3])
                want = expected(before)
                what = "%s: %s from %s" % (name, want, before)
                self.drag(x, y, dx, dy, lambda g: g == want, what)
                self.wait_geometry(lambda g: g == want, what)

    def test_a_drag_far_inwards_stops_at_the_minimum_size(self):
        _, _, w, h = self.geometry()
        smallest = lambda g: g[:2] == NORMAL[:2] and g[2:] == MIN_SIZE  # noqa: E731
        self.drag(w - 3, h - 2, -w, -h, smallest, "the minimum size")
        self.wait_geometry(smallest, "the minimum size")


class UsersSkin(ChromeCase):
    """A skin.jss of the user's own in the config folder, in front of the program folder's."""

    def prepare(self):
        self.config = os.path.join(self.p.dir, "config", "tmall-desktop")
        self.mine = os.path.join(self.config, "skin.jss")
        self.program_skin = os.path.join(self.p.dir, "skin.jss")
        os.makedirs(self.config)

    def told(self):
        return [line for line in self.p.stderr().splitlines() if "skin not used" in line]

    def wait_told(self, what):
        return wait_until(lambda: self.told() or None, what="the reason the user's skin is skipped, " + what)


class BrokenUsersSkin(UsersSkin):
    def prepare(self):
        super().prepare()
        whole = os.path.join(self.p.dir, "whole.jss")
        test_skin.write_skin(os.path.join(self.p.dir, "mine-src"), whole)
        with open(whole, "rb") as f:
            self.broken = f.read()[:200]  # cut inside its first picture
        with open(self.mine, "wb") as f:
            f.write(self.broken)

    def test_the_program_folders_skin_draws_the_chrome_and_the_reason_is_told_once(self):
        g = self.wait_geometry(self.maximised, "the work area")
        shot = self.x.screenshot()
        self.assertEqual(pixel(shot, 9, 29), test_skin.colour("TOPLEFT"))
        self.assertEqual(pixel(shot, g[2] - 300, 1), test_skin.colour("TOPMID"))
        self.assertEqual(pixel(shot, g[2] - 24, 7), test_skin.colour("CLOSE"))
        self.restore()  # the strips and the bar paint again
        self.wait_pixel(1, 31, test_skin.colour("LEFTTOP"))
        self.wait_pixel(self.max_x() - 8, 8, test_skin.colour("MAX"))
        told = self.wait_told("after every paint")
        self.assertEqual(len(told), 1, told)
        self.assertIn(self.mine + ": skin not used: not a skin: ", told[0])
        self.assertIn("(using " + self.program_skin + ")", told[0])
        # The user's file stays as it was, and nothing else is made beside it.
        self.assertEqual(os.listdir(self.config), ["skin.jss"])
        with open(self.mine, "rb") as f:
            self.assertEqual(f.read(), self.broken)


class DeletedUsersSkin(UsersSkin):
    MINE = (1, 2, 3)

    def prepare(self):
        super().prepare()
        test_skin.write_skin(os.path.join(self.p.dir, "mine-src"), self.mine, {"TOPLEFT": self.MINE})

    def first_corner(self):
        return self.MINE

    def test_the_program_folders_skin_shows_at_the_next_paint_and_none_is_made(self):
        self.wait_geometry(self.maximised, "the work area")
        self.assertEqual(self.told(), [])
        os.remove(self.mine)
        self.restore()
        self.wait_pixel(5, 20, test_skin.colour("TOPLEFT"))
        self.assertEqual(os.listdir(self.config), [])
        told = self.wait_told("once it is gone")
        self.assertEqual(len(told), 1, told)
        self.assertIn(self.mine + ": skin not used: ", told[0])  # the reason in the program's language
        self.assertIn("(using " + self.program_skin + ")", told[0])


class StripsUnderAWindowManager(Strips):
    """The window manager's sizing loop, which knows the minimum size only from the hints."""
    window_manager = "openbox"


class UnderAWindowManager(ChromeCase):
    window_manager = "openbox"

    def test_undecorated_drag_double_click_minimise_and_a_strip_drag(self):
        self.wait_geometry(self.maximised, "the work area")
        win = self.p.xdotool("search", "--onlyvisible", "--pid", self.p.proc.pid).split()[0]
        extents = subprocess.run(["xprop", "-id", win, "_NET_FRAME_EXTENTS"], env=self.x.env(),
                                 capture_output=True, text=True).stdout
        self.assertIn("0, 0, 0, 0", extents)  # no frame or title of the window manager's
        self.restore()
        moved = lambda g: g[:2] == (NORMAL[0] + 60, NORMAL[1] + 40)  # noqa: E731
        self.drag(300, 15, 60, 40, moved, "the moved window")
        self.wait_geometry(moved, "the moved window")
        g = self.geometry()
        wider = lambda n: n == (g[0], g[1], g[2] + 40, g[3])  # noqa: E731
        self.drag(g[2] - 3, g[3] // 2, 40, 0, wider, "the wider window")
        self.wait_geometry(wider, "the wider window")
        self.click(300, 15, repeat=2)
        self.wait_geometry(self.maximised, "the work area")
        self.click(self.min_x(), 15)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in subprocess.run(
            ["xprop", "-id", win, "_NET_WM_STATE"], env=self.x.env(), capture_output=True, text=True).stdout,
            what="the iconified window")


class OnASmallScreen(ChromeCase):
    """800 x 600: the designed window does not fit."""
    base_screen = (800, 600)

    def test_the_restored_window_fits_inside_the_screen(self):
        self.wait_geometry(self.maximised, "the screen")
        self.click(self.max_x(), 15)
        self.move(300, 200)
        # Restored: the maximise image and the strips (the designed size would not fit).
        self.wait_pixel(self.max_x() - 8, 8, test_skin.colour("MAX"))
        self.wait_pixel(1, 31, test_skin.colour("LEFTTOP"))
        x, y, w, h = self.geometry()
        self.assertTrue(x >= 0 and y >= 0 and x + w <= self.screen[0] and y + h <= self.screen[1],
                        "the window %s on a screen of %s" % ((x, y, w, h), self.screen))
        # Its caption bar is on the screen: its buttons answer, and close closes.
        self.move(self.close_x(), 15)
        self.wait_pixel(self.close_x() - 8, 8, test_skin.colour("CLOSE3"))
        self.p.xdotool("click", 1)
        self.assertEqual(self.p.proc.wait(20), 0)


class OnASmallScreenUnderAWindowManager(OnASmallScreen):
    window_manager = "openbox"

class WindowMenu(ChromeCase):
    """The window menu where the desktop offers none (no window manager here; openbox below)."""

    def open_menu_at(self, x, y):
        """Right-clicks (x, y) of the window; the menu that opened."""
        self.move(x, y)
        self.p.xdotool("click", 3)
        return wait_until(lambda: self.menus(), what="the window menu")[0]

    def choose_last_line(self, menu):
        """Clicks the menu's last line (关闭): seven lines of one height, in a thin frame."""
        mx, my, mw, mh = menu
        self.p.xdotool("mousemove", "--sync", mx + mw // 2, my + mh - mh // 14 - 2)
        self.p.xdotool("click", 1)

    def test_a_right_click_on_the_caption_opens_the_menu_at_the_pointer_and_its_close_line_ends_the_program(self):
        g = self.wait_geometry(self.maximised, "the work area")
        self.assertEqual(self.menus(), [])
        mx, my, _, _ = menu = self.open_menu_at(300, 15)
        self.assertLessEqual(abs(mx - (g[0] + 300)) + abs(my - (g[1] + 15)), 6, menu)
        self.assertIsNone(self.p.proc.poll())
        self.choose_last_line(menu)
        self.assertEqual(self.p.proc.wait(20), 0)

    def test_a_right_click_on_the_caption_text_opens_the_menu_too_and_escape_leaves_the_window_as_it_was(self):
        g = self.wait_geometry(self.maximised, "the work area")
        self.open_menu_at(40, 12)  # on the caption text
        self.p.xdotool("key", "Escape")
        wait_until(lambda: not self.menus(), what="the menu to go")
        # The page the menu covered is drawn again (below the toolbar, inside the menu's place).
        self.wait_pixel(60, 150, (255, 255, 255))
        self.assertEqual(self.geometry(), g)
        self.assertIsNone(self.p.proc.poll())

    def test_alt_space_opens_the_menu_under_the_bars_left_end_and_alt_f4_ends_the_program(self):
        g = self.wait_geometry(self.maximised, "the work area")
        self.p.xdotool("key", "--clearmodifiers", "alt+space")
        mx, my, _, _ = wait_until(lambda: self.menus(), what="the window menu")[0]
        self.assertEqual((mx, my), (g[0], g[1] + 30))  # below the 30 px bar
        self.p.xdotool("key", "Escape")
        wait_until(lambda: not self.menus(), what="the menu to go")
        self.assertIsNone(self.p.proc.poll())
        self.p.xdotool("key", "--clearmodifiers", "alt+F4")
        self.assertEqual(self.p.proc.wait(20), 0)


class WindowMenuUnderAWindowManager(WindowMenu):
    """openbox offers no menu of its own to a program that asks: ours shows; its keyboard move is
    openbox's. Its Alt+F4 and Alt+Space are its own keys (a close request, its client menu)."""
    window_manager = "openbox"

    # The keys never reach the program under openbox: its own test follows.
    test_alt_space_opens_the_menu_under_the_bars_left_end_and_alt_f4_ends_the_program = None

    def test_move_runs_the_window_managers_keyboard_move_and_alt_f4_closes(self):
        self.wait_geometry(self.maximised, "the work area")
        before = self.restore()
        self.open_menu_at(300, 15)
        # 还原 is greyed in the normal state: the first line Down picks is 移动.
        self.p.xdotool("key", "Down", "Return")
        wait_until(lambda: not self.menus(), what="the menu to go")
        self.p.xdotool("key", "Right", "Right", "Right", "Down", "Down")
        self.wait_geometry(lambda g: g[0] > before[0] and g[1] > before[1], "the window moved by the keys")
        self.p.xdotool("key", "Return")
        self.assertEqual(self.geometry()[2:], before[2:])
        self.p.xdotool("key", "--clearmodifiers", "alt+F4")
        self.assertEqual(self.p.proc.wait(20), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
