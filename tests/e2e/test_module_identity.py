"""A module of another build (here: the same sources with a StartUp of another layout) is refused
at its entry: a message on standard error names it, and the program ends with status 1, no crash."""

import os
import shutil
import unittest

from e2e_support import MODULE_FOLDER, Program, Recorder

EXE = os.environ["TM_EXE"]
OTHER_LAYOUT = os.environ["TM_OTHER_LAYOUT"]
CONFIGURATION_PATH = "/soft/tmall.htm"


class NoDisplay:
    """The environment of a start without a display: the refusal comes before the window system."""

    def env(self):
        e = dict(os.environ)
        e.pop("DISPLAY", None)
        e.pop("WAYLAND_DISPLAY", None)
        return e


class ModuleOfAnotherBuild(unittest.TestCase):
    def test_each_module_of_another_layout_is_refused(self):
        # (module, whether the configuration request goes before that module's refusal)
        cases = [("tmall-desktop-http.so", False), ("tmall-desktop-window.so", True)]
        for module, requested in cases:
            with self.subTest(module=module):
                server = Recorder()
                self.addCleanup(server.stop)
                p = Program(EXE, {"maker_host": server.host, "search_host": server.host,
                                  "channel_host": server.host})
                self.addCleanup(p.stop)
                shutil.copy(os.path.join(OTHER_LAYOUT, module), os.path.join(p.dir, MODULE_FOLDER, module))
                with open(os.path.join(p.dir, "stderr.txt"), "w") as log:
                    status = p.launch(p.env(NoDisplay()), log).wait(120)
                stderr = p.stderr()
                self.assertEqual(status, 1, stderr)
                self.assertIn("tmall-desktop: %s 与本程序不属于同一构建" % module, stderr)
                self.assertIn("已拒绝载入", stderr)
                self.assertNotIn("display", stderr, "refused before the window system")
                if requested:
                    self.assertIsNotNone(server.wait_for(lambda r: r[0] == CONFIGURATION_PATH, 30))
                else:
                    self.assertEqual(server.paths(), [])


if __name__ == "__main__":
    unittest.main()
