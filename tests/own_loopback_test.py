"""own_loopback.py gives a command a 127.0.0.1 of its own: a port taken outside is free inside, a
server outside cannot be reached from inside, and the loopback is up. As root it is checked for
root and, through setpriv, for a plain user (the user-namespace way)."""

import os
import shutil
import socket
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
OWN_LOOPBACK = os.path.join(HERE, "own_loopback.py")

# Run inside: takes the port outside's server holds, talks to itself over it, and finds outside's
# server nowhere. Prints the uid it ran as.
INSIDE = """
import os, socket, sys
port = int(sys.argv[1])
server = socket.create_server(("127.0.0.1", port))
with socket.create_connection(("127.0.0.1", port), timeout=30) as client:
    peer, _ = server.accept()
    client.sendall(b"ping")
    assert peer.recv(4) == b"ping"
    peer.close()
server.close()
try:
    socket.create_connection(("127.0.0.1", port), timeout=30).close()
    print("reached a server outside")
except ConnectionRefusedError:
    print("uid", os.getuid())
"""


class OwnLoopback(unittest.TestCase):
    def run_inside(self, prefix=(), python=sys.executable):
        with socket.create_server(("127.0.0.1", 0)) as outside:
            port = outside.getsockname()[1]
            result = subprocess.run([*prefix, python, OWN_LOOPBACK, python, "-c", INSIDE, str(port)],
                                    capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return result.stdout.strip()

    def test_the_caller_gets_a_loopback_of_its_own(self):
        self.assertEqual(self.run_inside(), f"uid {os.getuid()}")

    # Debian's Python: one installed under root's home would not start for the plain user.
    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv") and os.path.exists("/usr/bin/python3"),
                         "needs root to become a plain user")
    def test_a_plain_user_gets_one_as_itself(self):
        nobody = 65534
        as_nobody = ["setpriv", f"--reuid={nobody}", f"--regid={nobody}", "--clear-groups"]
        self.assertEqual(self.run_inside(as_nobody, python="/usr/bin/python3"), f"uid {nobody}")


if __name__ == "__main__":
    unittest.main()
