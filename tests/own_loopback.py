#!/usr/bin/env python3
"""Runs a command in a network namespace of its own, with only its loopback up:

    python3 own_loopback.py COMMAND [ARG...]

The test build's outside hosts are fixed ports on 127.0.0.1, so the fakes of two suites on one
machine would meet there; in namespaces of their own each has its own 127.0.0.1. Only the network
is private: files, filesystem sockets (X, D-Bus, Wayland under /tmp and $XDG_RUNTIME_DIR) and
processes are shared as before, while abstract sockets follow the namespace.

As root the namespace is a plain one. Any other user gets it inside a user namespace that maps
the caller's uid and gid to themselves, so the command runs as the same user with the same files.
Where the system allows neither, the command runs in the machine's namespace, said on stderr.
Standard library only.
"""

import ctypes
import fcntl
import os
import socket
import struct
import sys

_CLONE_NEWUSER = 0x10000000
_CLONE_NEWNET = 0x40000000
_SIOCGIFFLAGS = 0x8913
_SIOCSIFFLAGS = 0x8914
_IFF_UP = 0x1
# struct ifreq: the interface name, then a union of which only the 16-bit flags are used here.
_IFREQ = struct.Struct("16sH22x")


def _unshare(flags):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(flags) != 0:
        number = ctypes.get_errno()
        raise OSError(number, os.strerror(number))


def _write(path, text):
    with open(path, "w") as file:
        file.write(text)


def _enter_own_network():
    if os.geteuid() == 0:
        _unshare(_CLONE_NEWNET)
        return
    uid, gid = os.geteuid(), os.getegid()
    _unshare(_CLONE_NEWUSER | _CLONE_NEWNET)
    # The kernel takes a gid map from an unprivileged process only once setgroups is denied.
    _write("/proc/self/setgroups", "deny")
    _write("/proc/self/uid_map", f"{uid} {uid} 1")
    _write("/proc/self/gid_map", f"{gid} {gid} 1")


def _loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        _, flags = _IFREQ.unpack(fcntl.ioctl(control, _SIOCGIFFLAGS, _IFREQ.pack(b"lo", 0)))
        fcntl.ioctl(control, _SIOCSIFFLAGS, _IFREQ.pack(b"lo", flags | _IFF_UP))


def main(argv):
    if len(argv) < 2:
        print("usage: own_loopback.py COMMAND [ARG...]", file=sys.stderr)
        return 2
    try:
        _enter_own_network()
    except OSError as error:
        print(f"own_loopback: no network namespace of its own ({error.strerror}); "
              "running with the machine's loopback", file=sys.stderr)
    else:
        _loopback_up()
    sys.stdout.flush()
    os.execvp(argv[1], argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
