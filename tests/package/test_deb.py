"""The Debian package: cpack -G DEB makes tmall-desktop_VERSION_ARCH.deb, whose control fields name
the libraries the binaries need and a CJK font, and whose files are the installed tree."""

import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["TM_BUILD_DIR"]
VERSION = os.environ["TM_VERSION"]
APP_ID = os.environ["TM_APP_ID"]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="tm_deb_")
        run = subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                              "-B", cls.out], capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                              check=True).stdout.strip()
        cls.deb = os.path.join(cls.out, "tmall-desktop_%s_%s.deb" % (VERSION, arch))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True,
                              check=True).stdout.strip()

    def test_control_fields(self):
        self.assertTrue(os.path.exists(self.deb), os.listdir(self.out))
        self.assertEqual(self.field("Package"), "tmall-desktop")
        self.assertEqual(self.field("Version"), VERSION)
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").split(",")]
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libpng16-16", "libc6"):
            self.assertIn(library, depends)
        self.assertIn("fonts-wqy-zenhei", self.field("Recommends"))
        self.assertTrue(self.field("Maintainer"))

    def test_files(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, check=True).stdout
        entries = {}
        for line in listing.splitlines():
            parts = line.split(None, 5)
            entries[parts[5].split(" -> ")[0]] = parts[0]
        self.assertEqual(entries["./usr/bin/tmall-desktop"][0], "l")
        self.assertIn("./usr/bin/tmall-desktop -> ../lib/tmall-desktop/tmall-desktop", listing)
        expected = ["./usr/lib/tmall-desktop/tmall-desktop", "./usr/lib/tmall-desktop/tmall-desktop-http.so",
                    "./usr/lib/tmall-desktop/tmall-desktop-window.so",
                    "./usr/lib/tmall-desktop/skin.jss",
                    "./usr/lib/tmall-desktop/cat.txt", "./usr/bin/skinpack", "./usr/bin/cat-harvest",
                    "./usr/share/applications/%s.desktop" % APP_ID,
                    "./usr/share/metainfo/%s.metainfo.xml" % APP_ID, "./usr/share/man/man1/tmall-desktop.1.gz"]
        expected += ["./usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in (16, 24, 32, 48, 64, 128, 256)]
        for path in expected:
            self.assertIn(path, entries)
            self.assertEqual(entries[path][0], "-", path)
        self.assertEqual(entries["./usr/lib/tmall-desktop/tmall-desktop"], "-rwxr-xr-x")
        # Only the program's own files: nothing of the tests, nor anything outside /usr.
        files = [p for p, mode in entries.items() if mode[0] != "d"]
        self.assertEqual(sorted(files), sorted(expected + ["./usr/bin/tmall-desktop"]))


if __name__ == "__main__":
    unittest.main()
