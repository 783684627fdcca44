"""The Debian package: cpack -G DEB makes tmall-desktop_VERSION_ARCH.deb, whose control fields name
the libraries the binaries need and a CJK font, and whose files are the installed tree; Debian's
own checks (lintian) find no error in it and no warning that README's packaging section does not
explain."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["TM_BUILD_DIR"]
VERSION = os.environ["TM_VERSION"]
APP_ID = os.environ["TM_APP_ID"]
MAINTAINER = os.environ["TM_MAINTAINER"]
SOURCE = os.environ["TM_SOURCE_DIR"]
DOC = "./usr/share/doc/tmall-desktop/"


def explained_lintian_tags():
    """The tags README's packaging section explains, one `tag` in backquotes at the start of a
    list item each."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    section = readme.split("\n## Packaging\n", 1)[1].split("\n## ", 1)[0]
    return set(re.findall(r"^- `([a-z0-9-]+)`", section, re.M))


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
        self.assertEqual(self.field("Maintainer"), MAINTAINER)
        self.assertNotIn("localhost", MAINTAINER)

    def test_files(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, check=True).stdout
        entries = {}
        for line in listing.splitlines():
            parts = line.split(None, 5)
            entries[parts[5].split(" -> ")[0]] = parts[0]
        self.assertEqual(entries["./usr/bin/tmall-desktop"][0], "l")
        self.assertIn("./usr/bin/tmall-desktop -> ../lib/tmall-desktop/tmall-desktop", listing)
        expected = ["./usr/lib/tmall-desktop/tmall-desktop", "./usr/lib/tmall-desktop/modules/tmall-desktop-http.so",
                    "./usr/lib/tmall-desktop/modules/tmall-desktop-window.so",
                    "./usr/lib/tmall-desktop/skin.jss",
                    "./usr/lib/tmall-desktop/cat.txt", "./usr/bin/skinpack", "./usr/bin/cat-harvest",
                    "./usr/share/applications/%s.desktop" % APP_ID,
                    "./usr/share/metainfo/%s.metainfo.xml" % APP_ID, "./usr/share/man/man1/tmall-desktop.1.gz",
                    "./usr/share/man/man1/skinpack.1.gz", "./usr/share/man/man1/cat-harvest.1.gz",
                    DOC + "copyright", DOC + "changelog.gz"]
        expected += ["./usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in (16, 24, 32, 48, 64, 128, 256)]
        for path in expected:
            self.assertIn(path, entries)
            self.assertEqual(entries[path][0], "-", path)
        self.assertEqual(entries["./usr/lib/tmall-desktop/tmall-desktop"], "-rwxr-xr-x")
        # Only the program's own files: nothing of the tests, nor anything outside /usr.
        files = [p for p, mode in entries.items() if mode[0] != "d"]
        self.assertEqual(sorted(files), sorted(expected + ["./usr/bin/tmall-desktop"]))


    def unpacked(self, path):
        folder = os.path.join(self.out, "tree")
        if not os.path.isdir(folder):
            subprocess.run(["dpkg-deb", "-x", self.deb, folder], check=True)
        with open(os.path.join(folder, path), "rb") as f:
            return f.read()

    def test_copyright_is_machine_readable_with_the_licence_of_the_repository(self):
        text = self.unpacked(DOC + "copyright").decode("utf-8")
        paragraphs = text.rstrip("\n").split("\n\n")
        self.assertEqual(paragraphs[0].splitlines()[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertIn("Upstream-Name: tmall-desktop", paragraphs[0])
        files = paragraphs[1].splitlines()
        self.assertEqual(files[0], "Files: *")
        self.assertTrue(any(line.startswith("Copyright: ") for line in files))
        licence = [line for line in files if line.startswith("License: ")]
        self.assertEqual(len(licence), 1)
        body = files[files.index(licence[0]) + 1:]
        self.assertTrue(body and all(line.startswith(" ") for line in body), body)
        # The licence's text is LICENSE's, line by line ("." for an empty line).
        with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as f:
            expected = [line if line else "." for line in f.read().strip().split("\n")]
        self.assertEqual([line[1:] for line in body], expected)

    def test_changelog_is_debian_format_and_gzip_9n(self):
        data = self.unpacked(DOC + "changelog.gz")
        self.assertEqual(data[:3], b"\x1f\x8b\x08")
        self.assertEqual(data[3] & 0x08, 0, "no file name stored")
        self.assertEqual(data[4:8], b"\0\0\0\0", "no time stored")
        self.assertEqual(data[8], 2, "best compression")
        text = gzip.decompress(data).decode("utf-8")
        self.assertRegex(text.splitlines()[0], r"^tmall-desktop \(%s\) [a-z]+; urgency=[a-z]+$" % re.escape(VERSION))
        parsed = subprocess.run(["dpkg-parsechangelog", "-l-", "-SVersion"], input=text, capture_output=True,
                                text=True, check=True).stdout.strip()
        self.assertEqual(parsed, VERSION)  # native: no Debian revision
        trailer = subprocess.run(["dpkg-parsechangelog", "-l-", "-SMaintainer"], input=text, capture_output=True,
                                 text=True, check=True).stdout.strip()
        self.assertEqual(trailer, MAINTAINER)

    def test_no_ldconfig_in_the_maintainer_scripts(self):
        control = os.path.join(self.out, "control")
        subprocess.run(["dpkg-deb", "-e", self.deb, control], check=True)
        for name in ("postinst", "postrm", "triggers"):
            path = os.path.join(control, name)
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    self.assertNotIn("ldconfig", f.read(), name)

    def test_lintian_finds_no_error_and_no_unexplained_warning(self):
        run = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb], capture_output=True, text=True)
        tags = re.findall(r"^([EW]): tmall-desktop(?: \w+)?: ([a-z0-9-]+)", run.stdout, re.M)
        # Its own verdict too: status 0 is no tag at or above an error.
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        errors = [t for kind, t in tags if kind == "E"]
        self.assertEqual(errors, [], run.stdout)
        explained = explained_lintian_tags()
        unexplained = [t for kind, t in tags if kind == "W" and t not in explained]
        self.assertEqual(unexplained, [], run.stdout)


if __name__ == "__main__":
    unittest.main()
