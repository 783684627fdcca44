"""The real program with its default skin at a desktop scale of 2, with no window manager: every
picture of the caption bar, the border strips and the toolbar is on the screen device pixel for
device pixel as its twin at twice the density (the skin's KEY@2x pictures, toolbar_2x.png), and
the caption's icon is the 32-pixel one; not the 1x pictures with each pixel doubled."""

import os
import subprocess
import tempfile
import unittest

from e2e_support import Program, Recorder, Xvfb, parse_ppm, wait_until

EXE = os.environ["TM_EXE"]
SCALE = 2
SCREEN = (1280 * SCALE, 800 * SCALE)
# The designed window, centred on the screen, in pixels of the desktop (half the device pixels).
NORMAL = (128, 74, 1024, 652)
PAGE = b"<html><body style='margin:0;background:#ffffff'>page</body></html>"
# Metrics of the default skin (resources/skin/skin.manifest).
FROM_RIGHT, FROM_TOP, GAP, BUTTON_W = 4, 4, 2, 22
CAPTION_H, END_W, STRIP = 28, 8, 4
# The toolbar picture's place in the window (Frame1 at 120,480 twips, Picture2 at 120,240 in it).
TOOLBAR_AT = (16, 48)


def read_png(path):
    """(width, height, RGB bytes) of a picture; transparency composed over `over` is not needed:
    every picture compared here is opaque."""
    return parse_ppm(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True, capture_output=True).stdout)


def doubled(picture):
    width, height, data = picture
    rows = []
    for y in range(height):
        row = b"".join(data[(y * width + x) * 3:(y * width + x) * 3 + 3] * 2 for x in range(width))
        rows += [row, row]
    return 2 * width, 2 * height, b"".join(rows)


def region(shot, left, top, width, height):
    sw, _, data = shot
    return width, height, b"".join(data[((top + y) * sw + left) * 3:((top + y) * sw + left + width) * 3]
                                   for y in range(height))


def differences(a, b):
    """How many pixels of two pictures of one size differ, or None when the sizes differ."""
    if a[:2] != b[:2]:
        return None
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])


class SharpAtScale2(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb(*SCREEN)
        cls.addClassCleanup(cls.x.stop)
        cls.server = Recorder()
        cls.addClassCleanup(cls.server.stop)
        cls.server.page("/soft/tmall.htm", ("http://%s/home.htm#0#淘宝商城" % cls.server.host).encode("gbk"))
        cls.server.page("/home.htm", PAGE)
        # The default skin's pictures as skinpack extract unpacks them: KEY.png, and KEY_2x.png for KEY@2x.
        cls.art = tempfile.mkdtemp(prefix="tm_sharp_art_")
        skin = os.path.join(os.path.dirname(EXE), "skin.jss")
        subprocess.run([os.environ["TM_SKINPACK"], "extract", skin, cls.art], check=True)

    def setUp(self):
        host = self.server.host
        self.p = Program(EXE, {"maker_host": host, "search_host": host, "channel_host": host})
        self.p.start(self.x, {"GDK_SCALE": str(SCALE)})
        self.addCleanup(self.p.stop)
        self.p.xdotool("mousemove", "--sync", SCREEN[0] // 2, SCREEN[1] - 200)

    def picture(self, key, twice):
        return read_png(os.path.join(self.art, key + ("_2x" if twice else "") + ".png"))

    def check_pieces(self, pieces):
        """Each (key, x, y[, first column]) in pixels of the window: the screen there shows KEY@2x,
        device pixel for device pixel (from its first visible column: the close button covers the
        right end's left part). Gives the keys whose twin differs from the picture doubled (those
        the check tells apart from a doubling)."""
        gx, gy, _, _ = self.p.window_geometry()
        told_apart = []
        last = {}

        def all_shown():
            shot = self.x.screenshot()
            for key, x, y, *first in pieces:
                skip = SCALE * (first[0] if first else 0)
                twin = self.picture(key, True)
                twin = region(twin, skip, 0, twin[0] - skip, twin[1])
                shown = region(shot, gx + SCALE * x + skip, gy + SCALE * y, twin[0], twin[1])
                last[key] = differences(shown, twin)
                if last[key] != 0:
                    return False
            return True

        try:
            wait_until(all_shown, 30, "the twins on the screen")
        except AssertionError:
            self.fail("pixels that differ from the 2x art, by key: %s" % last)
        for key, *_ in pieces:
            if differences(doubled(self.picture(key, False)), self.picture(key, True)):
                told_apart.append(key)
        return told_apart

    def test_the_maximised_bar_and_the_toolbar_show_their_twins(self):
        wait_until(lambda: self.p.window_geometry()[2:] == SCREEN, 30, "the window maximised over the screen")
        w = SCREEN[0] // SCALE
        close = w - BUTTON_W - FROM_RIGHT
        told_apart = self.check_pieces([
            ("TOPLEFT", 0, 0), ("TOPMID", 400, 0), ("TOPMID", 800, 0), ("TOPRIGHT", w - END_W, 0, END_W - FROM_RIGHT),
            ("CLOSE", close, FROM_TOP), ("RES1", close - GAP - BUTTON_W, FROM_TOP),
            ("MIN", close - 2 * (GAP + BUTTON_W), FROM_TOP),
        ])
        # The twins of these are drawn anew on the finer grid, so the check tells them from a doubling.
        self.assertEqual(told_apart, ["TOPLEFT", "TOPMID", "TOPMID", "TOPRIGHT", "CLOSE", "RES1", "MIN"])
        gx, gy, _, _ = self.p.window_geometry()
        shot = self.x.screenshot()
        toolbar = read_png(os.path.join(os.path.dirname(os.environ["TM_TOOLBAR"]), "toolbar_2x.png"))
        shown = region(shot, gx + SCALE * TOOLBAR_AT[0], gy + SCALE * TOOLBAR_AT[1], toolbar[0], toolbar[1])
        self.assertEqual(differences(shown, toolbar), 0, "the toolbar from its 2x picture")
        self.assertGreater(differences(doubled(read_png(os.environ["TM_TOOLBAR"])), toolbar), 1000)
        # The icon (16 x 16 at 8,7): the 32-pixel icon composed over the bar's middle, each channel
        # within 2 of that (cairo composes premultiplied), where the 16-pixel one doubled is far off.
        icon = self.icon_over_bar(32)
        shown = region(shot, gx + SCALE * 8, gy + SCALE * 7, 32, 32)
        worst = max(abs(a - b) for a, b in zip(shown[2], icon[2]))
        self.assertLessEqual(worst, 2, "the icon from its 32-pixel picture")
        self.assertGreater(max(abs(a - b) for a, b in zip(doubled(self.icon_over_bar(16))[2], icon[2])), 40)

    def icon_over_bar(self, size):
        """The icon of `size` pixels composed over the caption's middle tile at the icon's place
        (rows 7 to 23 of the bar), as a picture of size x size device pixels: the 2x tile for the
        32-pixel icon, the 1x tile for the 16-pixel one."""
        twice = size == 32
        path = os.environ["TM_ICON"].replace("icon-32", "icon-%d" % size)
        rgba = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
        tile = self.picture("TOPMID", twice)
        top = 7 * (2 if twice else 1)
        out = bytearray()
        for y in range(size):
            for x in range(size):
                r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
                i = ((top + y) * tile[0] + x % tile[0]) * 3
                out += bytes(round((c * a + t * (255 - a)) / 255) for c, t in zip((r, g, b), tile[2][i:i + 3]))
        return size, size, bytes(out)

    def test_the_restored_window_shows_the_strips_and_the_maximise_button_from_their_twins(self):
        wait_until(lambda: self.p.window_geometry()[2:] == SCREEN, 30, "the window maximised over the screen")
        w = SCREEN[0] // SCALE
        restore_x = w - FROM_RIGHT - BUTTON_W - GAP - BUTTON_W // 2
        self.p.xdotool("mousemove", "--sync", SCALE * restore_x, SCALE * (FROM_TOP + 10))
        self.p.xdotool("click", 1)
        normal = tuple(SCALE * n for n in NORMAL)
        wait_until(lambda: self.p.window_geometry() == normal, 30, "the normal bounds")
        # Away from the buttons, so each shows its normal look.
        self.p.xdotool("mousemove", "--sync", SCREEN[0] // 2, SCREEN[1] - 200)
        w, h = NORMAL[2], NORMAL[3]
        close = w - BUTTON_W - FROM_RIGHT
        told_apart = self.check_pieces([
            ("MAX", close - GAP - BUTTON_W, FROM_TOP), ("CLOSE", close, FROM_TOP),
            ("LEFTTOP", 0, CAPTION_H), ("LEFTMID", 0, CAPTION_H + 200), ("RIGHTTOP", w - STRIP, CAPTION_H),
            ("RIGHTMID", w - STRIP, CAPTION_H + 200), ("LEFTBOT", 0, h - STRIP),
            ("BOTTOM", 400, h - STRIP), ("RIGHTBOT", w - END_W, h - STRIP),
        ])
        # The straight strips and the bottom right corner fall on whole pixels at either density; the
        # bottom left corner's diagonal is finer. (The bottom strip spans the window's width, the
        # side strips stand above it.)
        self.assertEqual(told_apart, ["MAX", "CLOSE", "LEFTBOT"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
