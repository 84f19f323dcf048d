"""A headless sway session with Xwayland, for the tray as a StatusNotifierItem.

    with SwayDesktop() as desktop:
        bar = desktop.start_swaybar()      # the StatusNotifierWatcher and host
        with App(desktop) as app: ...
        desktop.stop_swaybar(bar)

Ovra runs as an X11 client of the session's Xwayland, as on any Wayland desktop; swaybar is started
and stopped by the test, so a watcher can come after Ovra or go away. sway refuses to run as root:
as root it runs as "nobody", on a session bus that lets both users in. Standard library only.
"""

import os
import pwd
import re

from harness import DEFAULT_TIMEOUT, Desktop, stop_process_group, wait_until

WATCHER = "org.kde.StatusNotifierWatcher"

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""

# No bar of sway's own: the test starts swaybar for this bar when it wants a tray host. Xwayland
# lets in only the user it runs as, unless told otherwise.
_SWAY_CONFIG = """xwayland force
output * resolution {width}x{height}
bar {{
  id tray
  swaybar_command true
  tray_output *
}}
exec sh -c 'xhost +si:localuser:{runner} && echo "$DISPLAY" > {display_file}.part && mv {display_file}.part {display_file}'
"""


class SwayDesktop(Desktop):
    """sway on the headless backend, its Xwayland as the display, and a private session bus."""

    def __init__(self, size=(1280, 1024)):
        super().__init__(size=size, window_manager=False)

    def _start(self):
        self._prepare_home("ovra-sway-")
        # The session's own folders belong to the user sway runs as; the rest stays readable.
        os.chmod(self.tmp, 0o755)
        self._as_user = []
        owner = None
        if os.geteuid() == 0:
            owner = pwd.getpwnam("nobody")
            self._as_user = ["setpriv", f"--reuid={owner.pw_uid}", f"--regid={owner.pw_gid}",
                             "--clear-groups"]
        self.session_dir = os.path.join(self.tmp, "session")
        self.session_runtime = os.path.join(self.session_dir, "runtime")
        os.makedirs(self.session_runtime, mode=0o700)
        os.chmod(self.session_runtime, 0o700)
        if owner:
            for folder in (self.session_dir, self.session_runtime):
                os.chown(folder, owner.pw_uid, owner.pw_gid)

        socket = os.path.join(self.tmp, "bus")
        config = os.path.join(self.tmp, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(_BUS_CONFIG.format(socket=socket))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._spawn_and_read(
            lambda fd: ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                        f"--print-address={fd}"], "dbus")

        display_file = os.path.join(self.session_dir, "display")
        sway_config = os.path.join(self.tmp, "sway.conf")
        with open(sway_config, "w", encoding="utf-8") as f:
            f.write(_SWAY_CONFIG.format(width=self.size[0], height=self.size[1],
                                        display_file=display_file,
                                        runner=pwd.getpwuid(os.geteuid()).pw_name))
        self.spawn(self._as_user + ["sway", "--config", sway_config], log="sway",
                   env=self.session_env())
        self.display = self.env["DISPLAY"] = wait_until(lambda: _read(display_file),
                                                        DEFAULT_TIMEOUT, "sway's Xwayland")
        self.swaysock = wait_until(self._ipc_socket, DEFAULT_TIMEOUT, "sway's IPC socket")
        wait_until(lambda: self.run(["xdpyinfo"], check=False), DEFAULT_TIMEOUT, "Xwayland")

    def session_env(self):
        """What sway's own clients get: the Wayland side, not the X home of Ovra."""
        return dict(self.env, HOME=self.session_dir, XDG_RUNTIME_DIR=self.session_runtime,
                    WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman",
                    XDG_CONFIG_HOME=os.path.join(self.session_dir, "config"))

    def _ipc_socket(self):
        names = [name for name in os.listdir(self.session_runtime)
                 if re.match(r"sway-ipc\..*\.sock$", name)]
        return os.path.join(self.session_runtime, names[0]) if names else None

    def sway(self, command):
        """Runs a sway command, as swaymsg would from the user's shell."""
        return self.run(["swaymsg", "-s", self.swaysock, command])

    # -- the StatusNotifierItem host --------------------------------------------------------------

    def start_swaybar(self):
        """swaybar for the bar "tray", once it owns the watcher's name."""
        env = dict(self.session_env(), WAYLAND_DISPLAY=self._wayland_display())
        bar = self.spawn(self._as_user + ["swaybar", "-s", self.swaysock, "-b", "tray"],
                         log="swaybar", env=env)
        wait_until(lambda: self.bus_name_owned(WATCHER), DEFAULT_TIMEOUT, "swaybar's watcher")
        return bar

    def stop_swaybar(self, bar):
        stop_process_group(bar)
        wait_until(lambda: not self.bus_name_owned(WATCHER), DEFAULT_TIMEOUT,
                   "the watcher to go away")

    def _wayland_display(self):
        names = [name for name in os.listdir(self.session_runtime)
                 if re.match(r"wayland-\d+$", name)]
        return names[0]

    # -- D-Bus ----------------------------------------------------------------------------------

    def bus_call(self, destination, path, method, *args):
        """A method call on the session bus; its reply in GVariant text form."""
        return self.run(["gdbus", "call", "--session", "--dest", destination,
                         "--object-path", path, "--method", method, "--", *args]).strip()

    def bus_property(self, destination, path, interface, name):
        return self.bus_call(destination, path, "org.freedesktop.DBus.Properties.Get",
                             interface, name)

    def bus_name_owned(self, name):
        reply = self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.NameHasOwner", name)
        return reply == "(true,)"


def _read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().strip() or None
    except FileNotFoundError:
        return None

