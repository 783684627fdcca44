"""The real program as an ordinary user (as root, as the test user that scripts/install-deps.sh
makes), so WebKit's sandbox is on: the web process runs inside bubblewrap, and a data folder that
cannot be used is said once in a message box and on standard error, and the window shows."""

import os
import unittest

from e2e_support import Program, Recorder, SharedDisplay, can_run_as_ordinary_user, wait_until

EXE = os.environ["TM_EXE"]
CONFIGURATION_PATH = "/soft/tmall.htm"
HOME = b"<html><body><p>home</p></body></html>"
UNUSABLE = "无法使用数据目录"


def processes():
    """{pid: (parent pid, command name, real uid)} of every process on the machine."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/status" % entry) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue  # ended meanwhile
        table[int(entry)] = (int(fields["PPid"]), fields["Name"].strip(), int(fields["Uid"].split()[0]))
    return table


def ancestors(table, pid):
    """The command names and pids from `pid`'s parent up to the first process."""
    chain = []
    while pid in table and table[pid][0] != 0:
        pid = table[pid][0]
        chain.append((pid, table.get(pid, (0, "?", -1))[1]))
    return chain


@unittest.skipUnless(can_run_as_ordinary_user(), "run as root without the test user")
class OrdinaryUser(SharedDisplay):
    def program(self, bad_file=None):
        """The program as the ordinary user, with a server of its own; with `bad_file` (relative to
        its folder), a file where a folder of its data must go."""
        self.server = Recorder()
        self.addCleanup(self.server.stop)
        self.server.page(CONFIGURATION_PATH, ("http://%s/home.htm#0#淘宝商城" % self.server.host).encode("gbk"))
        self.server.page("/home.htm", HOME)
        p = Program(EXE, {"maker_host": self.server.host, "search_host": self.server.host,
                          "channel_host": self.server.host}, as_ordinary_user=True)
        self.addCleanup(p.stop)
        if bad_file:
            path = os.path.join(p.dir, bad_file)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("a file, not a folder")
        p.start(self.x)
        return p

    def test_a_data_home_that_is_a_file_is_ignored(self):
        """XDG_DATA_HOME (here $HOME/data) a file: ignored like a relative value, so the data goes
        to $HOME/.local/share and the engine's sandbox starts."""
        p = self.program("data")
        p.window_geometry()
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 30), p.stderr())
        wait_until(lambda: os.path.exists(os.path.join(p.dir, ".local/share/tmall-desktop/instance.lock")), 30,
                   "the data folder in $HOME/.local/share")
        self.assertIsNone(p.proc.poll(), p.stderr())
        self.assertNotIn(UNUSABLE, p.stderr())

    def web_processes(self, p):
        """(web process pid, its ancestors) of each web process the program started."""
        table = processes()
        found = []
        for pid, (_, name, _) in table.items():
            chain = ancestors(table, pid)
            if name.startswith("WebKitWebProces") and p.proc.pid in [a for a, _ in chain]:
                found.append((pid, chain))
        return found

    def test_the_web_process_runs_inside_bubblewrap(self):
        p = self.program()
        p.window_geometry()
        self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 30), p.stderr())
        [(pid, chain)] = wait_until(lambda: self.web_processes(p), 30, "the web process")
        names = [name for _, name in chain]
        self.assertEqual(names[0], "bwrap", "the web process's parent is bubblewrap: %s" % chain)
        self.assertLess(names.index("bwrap"), [a for a, _ in chain].index(p.proc.pid))
        if os.geteuid() == 0:
            self.assertEqual(processes()[pid][2], p.user.pw_uid, "the web process runs as the ordinary user")
        self.assertNotIn(UNUSABLE, p.stderr())

    def test_each_unusable_data_folder_is_said_once_and_the_window_shows(self):
        for bad_file in ("data/tmall-desktop", "data/tmall-desktop/data/mediakeys", "cache/tmall-desktop"):
            with self.subTest(bad_file=bad_file):
                p = self.program(bad_file)
                [box] = wait_until(lambda: UNUSABLE in p.stderr() and p.visible_windows(), 60, "the message")
                self.assertEqual(p.stderr().count(UNUSABLE), 1, p.stderr())
                self.assertIn(os.path.join(p.dir, bad_file), p.stderr())
                p.answer_box(box)
                wait_until(lambda: [w for w in p.visible_windows() if w != box] or p.proc.poll() is not None, 60,
                           "the window after the message")
                self.assertIsNone(p.proc.poll(), p.stderr())
                self.assertIsNotNone(self.server.wait_for(lambda r: r[0] == "/home.htm", 30), p.stderr())
                self.assertIsNone(p.proc.poll(), p.stderr())
                self.assertEqual(p.stderr().count(UNUSABLE), 1, p.stderr())
                p.stop()


if __name__ == "__main__":
    unittest.main()
