"""The real program as assistive technology sees it, on an accessibility bus of the test's own (a
session bus, at-spi-bus-launcher and the registry it starts), walked with pyatspi at a desktop
scale of 1 and of 2: every shown control named with its role, the caption bar's drawn buttons as
push buttons at their drawn zones (GTK reports logical pixels), their "click" actions, no hidden
control, Tab going through the toolbar and the page in the order of the screen from where Ctrl+L
and F6 put the focus, a toolbar face with the focus showing a ring and running on Space or Enter,
and the caption's commands run from the window menu with the keyboard alone."""

import json
import os
import subprocess
import unittest

from e2e_support import AccessibilityBus, SessionBus, pixel, wait_for, wait_until
import test_chrome
import test_skin

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_probe.py")
# pyatspi is Debian's package for Debian's own interpreter, whichever runs the tests.
PROBE_PYTHON = "/usr/bin/python3"
SKIN = test_skin.PIECES
OFF = test_skin.OFFSETS
# The start page (the engine reads pages without a charset as GBK): one link, its only stop for Tab.
PAGE = "<html><body style='margin:0;background:#ffffff'><a href='/other.htm'>商品</a></body></html>".encode("gbk")


class AccessibilityCases:
    """The cases; a class below says at which desktop scale they run."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bus = SessionBus()
        cls.addClassCleanup(cls.bus.stop)
        cls.a11y = AccessibilityBus(cls.x, cls.bus)
        cls.addClassCleanup(cls.a11y.stop)
        cls.server.page("/home.htm", PAGE)

    def session_bus(self):
        return self.bus.address

    def prepare(self):
        self.p.accessible = True
        self.home_loads = self.server.paths().count("/home.htm")  # before this start

    def probe(self, *args):
        out = subprocess.run(self.a11y.client(PROBE_PYTHON, PROBE) + list(args), env=self.a11y.env,
                             capture_output=True, text=True, timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        return json.loads(out.stdout)

    def tree(self):
        return self.probe("tree")

    def wait_tree(self, ok, what):
        return wait_for(self.tree, ok, what, show=lambda tree: [(n["name"], n["role"]) for n in tree])

    @staticmethod
    def named(tree, name, role=None):
        """The objects on the screen (a hidden find bar's are not) of that name and role."""
        return [n for n in tree if n["name"] == name and (role is None or n["role"] == role) and
                "showing" in n["states"]]

    def buttons_shown(self, names):
        return lambda tree: all(self.named(tree, n, "push button") for n in names)

    def bar(self, tree):
        """The caption bar: the parent of the close button."""
        close = self.named(tree, "关闭", "push button")[0]
        return next(n for n in tree if n["path"] == close["path"][:-1])

    def logical_window(self):
        gx, gy, gw, gh = self.geometry()
        return gx // self.scale, gy // self.scale, gw // self.scale, gh // self.scale

    def zones(self, restore):
        """The drawn zones of the buttons in the bar's logical pixels, for a bar `width` wide."""
        width = self.logical_window()[2]
        close_w, close_h = SKIN["CLOSE"][:2]
        max_w = SKIN["RES1" if restore else "MAX"][0]
        min_w, min_h = SKIN["MIN"][:2]
        close_x = width - OFF["FROMRIGHT"] - close_w
        max_x = close_x - OFF["ICONSPACE"] - max_w
        min_x = max_x - OFF["ICONSPACE"] - min_w
        top = OFF["FROMTOP"]
        return {"关闭": (close_x, top, close_w, close_h), "还原" if restore else "最大化": (max_x, top, max_w, close_h),
                "最小化": (min_x, top, min_w, min_h)}

    def check_zones(self, tree, restore):
        wx, wy, _, _ = self.logical_window()
        bar = self.bar(tree)
        title = self.p.xdotool("getwindowname", self.p.visible_windows()[0]).strip()
        self.assertEqual(bar["name"], title)
        # Below the bar the title once, as the caption's label (its shadow and the icon are drawn
        # for the eye only), beside the buttons.
        below = [n for n in tree if n["path"][:len(bar["path"])] == bar["path"] and n is not bar]
        self.assertEqual([n["role"] for n in below if n["name"] == title], ["label"])
        for child in (n for n in below if len(n["path"]) == len(bar["path"]) + 1):
            holds = [n for n in below if n["path"][:len(child["path"])] == child["path"] and n is not child]
            self.assertTrue(child["name"] or holds, "an unnamed object without content: %s" % child)
        self.assertLessEqual(abs(bar["extents"][0] - wx), 1)
        self.assertLessEqual(abs(bar["extents"][1] - wy), 1)
        for name, (x, y, w, h) in self.zones(restore).items():
            with self.subTest(button=name):
                found = self.named(tree, name, "push button")
                self.assertEqual(len(found), 1, name)
                b = found[0]
                self.assertEqual(b["path"][:-1], bar["path"])
                self.assertEqual(b["actions"], ["click"])
                self.assertIn("enabled", b["states"])
                bx, by, bw, bh = b["extents"]
                for got, want in ((bx, wx + x), (by, wy + y), (bw, w), (bh, h)):
                    self.assertLessEqual(abs(got - want), 1, "%s: %s against %s" % (name, b["extents"], (x, y, w, h)))

    # ---- the cases ----

    def test_the_caption_buttons_are_push_buttons_at_their_drawn_zones_and_click_restores_and_maximises(self):
        tree = self.wait_tree(self.buttons_shown(["最小化", "还原", "关闭"]), "the caption's buttons")
        self.assertFalse(self.named(tree, "最大化"))
        self.check_zones(tree, restore=True)
        self.assertEqual(self.probe("do", "还原"), True)
        self.wait_geometry(lambda g: g == self.normal, "the normal bounds after 还原")
        tree = self.wait_tree(self.buttons_shown(["最大化"]), "最大化 in the restore button's place")
        self.assertFalse(self.named(tree, "还原"))
        self.check_zones(tree, restore=False)
        self.assertEqual(self.probe("do", "最大化"), True)
        self.wait_geometry(self.maximised, "the work area after 最大化")
        self.wait_tree(self.buttons_shown(["还原"]), "还原 again")

    def test_click_on_close_ends_the_program(self):
        self.wait_tree(self.buttons_shown(["关闭"]), "the close button")
        self.assertEqual(self.probe("do", "关闭"), True)
        self.assertEqual(self.p.proc.wait(30), 0)

    def menu_lines(self):
        """The lines of the window menu on the screen, in order: [] while none shows."""
        return [n for n in self.tree() if n["role"] in ("menu item", "check menu item") and "showing" in n["states"]]

    def run_menu_line(self, name):
        """Runs the window menu's line `name` with the keyboard alone: Alt+Space opens the menu
        with its first usable line chosen, Down goes to the next usable one, Return runs it."""
        self.p.xdotool("key", "--window", self.p.visible_windows()[0], "--clearmodifiers", "alt+space")
        lines = wait_for(self.menu_lines, lambda l: any("selected" in n["states"] for n in l), "the window menu")
        usable = [n["name"] for n in lines if "enabled" in n["states"]]
        self.assertIn(name, usable)
        chosen = next(n["name"] for n in lines if "selected" in n["states"])
        for _ in range(usable.index(name) - usable.index(chosen)):
            self.p.xdotool("key", "Down")
        wait_for(self.menu_lines, lambda l: any(n["name"] == name and "selected" in n["states"] for n in l),
                 name + " chosen", show=lambda l: [(n["name"], n["states"]) for n in l])
        self.p.xdotool("key", "Return")
        wait_for(self.menu_lines, lambda l: not l, "the menu to go")

    def test_the_caption_commands_run_from_the_keyboard_alone(self):
        # No window manager runs: the window menu is the program's, and 最小化 is greyed there (a
        # minimise would change nothing on the screen).
        self.wait_tree(self.buttons_shown(["还原"]), "the caption's buttons")
        self.run_menu_line("还原")
        self.wait_geometry(lambda g: g == self.normal, "the normal bounds after 还原")
        self.wait_tree(self.buttons_shown(["最大化"]), "最大化 in the restore button's place")
        self.run_menu_line("最大化")
        self.wait_geometry(self.maximised, "the work area after 最大化")
        self.run_menu_line("总在最前")
        self.p.xdotool("key", "--window", self.p.visible_windows()[0], "--clearmodifiers", "alt+space")
        wait_for(self.menu_lines, lambda l: any(n["name"] == "总在最前" and "checked" in n["states"] for n in l),
                 "总在最前 checked")
        self.p.xdotool("key", "Escape")
        wait_for(self.menu_lines, lambda l: not l, "the menu to go")
        self.run_menu_line("关闭")
        self.assertEqual(self.p.proc.wait(30), 0)

    def test_the_controls_are_named_with_their_roles_and_hidden_ones_are_not_there(self):
        tree = self.wait_tree(self.buttons_shown(["后退"]), "the toolbar")
        for name, role in (("后退", "push button"), ("前进", "push button"), ("停止", "push button"),
                           ("刷新", "push button"), ("主页", "push button"), ("商品类目", "combo box"),
                           ("商品名称", "text"), ("品牌或店铺", "combo box"), ("品牌或店铺", "text"),
                           ("搜 索", "push button"), ("TOP店铺", "push button"), ("商城品牌大全", "push button")):
            with self.subTest(name=name, role=role):
                found = self.named(tree, name, role)
                self.assertTrue(found, "no %s %s (showing)" % (role, name))
                if role == "push button":
                    self.assertIn("click", found[0]["actions"])
                    self.assertIn("focusable", found[0]["states"])
        self.assertEqual(len(self.named(tree, "搜 索", "push button")), 2)
        self.assertEqual(self.named(tree, "商品名称", "text")[0]["relations"].get("labelled by"), ["商城商品搜索"])
        # The brand field, not the selector's own text.
        selector = self.named(tree, "品牌或店铺", "combo box")[0]["path"]
        [field] = [n for n in self.named(tree, "品牌或店铺", "text") if n["path"][:len(selector)] != selector]
        self.assertEqual(field["relations"].get("labelled by"), ["品牌搜索"])
        # The status line: a status bar that takes neither the focus nor typing.
        status = [n for n in tree if n["role"] == "status bar" and "showing" in n["states"]]
        self.assertEqual(len(status), 1, [n["role"] for n in tree])
        self.assertFalse({"focusable", "editable"} & set(status[0]["states"]), status[0])
        # The harvest button is hidden: not there at all.
        self.assertFalse(self.named(tree, "得到商城栏目"))
        # Whatever shows has real extents, not the far-off place of a widget never placed.
        for n in tree:
            if n["extents"] and "showing" in n["states"]:
                self.assertGreater(n["extents"][0], -100000, n)

    def focused(self):
        return self.probe("focused")

    def wait_focus(self, name, role, what):
        return wait_for(self.focused, lambda f: f and name in (f["name"], f["parent"]) and f["role"] == role, what)

    def test_ctrl_l_and_f6_focus_the_product_field_and_tab_follows_the_screen(self):
        self.wait_tree(self.buttons_shown(["后退"]), "the toolbar")
        window = self.p.visible_windows()[0]
        for key in ("ctrl+l", "F6"):
            with self.subTest(key=key):
                self.p.xdotool("mousemove", "--sync", self.screen[0] // 2, self.screen[1] // 2)
                self.p.xdotool("key", "--window", window, "Tab")  # the focus somewhere else first
                self.p.xdotool("key", "--window", window, key)
                f = self.wait_focus("商品名称", "text", "the product field after " + key)
                self.assertEqual(f["selection"], [0, len(f["text"])])
        forward = [("搜 索", "push button"), ("TOP店铺", "push button"), ("品牌或店铺", "text"),
                   ("品牌或店铺", "text"), ("搜 索", "push button"), ("商城品牌大全", "push button")]
        seen = []
        for name, role in forward:
            self.p.xdotool("key", "--window", window, "Tab")
            seen.append(self.wait_focus(name, role, "%s after %s" % (name, seen)))
        # The brand selector's text first, then the brand field: two different objects.
        self.assertEqual((seen[2]["text"], seen[3]["text"]), ("品牌", "输入品牌名称"))
        # Then the page (whose objects the web process keeps): first the page itself, where no
        # object has the focus, then its link; the Tab after the link leaves the page for the
        # first of the toolbar's faces, and Shift+Tab comes back the same way. Each key that
        # leaves the page moves the focus by one stop, and the page takes the next key again.
        for key, stops in (("Tab", [None, "商品", "后退"]), ("shift+Tab", [None, "商品", "商城品牌大全"]),
                           ("Tab", [None, "商品", "后退"])):
            for stop in stops:
                self.p.xdotool("key", "--window", window, key)
                what = "%s after %s" % (stop or "the page", key)
                if stop is None:
                    wait_for(self.focused, lambda f: f is None, what)
                else:
                    self.wait_focus(stop, "push button" if stop != "商品" else "link", what)
        # Back from the product field: the category list, then the toolbar faces right to left.
        self.p.xdotool("key", "--window", window, "ctrl+l")
        self.wait_focus("商品名称", "text", "the product field again")
        backward = [("商品类目", "text"), ("主页", "push button"), ("刷新", "push button"), ("停止", "push button"),
                    ("前进", "push button"), ("后退", "push button")]
        for name, role in backward:
            self.p.xdotool("key", "--window", window, "shift+Tab")
            self.wait_focus(name, role, name + " going back")

    def face_pixels(self, face):
        """The screen's pixels over a toolbar face (its extents are logical pixels)."""
        x, y, w, h = (v * self.scale for v in face["extents"])
        shot = self.x.screenshot()
        return [pixel(shot, px, py) for py in range(y, y + h) for px in range(x, x + w)]

    def test_a_face_with_the_keyboards_focus_shows_a_ring_and_space_or_enter_runs_it(self):
        tree = self.wait_tree(self.buttons_shown(["主页"]), "the toolbar")
        home = self.named(tree, "主页", "push button")[0]
        wait_until(lambda: self.server.paths().count("/home.htm") > self.home_loads, what="the start page")
        window = self.p.visible_windows()[0]
        plain = self.face_pixels(home)
        self.p.xdotool("key", "--window", window, "ctrl+l")
        self.wait_focus("商品名称", "text", "the product field")
        for _ in range(2):
            self.p.xdotool("key", "--window", window, "shift+Tab")
        self.wait_focus("主页", "push button", "主页")
        wait_until(lambda: self.face_pixels(home) != plain, what="a focus ring on 主页")
        # Space on 主页 opens the home page again, Enter on 刷新 loads it again.
        loads = self.server.paths().count("/home.htm")
        self.p.xdotool("key", "--window", window, "space")
        wait_until(lambda: self.server.paths().count("/home.htm") > loads, what="the home page after Space on 主页")
        self.p.xdotool("key", "--window", window, "shift+Tab")
        self.wait_focus("刷新", "push button", "刷新")
        wait_until(lambda: self.face_pixels(home) == plain, what="主页 without its ring")
        loads = self.server.paths().count("/home.htm")
        self.p.xdotool("key", "--window", window, "Return")
        wait_until(lambda: self.server.paths().count("/home.htm") > loads, what="the page again after Enter on 刷新")


class Scale1(AccessibilityCases, test_chrome.ChromeCase):
    scale = 1


class Scale2(AccessibilityCases, test_chrome.ChromeCase):
    scale = 2


if __name__ == "__main__":
    unittest.main(verbosity=2)
