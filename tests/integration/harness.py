"""A private X desktop for integration tests, and the application running in it.

    with Desktop() as desktop, App(desktop) as app:
        app.wait_for_output(r"ready")
        window = app.wait_for_window(r"^Ovra$")
        desktop.key("ctrl+shift+space")

Everything started here runs in its own process group and is stopped on exit; the temporary home
is removed unless KEEP_TMP=1. Standard library only.
"""

import contextlib
import ctypes
import ctypes.util
import os
import re
import select
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from typing import NamedTuple

DEFAULT_TIMEOUT = 30.0
_POLL = 0.05
# Tries at starting an X server before a desktop gives up (see Desktop._start_xvfb).
XVFB_STARTS = 5

# Variables of the caller's own session that must not leak into the private desktop.
_SESSION_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER",
    "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP", "XDG_SESSION_ID",
    "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "GTK_MODULES", "GDK_SCALE", "GDK_DPI_SCALE",
)


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, what="condition"):
    """Polls predicate until it returns a true value, and returns it; TimeoutError after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:g}s waiting for {what}")
        time.sleep(_POLL)


class Geometry(NamedTuple):
    x: int
    y: int
    width: int
    height: int


class Image(NamedTuple):
    """An RGB screenshot in memory, for checking pixels."""
    width: int
    height: int
    rgb: bytes

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])


def read_ppm(path):
    """An Image from a binary PPM file."""
    with open(path, "rb") as image:
        return _parse_ppm(image.read())


def _parse_ppm(data):
    # P6 header: magic, width, height, maxval, separated by whitespace, then one whitespace byte.
    fields = []
    position = 0
    while len(fields) < 4:
        match = re.compile(rb"\s*(#[^\n]*\n\s*)*(\S+)").match(data, position)
        if not match:
            raise ValueError("not a PPM image")
        fields.append(match.group(2))
        position = match.end()
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError("expected an 8-bit P6 image")
    width, height = int(fields[1]), int(fields[2])
    rgb = data[position + 1:position + 1 + width * height * 3]
    return Image(width, height, rgb)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _Xlib:
    """The Xlib calls the standard tools lack: who owns a selection (WM, compositor, tray), and
    asking the window manager to close a window."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.POINTER(_XEvent)]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]

    @contextlib.contextmanager
    def _connection(self, display):
        connection = self.lib.XOpenDisplay(display.encode())
        if not connection:
            raise OSError(f"cannot open X display {display}")
        try:
            yield connection
        finally:
            self.lib.XCloseDisplay(connection)

    def selection_owner(self, display, selection):
        with self._connection(display) as connection:
            atom = self.lib.XInternAtom(connection, selection.encode(), 0)
            return self.lib.XGetSelectionOwner(connection, atom)

    def request_close(self, display, window):
        """What a title bar's close button does: _NET_CLOSE_WINDOW to the window manager."""
        client_message, substructure_notify_and_redirect = 33, (1 << 19) | (1 << 20)
        with self._connection(display) as connection:
            event = _XEvent()
            event.client.type = client_message
            event.client.send_event = 1
            event.client.window = window
            event.client.message_type = self.lib.XInternAtom(connection, b"_NET_CLOSE_WINDOW", 0)
            event.client.format = 32
            event.client.data[1] = 2  # from a pager or tool, not an application
            root = self.lib.XDefaultRootWindow(connection)
            self.lib.XSendEvent(connection, root, 0, substructure_notify_and_redirect, ctypes.byref(event))
            self.lib.XFlush(connection)


def _read_line(fd, timeout, what):
    """Reads one line from a pipe that a starting server writes to, within timeout."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise TimeoutError(f"{what} did not start within {timeout:g}s")
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError(f"{what} exited before it was ready")
        data += chunk
    return data.decode().strip()


class Desktop:
    """Xvfb with openbox, optionally xcompmgr and a tray, and a private home and session bus.

    Desktop(size=(1920, 1080), compositor=False, tray=False, window_manager=True)
    """

    def __init__(self, size=(1920, 1080), compositor=False, tray=False, window_manager=True):
        self.size = size
        self._want_compositor = compositor
        self._want_tray = tray
        self._want_window_manager = window_manager
        self._processes = []
        self._xlib = _Xlib()
        self.tmp = None
        self.display = None
        self.env = None

    # -- lifetime -------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start(self):
        self._prepare_home()
        self._start_xvfb()
        self._start_session_bus()
        if self._want_window_manager:
            # openbox owns WM_S0 before it manages windows, and drops a window mapped meanwhile;
            # its start-up command runs only once it is ready.
            ready = os.path.join(self.tmp, "openbox-ready")
            self.spawn(["openbox", "--sm-disable", "--startup", "touch " + shlex.quote(ready)],
                       log="openbox")
            wait_until(lambda: os.path.exists(ready), DEFAULT_TIMEOUT, "the window manager")
        if self._want_compositor:
            self.spawn(["xcompmgr"], log="xcompmgr")
            self.wait_for_selection("_NET_WM_CM_S0", "the compositor")
        if self._want_tray:
            self.start_xembed_tray()

    def start_xembed_tray(self):
        """trayer, an XEmbed system tray, once it owns the tray selection."""
        self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                    "--height", "24", "--SetDockType", "true", "--expand", "true"], log="trayer")
        self.wait_for_selection("_NET_SYSTEM_TRAY_S0", "the tray")

    def _prepare_home(self, prefix="ovra-desktop-"):
        """The temporary home, runtime and log folders, and the environment every client gets."""
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.home = os.path.join(self.tmp, "home")
        self.runtime_dir = os.path.join(self.tmp, "runtime")
        self.log_dir = os.path.join(self.tmp, "logs")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in _SESSION_VARIABLES and not k.startswith("XDG_")}
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "no_proxy": "127.0.0.1,localhost",
            "NO_PROXY": "127.0.0.1,localhost",
            "GDK_BACKEND": "x11",
            "LIBGL_ALWAYS_SOFTWARE": "1",
            # Without a GPU, WebKit's DMA-BUF renderer paints nothing under Xvfb.
            "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
            # GTK's settings stay in memory: no dconf service on the private bus.
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": "1",
        })
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[key], exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700)
        os.chmod(self.runtime_dir, 0o700)
        os.makedirs(self.log_dir)

    def _start_xvfb(self):
        width, height = self.size
        # Two servers started at once may pick the same free display; the one that loses the race
        # for its socket exits, and the next try picks another.
        for attempt in range(XVFB_STARTS):
            try:
                number = self._spawn_and_read(
                    lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", f"{width}x{height}x24",
                                "-nolisten", "tcp", "-noreset"], f"xvfb-{attempt}" if attempt else "xvfb")
                break
            except RuntimeError:
                if attempt + 1 == XVFB_STARTS:
                    raise
        self.display = self.env["DISPLAY"] = ":" + number

    def _start_session_bus(self):
        # A bus of our own, so notifications and GTK never reach the caller's session.
        if not shutil.which("dbus-daemon"):
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.runtime_dir,
                                                                               "no-bus")
            return
        socket = "unix:path=" + os.path.join(self.runtime_dir, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._spawn_and_read(
            lambda fd: ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                        f"--address={socket}", f"--print-address={fd}"], "dbus")

    def _spawn_and_read(self, argv_for_fd, name):
        """Starts a server that writes one line (its display, its address) to a pipe once ready."""
        read_fd, write_fd = os.pipe()
        try:
            self.spawn(argv_for_fd(write_fd), log=name, pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = None
            return _read_line(read_fd, DEFAULT_TIMEOUT, name)
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def spawn(self, argv, log=None, env=None, **popen_args):
        """Starts a process in this desktop in its own process group, stopped when the desktop ends.

        With log=NAME its stdout and stderr go to logs/NAME.log in the temporary directory.
        """
        if log is not None:
            log_file = open(os.path.join(self.log_dir, log + ".log"), "ab")
            popen_args.setdefault("stdout", log_file)
            popen_args.setdefault("stderr", subprocess.STDOUT)
        popen_args.setdefault("stdin", subprocess.DEVNULL)
        try:
            process = subprocess.Popen(argv, env=self.env if env is None else env,
                                       start_new_session=True, **popen_args)
        finally:
            if log is not None:
                log_file.close()
        self._processes.append(process)
        return process

    def close(self):
        for process in reversed(self._processes):
            stop_process_group(process)
        self._processes.clear()
        if self.tmp and os.path.isdir(self.tmp):
            if os.environ.get("KEEP_TMP") == "1":
                print(f"harness: kept {self.tmp}", file=sys.stderr)
            else:
                # A killed helper may still be closing files as the tree goes; once more then.
                shutil.rmtree(self.tmp, ignore_errors=True)
                if os.path.exists(self.tmp):
                    time.sleep(0.2)
                    shutil.rmtree(self.tmp, ignore_errors=True)

    # -- X queries ------------------------------------------------------------------------------

    def run(self, argv, check=True, timeout=DEFAULT_TIMEOUT):
        """Runs a short client command in this desktop and returns its stdout."""
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True,
                                timeout=timeout, stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise RuntimeError(
                f"{argv[0]} exited with {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args, check=True):
        return self.run(["xdotool", *map(str, args)], check=check)

    def selection_owner(self, selection):
        """The window owning an X selection (e.g. "_NET_SYSTEM_TRAY_S0"), or 0."""
        return self._xlib.selection_owner(self.display, selection)

    def request_close(self, window):
        """Asks the window manager to close a window, as its close button would. The window manager
        acts only on the windows it manages, which a window just mapped may not be yet."""
        wait_until(lambda: window in self.managed_windows(), what=f"the window manager to manage window {window}")
        self._xlib.request_close(self.display, window)

    def managed_windows(self):
        """The windows the window manager lists as its clients."""
        listed = self.root_property("_NET_CLIENT_LIST") or ""
        return {int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]+", listed)}

    def wait_for_selection(self, selection, what, timeout=DEFAULT_TIMEOUT):
        return wait_until(lambda: self.selection_owner(selection), timeout, what)

    def find_windows(self, pattern, visible=True, by="name", pid=None):
        """Window ids whose title (by="name"), WM_CLASS class or classname matches the regex.

        xdotool matches POSIX extended regexes, ignoring case.
        """
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        if pid is not None:
            # xdotool joins conditions with "or" unless told otherwise.
            args += ["--all", "--pid", pid]
        args += [f"--{by}", pattern]
        return [int(line) for line in self.xdotool(*args, check=False).split()]

    def wait_for_window(self, pattern, timeout=DEFAULT_TIMEOUT, visible=True, by="name", pid=None):
        """Waits for a window matching the regex and returns its id (the first found)."""
        found = wait_until(lambda: self.find_windows(pattern, visible, by, pid), timeout,
                           f"a window with {by} matching {pattern!r}")
        return found[0]

    def wait_for_window_gone(self, window, timeout=DEFAULT_TIMEOUT):
        """Waits until the window is unmapped or destroyed."""
        wait_until(lambda: not self.is_visible(window), timeout, f"window {window} to go away")

    def _window_info(self, window):
        output = self.run(["xwininfo", "-id", str(window)], check=False)
        return dict(re.findall(r"^\s*([A-Za-z][\w -]*):\s*(.*)$", output, re.MULTILINE))

    def is_visible(self, window):
        return self._window_info(window).get("Map State") == "IsViewable"

    def window_geometry(self, window):
        """Position on the root window and size of the window's own area, without the frame."""
        # xwininfo, not xdotool: xdotool counts the window manager's frame twice.
        info = self._window_info(window)
        return Geometry(int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]),
                        int(info["Width"]), int(info["Height"]))

    def window_name(self, window):
        return self.xdotool("getwindowname", window).rstrip("\n")

    def window_property(self, window, name):
        """An X property's value as xprop prints it after " = " (or ":"), or None when unset."""
        return self._property(["-id", str(window)], name)

    def root_property(self, name):
        return self._property(["-root"], name)

    def _property(self, target, name):
        output = self.run(["xprop", *target, name], check=False).rstrip("\n")
        if not output or re.match(r"\S+:\s+(not found|no such atom)", output):
            return None
        head, separator, value = output.partition(" = ")
        if not separator:
            head, _, value = output.partition(":")
        return value.strip()

    def active_window(self):
        output = self.xdotool("getactivewindow", check=False).strip()
        return int(output) if output else None

    def activate(self, window):
        self.xdotool("windowactivate", "--sync", window)

    # -- input ----------------------------------------------------------------------------------

    def key(self, *keys, window=None):
        """Presses key combinations ("ctrl+shift+space", "Escape") through XTEST, or to a window."""
        target = ["--window", window] if window is not None else []
        self.xdotool("key", *target, *keys)

    def type(self, text, delay_ms=12):
        self.xdotool("type", "--delay", delay_ms, text)

    def mouse_move(self, x, y):
        # --sync waits for the pointer to arrive: many seconds when it is there already.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)

    def click(self, button=1, x=None, y=None, repeat=1):
        if x is not None and y is not None:
            self.mouse_move(x, y)
        self.xdotool("click", "--repeat", repeat, button)

    def pointer(self):
        values = dict(line.split("=", 1)
                      for line in self.xdotool("getmouselocation", "--shell").split())
        return int(values["X"]), int(values["Y"])

    # -- pictures -------------------------------------------------------------------------------

    def screenshot(self, path, window=None):
        """Writes the root window (or one window) as PNG to path and returns path."""
        self.run(["import", "-silent", "-window", "root" if window is None else str(window),
                  os.fspath(path)])
        return path

    def capture(self, window=None):
        """The root window (or one window) as an Image."""
        result = subprocess.run(
            ["import", "-silent", "-window", "root" if window is None else str(window),
             "-depth", "8", "ppm:-"],
            env=self.env, capture_output=True, timeout=DEFAULT_TIMEOUT, check=True,
            stdin=subprocess.DEVNULL)
        return _parse_ppm(result.stdout)


def stop_process_group(process, grace=3.0):
    """Stops a process and whatever else runs in its process group: TERM, then KILL after grace."""
    group = process.pid
    try:
        if process.poll() is None:
            os.killpg(group, signal.SIGTERM)
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        # The leader may be gone while helpers it started still run in its group.
        os.killpg(group, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()
    # Killed members vanish asynchronously; an unreaped zombie may linger, so the wait is bounded.
    try:
        wait_until(lambda: not _group_exists(group), grace, f"process group {group} to end")
    except TimeoutError:
        pass


def _group_exists(group):
    try:
        os.killpg(group, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


# The app's line when the pages' web process ends without being asked to.
WEB_PROCESS_ENDED = re.compile(r"^The pages' web process (crashed|exceeded its memory limit)")


class App:
    """The built executable (OVRA_BIN, or binary=) running in a Desktop, its output collected.

    App(desktop, args=(), binary=None, env=None, web_process_may_end=False)

    The app reloads its pages when their web process ends, so a crash of that process would pass
    unseen; unless web_process_may_end, a run that said so fails as it ends.
    """

    def __init__(self, desktop, args=(), binary=None, env=None, web_process_may_end=False):
        self.desktop = desktop
        self.binary = binary or os.environ.get("OVRA_BIN")
        if not self.binary:
            raise RuntimeError("OVRA_BIN is not set: run the integration tests through ctest")
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.web_process_may_end = web_process_may_end
        self.process = None
        self._lines = []
        self._arrivals = []  # time.monotonic() of each line in _lines
        self._changed = threading.Condition()
        self._readers = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, exc_type, *exc):
        self.stop()
        if exc_type is not None:
            tail = "\n".join(f"  [{stream}] {line}" for stream, line in self._lines[-60:])
            print(f"harness: last output of {self.binary}:\n{tail}", file=sys.stderr)
        elif not self.web_process_may_end:
            ended = [line for line in self.lines(stream="stderr") if WEB_PROCESS_ENDED.search(line)]
            if ended:
                raise AssertionError(f"the pages' web process ended during the run: {ended[0]}")
        return False

    def start(self):
        env = dict(self.desktop.env, **self.extra_env)
        self.process = self.desktop.spawn([self.binary, *self.args], env=env,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        for name, stream in (("stdout", self.process.stdout), ("stderr", self.process.stderr)):
            reader = threading.Thread(target=self._read, args=(name, stream), daemon=True)
            reader.start()
            self._readers.append(reader)
        return self

    def _read(self, name, stream):
        with stream:
            for raw in iter(stream.readline, b""):
                line = raw.decode(errors="replace").rstrip("\n")
                with self._changed:
                    self._lines.append((name, line))
                    self._arrivals.append(time.monotonic())
                    self._changed.notify_all()

    @property
    def pid(self):
        return self.process.pid

    def stop(self):
        if self.process is not None:
            stop_process_group(self.process)
            self._join_readers()

    # -- output ---------------------------------------------------------------------------------

    def mark(self):
        """A position in the output; pass it as start= to wait only for lines written after it."""
        with self._changed:
            return len(self._lines)

    def lines(self, stream=None, start=0):
        with self._changed:
            return [line for name, line in self._lines[start:] if stream in (None, name)]

    def arrivals(self, start=0):
        """When (time.monotonic()) each line from start came, in the order of lines()."""
        with self._changed:
            return self._arrivals[start:]

    def arrival(self, pattern, start=0, nth=1):
        """When (time.monotonic()) the nth line after start matching the regex came; None before it has."""
        regex = re.compile(pattern)
        with self._changed:
            times = [at for (_, line), at in zip(self._lines[start:], self._arrivals[start:]) if regex.search(line)]
        return times[nth - 1] if len(times) >= nth else None

    def wait_for_output(self, pattern, timeout=DEFAULT_TIMEOUT, stream=None, start=0):
        """Waits for a line of stdout or stderr (or only stream=) matching the regex; returns it."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        position = start
        with self._changed:
            while True:
                for name, line in self._lines[position:]:
                    if stream in (None, name) and regex.search(line):
                        return line
                position = len(self._lines)
                remaining = deadline - time.monotonic()
                finished = self.process.poll() is not None and not any(
                    reader.is_alive() for reader in self._readers)
                if remaining <= 0 or finished:
                    state = (f"exited with {self.process.returncode}" if finished
                             else "still running")
                    raise TimeoutError(f"no output line matching {pattern!r} ({state})")
                self._changed.wait(min(remaining, 0.5))

    # -- process and windows --------------------------------------------------------------------

    def exit_code(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the process to exit and returns its exit code; its output is then complete."""
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.binary} still running after {timeout:g}s") from None
        self._join_readers()
        return code

    def _join_readers(self):
        # A helper process that inherited the pipes can hold them open: do not wait for it long.
        for reader in self._readers:
            reader.join(5)

    def wait_for_window(self, pattern, timeout=DEFAULT_TIMEOUT, visible=True, by="name"):
        """Waits for a window of this process (by _NET_WM_PID) whose title matches the regex."""
        return self.desktop.wait_for_window(pattern, timeout, visible, by, pid=self.pid)
