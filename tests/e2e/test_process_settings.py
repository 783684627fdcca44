"""The real program under Xvfb, started as the desktop's menu starts it (with a launch id): every
write of the environment or the locale in the program's own process happens while it has one
thread, and the launch id reaches the window, which ends the desktop's launch feedback."""

import os
import shutil
import subprocess
import tempfile
import threading
import unittest

from e2e_support import Program, Recorder, Xvfb, wait_until

EXE = os.environ["TM_EXE"]
WRITE_LOG = os.environ["TM_WRITE_LOG_SHIM"]
LAUNCH_ID = "test-launch_TIME0"
CONFIGURATION_PATH = "/soft/tmall.htm"


def read_log(path):
    """(pid, threads, call, argument, effect) of each logged call."""
    entries = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            pid, threads, call, argument, effect = line.split()
            entries.append((int(pid), int(threads), call, argument, effect))
    return entries


class ProcessSettings(unittest.TestCase):
    def setUp(self):
        self.x = Xvfb()
        self.addCleanup(self.x.stop)
        self.server = Recorder()
        self.addCleanup(self.server.stop)
        # The configuration answer waits until the window shows: the request thread runs all along.
        self.held = threading.Event()
        self.addCleanup(self.held.set)
        self.server.page(CONFIGURATION_PATH, ("http://%s/home.htm#0#淘宝商城" % self.server.host).encode("gbk"),
                         hold=self.held)
        self.server.page("/home.htm", b"<html><body>home</body></html>")
        self.p = Program(EXE, {"maker_host": self.server.host, "search_host": self.server.host,
                               "channel_host": self.server.host})
        self.addCleanup(self.p.stop)
        logs = tempfile.mkdtemp(prefix="tm_e2e_log_")  # outlives the program's folder
        self.addCleanup(shutil.rmtree, logs, True)
        self.log = os.path.join(logs, "writes.log")
        # Where the program's user can read the library and write the log.
        self.shim = shutil.copy(WRITE_LOG, logs)
        self.p.give_to_user(logs)

    def test_no_write_with_a_second_thread_and_the_launch_id_reaches_the_window(self):
        self.p.start(self.x, extra_env={
            "LD_PRELOAD": self.shim, "TM_WRITE_LOG": self.log, "DESKTOP_STARTUP_ID": LAUNCH_ID,
            "LC_ALL": "C", "LANG": "C",
            # A sanitized build's runtime would refuse a preloaded library ahead of it.
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")})
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == CONFIGURATION_PATH, 30), self.p.stderr())
        self.p.window_geometry()
        [window] = self.p.visible_windows()
        startup_id = subprocess.run(["xprop", "-id", window, "_NET_STARTUP_ID"], env=self.x.env(),
                                    capture_output=True, text=True, check=True).stdout
        self.assertEqual(startup_id.strip(), '_NET_STARTUP_ID(UTF8_STRING) = "%s"' % LAUNCH_ID)
        self.held.set()
        wait_until(lambda: self.server.wait_for(lambda r: r[0] == "/home.htm", 0.1), 40, "the home page")
        pid = self.p.proc.pid
        self.p.stop()

        entries = read_log(self.log)
        own = [e for e in entries if e[0] == pid]
        writes = [e for e in own if e[4] == "write"]
        self.assertTrue(any(e[2] == "setlocale" for e in writes), own)
        self.assertTrue(any(e[2] == "unsetenv" and e[3] == "DESKTOP_STARTUP_ID" for e in writes), own)
        self.assertEqual([e for e in writes if e[1] != 1], [], "writes with more than one thread")
        # The window system's libraries load with the request on its way, and their calls that
        # change nothing (an unsetenv of a name that is not there) show the count was read.
        self.assertTrue(any(e[1] > 1 for e in own), own)


if __name__ == "__main__":
    unittest.main()
