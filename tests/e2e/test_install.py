"""The installed program: cmake --install into a temporary prefix, the tree it makes, the desktop
entry and the metainfo, and the installed program started with a user's own settings.ini."""

import configparser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

from e2e_support import Program, Recorder, Xvfb

BUILD = os.environ["TM_BUILD_DIR"]
VERSION = os.environ["TM_VERSION"]
APP_ID = os.environ["TM_APP_ID"]
TITLE = "天猫商城 桌面购物客户端"
SIZES = (16, 24, 32, 48, 64, 128, 256)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="tm_prefix_")
        os.chmod(cls.prefix, 0o755)  # the installed program runs as the test user (see Program)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def test_tree(self):
        folder = self.path("lib", "tmall-desktop")
        self.assertEqual(sorted(os.listdir(folder)), ["cat.txt", "modules", "skin.jss", "tmall-desktop"])
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "modules"))),
                         ["tmall-desktop-http.so", "tmall-desktop-window.so"])
        for name in ("cat.txt", "skin.jss"):
            with open(os.path.join(folder, name), "rb") as a, open(os.path.join(BUILD, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        link = self.path("bin", "tmall-desktop")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "../lib/tmall-desktop/tmall-desktop")
        self.assertEqual(os.path.realpath(link), os.path.realpath(os.path.join(folder, "tmall-desktop")))
        for tool in ("skinpack", "cat-harvest", "tmall-desktop"):
            self.assertTrue(os.access(self.path("bin", tool), os.X_OK), tool)
        for size in SIZES:
            icon = self.path("share", "icons", "hicolor", "%dx%d" % (size, size), "apps", APP_ID + ".png")
            self.assertEqual(png_size(icon), (size, size), icon)
        man = subprocess.run(["man", "-l", "-P", "cat", self.path("share", "man", "man1", "tmall-desktop.1.gz")],
                             capture_output=True, text=True, env=dict(os.environ, MANWIDTH="100"))
        self.assertEqual(man.returncode, 0, man.stderr)
        self.assertIn("settings.ini", man.stdout)
        self.assertIn(VERSION, man.stdout)
        # The keys of README's table, where downloads go, and every per-user folder.
        for part in ("KEYBOARD SHORTCUTS", "Alt+Left", "Ctrl+Shift+R", "Alt+Home", "Ctrl+F", "Ctrl+P", "Ctrl+W",
                     "DOWNLOADS", "~/Downloads", "XDG_DOWNLOAD_DIR", "$XDG_CONFIG_HOME/tmall-desktop/settings.ini",
                     "$XDG_DATA_HOME/tmall-desktop/cat.txt", "cookies.sqlite", "$XDG_CACHE_HOME/tmall-desktop/",
                     "-h"):
            self.assertIn(part, man.stdout)
        for tool in ("skinpack", "cat-harvest"):
            page = subprocess.run(["man", "-l", "-P", "cat", self.path("share", "man", "man1", tool + ".1.gz")],
                                  capture_output=True, text=True, env=dict(os.environ, MANWIDTH="100"))
            self.assertEqual((page.returncode, page.stderr), (0, ""), tool)
            self.assertIn("EXIT STATUS", page.stdout, tool)
            self.assertIn(VERSION, page.stdout, tool)

    def test_desktop_entry_and_metainfo_pass_their_validators(self):
        desktop = self.path("share", "applications", APP_ID + ".desktop")
        metainfo = self.path("share", "metainfo", APP_ID + ".metainfo.xml")
        for command in (["desktop-file-validate", desktop], ["appstreamcli", "validate", "--no-net", metainfo]):
            run = subprocess.run(command, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)

        entry = configparser.RawConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        e = entry["Desktop Entry"]
        self.assertEqual(e["Name[zh_CN]"], TITLE)
        self.assertTrue(e["Name"].isascii() and e["Comment"].isascii())
        self.assertIn("Comment[zh_CN]", e)
        self.assertEqual(e["Icon"], APP_ID)
        self.assertEqual(e["StartupWMClass"], APP_ID)
        self.assertEqual(e["X-TmallDesktop-Version"], VERSION)
        self.assertEqual(e["Exec"], "tmall-desktop")

        root = ET.parse(metainfo).getroot()
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        self.assertEqual(root.findtext("id"), APP_ID)
        self.assertEqual(root.findtext("launchable"), APP_ID + ".desktop")
        self.assertEqual(root.find("releases/release").get("version"), VERSION)
        summaries = {s.get(lang): s.text for s in root.findall("summary")}
        self.assertEqual(set(summaries), {None, "zh-CN"})
        # No screenshot until the project has a page of its own to serve one from: none rather than
        # an address that leads nowhere.
        self.assertIsNone(root.find("screenshots"))
        with open(metainfo, encoding="utf-8") as f:
            self.assertNotIn("example.", f.read())

    def test_version_and_help_through_the_link(self):
        exe = self.path("bin", "tmall-desktop")
        env = dict(os.environ, XDG_CONFIG_HOME="/cfg-of-the-test", XDG_DATA_HOME="/data-of-the-test")
        env.pop("DISPLAY", None)  # neither needs a display
        version = subprocess.run([exe, "--version"], capture_output=True, text=True, env=env)
        self.assertEqual((version.returncode, version.stdout), (0, "tmall-desktop %s\n" % VERSION))
        usage = subprocess.run([exe, "--help"], capture_output=True, text=True, env=env)
        self.assertEqual(usage.returncode, 0)
        # The program folder is the real executable's, not the link's.
        self.assertIn(self.path("lib", "tmall-desktop"), usage.stdout)
        self.assertIn("/cfg-of-the-test/tmall-desktop", usage.stdout)
        self.assertIn("/data-of-the-test/tmall-desktop", usage.stdout)
        refused = subprocess.run([exe, "--bogus"], capture_output=True, text=True, env=env)
        self.assertNotEqual(refused.returncode, 0)
        self.assertEqual(refused.stdout, "")
        self.assertIn("--bogus", refused.stderr)
        self.assertIn(usage.stdout, refused.stderr)

    def test_help_in_the_users_language_and_h_as_help(self):
        exe = self.path("bin", "tmall-desktop")
        env = dict(os.environ, XDG_CONFIG_HOME="/cfg-of-the-test", XDG_DATA_HOME="/data-of-the-test",
                   XDG_CACHE_HOME="/cache-of-the-test")
        env.pop("DISPLAY", None)
        for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
            env.pop(variable, None)
        for lang, heading, refusal in (("C.UTF-8", "Usage: tmall-desktop", "unrecognised argument"),
                                       ("zh_CN.UTF-8", "用法：tmall-desktop", "无法识别的参数")):
            with self.subTest(lang=lang):
                env["LANG"] = lang
                usage = subprocess.run([exe, "--help"], capture_output=True, text=True, env=env)
                self.assertEqual((usage.returncode, usage.stderr), (0, ""))
                self.assertTrue(usage.stdout.startswith(heading), usage.stdout)
                self.assertIn("/cache-of-the-test/tmall-desktop", usage.stdout)
                self.assertEqual(usage.stdout.isascii(), lang == "C.UTF-8", usage.stdout)
                short = subprocess.run([exe, "-h"], capture_output=True, text=True, env=env)
                self.assertEqual((short.returncode, short.stdout, short.stderr), (0, usage.stdout, ""))
                version = subprocess.run([exe, "--version"], capture_output=True, text=True, env=env)
                self.assertEqual((version.returncode, version.stdout), (0, "tmall-desktop %s\n" % VERSION))
                refused = subprocess.run([exe, "-x"], capture_output=True, text=True, env=env)
                self.assertEqual(refused.returncode, 2)
                self.assertIn(refusal, refused.stderr)
                self.assertIn(usage.stdout, refused.stderr)

    def test_installed_program_opens_the_page_the_users_settings_name(self):
        x = Xvfb()
        self.addCleanup(x.stop)
        server = Recorder()
        self.addCleanup(server.stop)
        server.page("/soft/tmall.htm", ("http://%s/home.htm#0#淘宝商城" % server.host).encode("gbk"))
        p = Program(self.path("bin", "tmall-desktop"),
                    {"maker_host": server.host, "search_host": server.host, "channel_host": server.host},
                    installed=True)
        self.addCleanup(p.stop)
        p.start(x)
        self.assertIsNotNone(server.wait_for(lambda r: r[0] == "/home.htm", 40), p.stderr())
        self.assertEqual(server.paths()[0], "/soft/tmall.htm")
        p.window_geometry()
        wid = p.visible_windows()[0]
        wm_class = subprocess.run(["xprop", "-id", wid, "WM_CLASS"], env=x.env(), capture_output=True,
                                  text=True).stdout
        self.assertEqual(wm_class.strip(), 'WM_CLASS(STRING) = "%s", "%s"' % (APP_ID, APP_ID))


if __name__ == "__main__":
    unittest.main()
