"""A GlobalShortcuts portal backend for tests: it binds whatever it is asked, and records it.

    shortcuts_backend.py --record FILE

Owns org.freedesktop.impl.portal.desktop.ovratest on the session bus and serves, at
/org/freedesktop/portal/desktop, org.freedesktop.impl.portal.GlobalShortcuts (CreateSession,
BindShortcuts, ListShortcuts; a org.freedesktop.impl.portal.Session object per session) for the
xdg-desktop-portal frontend. After every change FILE holds, as JSON, {"sessions": [{"session_handle",
"app_id", "closed", "shortcuts": [{"id", "description", "preferred_trigger"}]}]} (replaced whole, so a
reader never sees half of it). Beside it, org.ovra.test.ShortcutsBackend lets a test act as the
desktop: Activate(id, token) emits Activated and then Deactivated, with "activation_token" in their
options, to every open session that binds id, and answers how many; AssignTrigger(id, text) makes text
the trigger_description of id from then on (else the preferred trigger is answered as assigned).

Debian's python3-gi, since the standard library speaks no D-Bus.
"""

import argparse
import json
import os
import sys
import time

from gi.repository import Gio, GLib

BUS_NAME = "org.freedesktop.impl.portal.desktop.ovratest"
OBJECT_PATH = "/org/freedesktop/portal/desktop"

INTERFACES = Gio.DBusNodeInfo.new_for_xml("""
<node>
  <interface name="org.freedesktop.impl.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="app_id" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="handle" direction="in"/>
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="u" name="response" direction="out"/>
      <arg type="a{sv}" name="results" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/>
      <arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/>
      <arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/>
      <arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.impl.portal.Session">
    <method name="Close"/>
    <signal name="Closed"/>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.ovra.test.ShortcutsBackend">
    <method name="Activate">
      <arg type="s" name="shortcut_id" direction="in"/>
      <arg type="s" name="activation_token" direction="in"/>
      <arg type="u" name="sessions" direction="out"/>
    </method>
    <method name="AssignTrigger">
      <arg type="s" name="shortcut_id" direction="in"/>
      <arg type="s" name="trigger_description" direction="in"/>
    </method>
  </interface>
</node>
""")
SHORTCUTS, SESSION, CONTROL = INTERFACES.interfaces
RESPONSE_SUCCESS = 0


class Backend:
    def __init__(self, connection, record):
        self.connection = connection
        self.record = record
        self.sessions = {}  # session handle -> {"app_id", "closed", "shortcuts", "registration"}
        self.assigned = {}  # shortcut id -> trigger description
        self._write()

    # -- the record -----------------------------------------------------------------------------

    def _write(self):
        sessions = [{"session_handle": handle, "app_id": state["app_id"], "closed": state["closed"],
                     "shortcuts": state["shortcuts"]} for handle, state in self.sessions.items()]
        partial = self.record + ".part"
        with open(partial, "w") as file:
            json.dump({"sessions": sessions}, file, indent=1)
        os.replace(partial, self.record)

    def _answered(self, shortcuts):
        """The shortcuts as bound: a(sa{sv}) with description and trigger_description."""
        answer = []
        for shortcut in shortcuts:
            trigger = self.assigned.get(shortcut["id"], shortcut["preferred_trigger"])
            answer.append((shortcut["id"], {"description": GLib.Variant("s", shortcut["description"]),
                                            "trigger_description": GLib.Variant("s", trigger)}))
        return answer

    # -- org.freedesktop.impl.portal.GlobalShortcuts --------------------------------------------

    def create_session(self, handle, session_handle, app_id, options):
        del handle, options
        registration = self.connection.register_object(session_handle, SESSION, self._session_call, None, None)
        self.sessions[session_handle] = {"app_id": app_id, "closed": False, "shortcuts": [],
                                         "registration": registration}
        self._write()
        print(f"session {session_handle} for {app_id!r}", flush=True)
        return GLib.Variant("(ua{sv})", (RESPONSE_SUCCESS, {"session_handle": GLib.Variant("s", session_handle)}))

    def bind_shortcuts(self, handle, session_handle, shortcuts, parent_window, options):
        del handle, parent_window, options
        state = self.sessions[session_handle]
        state["shortcuts"] = [{"id": shortcut_id,
                               "description": properties.get("description", ""),
                               "preferred_trigger": properties.get("preferred_trigger", "")}
                              for shortcut_id, properties in shortcuts]
        self._write()
        print(f"bound {[s['id'] for s in state['shortcuts']]} in {session_handle}", flush=True)
        return GLib.Variant("(ua{sv})", (RESPONSE_SUCCESS, {
            "shortcuts": GLib.Variant("a(sa{sv})", self._answered(state["shortcuts"]))}))

    def list_shortcuts(self, handle, session_handle):
        del handle
        state = self.sessions[session_handle]
        return GLib.Variant("(ua{sv})", (RESPONSE_SUCCESS, {
            "shortcuts": GLib.Variant("a(sa{sv})", self._answered(state["shortcuts"]))}))

    def _session_call(self, connection, sender, path, interface, method, parameters, invocation):
        del connection, sender, interface, parameters
        if method != "Close":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)
            return
        state = self.sessions[path]
        state["closed"] = True
        self.connection.unregister_object(state["registration"])
        self._write()
        print(f"closed {path}", flush=True)
        invocation.return_value(None)

    # -- org.ovra.test.ShortcutsBackend ---------------------------------------------------------

    def activate(self, shortcut_id, token):
        options = {"activation_token": GLib.Variant("s", token)}
        reached = 0
        for handle, state in self.sessions.items():
            if state["closed"] or all(shortcut["id"] != shortcut_id for shortcut in state["shortcuts"]):
                continue
            timestamp = time.monotonic_ns() // 1000000
            for signal in ("Activated", "Deactivated"):
                self.connection.emit_signal(None, OBJECT_PATH, SHORTCUTS.name, signal,
                                            GLib.Variant("(osta{sv})", (handle, shortcut_id, timestamp, options)))
            reached += 1
        print(f"activated {shortcut_id!r} in {reached} session(s)", flush=True)
        return GLib.Variant("(u)", (reached,))

    def assign_trigger(self, shortcut_id, trigger_description):
        self.assigned[shortcut_id] = trigger_description
        return None

    # -- dispatch -------------------------------------------------------------------------------

    def method_call(self, connection, sender, path, interface, method, parameters, invocation):
        del connection, sender, path, interface
        handlers = {"CreateSession": self.create_session, "BindShortcuts": self.bind_shortcuts,
                    "ListShortcuts": self.list_shortcuts, "Activate": self.activate,
                    "AssignTrigger": self.assign_trigger}
        try:
            invocation.return_value(handlers[method](*parameters.unpack()))
        except Exception as error:  # a failing call is answered, never left hanging
            print(f"{method} failed: {error!r}", file=sys.stderr, flush=True)
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed", str(error))

    def get_property(self, connection, sender, path, interface, name):
        del connection, sender, path, interface
        return GLib.Variant("u", 1) if name == "version" else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--record", required=True)
    args = parser.parse_args()
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION)
    backend = Backend(connection, args.record)
    for interface in (SHORTCUTS, CONTROL):
        connection.register_object(OBJECT_PATH, interface, backend.method_call, backend.get_property, None)
    # The name comes last: whoever sees it owned finds the objects there.
    Gio.bus_own_name_on_connection(connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, None,
                                   lambda *_: loop.quit())
    loop.run()
    print(f"lost the bus name {BUS_NAME}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
