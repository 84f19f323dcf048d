"""The real executable: start-up lines, the main window from the embedded pages, second launch."""

import os
import socket
import unittest

from harness import App, Desktop


class StartupTest(unittest.TestCase):
    def test_main_window_shows_the_embedded_main_page(self):
        with Desktop(size=(1280, 1024), compositor=True) as desktop:
            with App(desktop) as app:
                window = app.wait_for_window("^Ovra$", timeout=30)
                geometry = desktop.window_geometry(window)
                self.assertEqual((geometry.width, geometry.height), (800, 1000))
                # The analytics lines come first, in this order.
                first = app.wait_for_output(r"^\[Analytics\] Initializing PostHog analytics$")
                second = app.wait_for_output(r"^\[Analytics\] PostHog initialized successfully$")
                lines = app.lines()
                self.assertLess(lines.index(first), lines.index(second))
                # The page ran from the executable: its bridge reached the host.
                app.wait_for_output(r"CONSOLE .*\[AppRoot\] mounted", timeout=30)

    def test_second_launch_hands_over_and_exits_zero(self):
        with Desktop(size=(1280, 1024)) as desktop:
            with App(desktop) as first:
                first.wait_for_window("^Ovra$", timeout=30)
                with App(desktop, args=("--flag1",)) as second:
                    self.assertEqual(second.exit_code(timeout=30), 0)
                first.wait_for_output(r"^Second instance detected, focusing existing window$")

    def test_roots_files_in_the_runtime_folder_still_give_one_instance(self):
        # As after a run under sudo that kept the runtime folder: root's lock and socket sit where
        # the user's would go. Root opens any file, so the user must be a plain one.
        if os.geteuid() != 0:
            self.skipTest("needs root to plant root's files and launch as a plain user (nobody)")
        plain = 65534
        as_plain_user = ["setpriv", f"--reuid={plain}", f"--regid={plain}", "--clear-groups", os.environ["OVRA_BIN"]]
        with Desktop(size=(1280, 1024)) as desktop:
            os.chmod(desktop.tmp, 0o755)
            for top in (desktop.home, desktop.runtime_dir):
                os.chown(top, plain, plain)
                for folder, names, files in os.walk(top):
                    for name in names + files:
                        os.lchown(os.path.join(folder, name), plain, plain)
            name = os.environ.get("OVRA_IDENTIFIER", "com.velmora.ovra-app")
            lock = os.path.join(desktop.runtime_dir, name + "-sim.lock")
            with open(os.open(lock, os.O_CREAT | os.O_WRONLY, 0o600), "w"):
                pass
            roots_socket = socket.socket(socket.AF_UNIX)
            roots_socket.bind(os.path.join(desktop.runtime_dir, name + "-sic.sock"))
            roots_socket.close()

            with App(desktop, binary=as_plain_user[0], args=as_plain_user[1:]) as first:
                first.wait_for_window("^Ovra$", timeout=30)
                first.wait_for_output(r"^Single-instance files in .* belong to another user; using ", stream="stderr")
                with App(desktop, binary=as_plain_user[0], args=as_plain_user[1:]) as second:
                    self.assertEqual(second.exit_code(timeout=30), 0)
                first.wait_for_output(r"^Second instance detected, focusing existing window$")
                self.assertEqual(len(desktop.find_windows("^Ovra$")), 1)
                self.assertNotIn("single instance check failed", "\n".join(first.lines()))

    def test_a_read_only_runtime_folder_still_gives_one_instance(self):
        with Desktop(size=(1280, 1024)) as desktop:
            temporary = os.path.join(desktop.tmp, "tmp")
            os.makedirs(temporary)
            if os.geteuid() == 0:
                # Root writes anywhere but on a read-only mount: each launch gets one, in a mount
                # namespace of its own.
                launch = ["unshare", "-m", "sh", "-c", 'mount --bind -o ro "$0" "$0" && exec "$1"',
                          desktop.runtime_dir, os.environ["OVRA_BIN"]]
            else:
                os.chmod(desktop.runtime_dir, 0o500)
                launch = [os.environ["OVRA_BIN"]]
            env = {"TMPDIR": temporary}
            try:
                with App(desktop, binary=launch[0], args=launch[1:], env=env) as first:
                    first.wait_for_window("^Ovra$", timeout=30)
                    first.wait_for_output(r"^Runtime folder .* is not writable \(.*\); using .*/tmp/", stream="stderr")
                    with App(desktop, binary=launch[0], args=launch[1:], env=env) as second:
                        self.assertEqual(second.exit_code(timeout=30), 0)
                    first.wait_for_output(r"^Second instance detected, focusing existing window$", timeout=30)
                    self.assertEqual(len(desktop.find_windows("^Ovra$")), 1)
                    self.assertNotIn("single instance check failed", "\n".join(first.lines()))
            finally:
                os.chmod(desktop.runtime_dir, 0o700)


if __name__ == "__main__":
    unittest.main()
