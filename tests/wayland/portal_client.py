"""A portal client for tests, calling org.freedesktop.portal.Desktop as an application would.

    portal_client.py screenshot
        One non-interactive Screenshot call; prints its Response as JSON {"response", "results"}.
    portal_client.py shortcuts ID TRIGGER [DESCRIPTION]
        GlobalShortcuts: CreateSession, BindShortcuts of ID with TRIGGER as the preferred trigger, then
        ListShortcuts; prints one JSON line per event: {"event": "bound" | "listed", "response",
        "results"}, then {"event": "activated" | "deactivated", "shortcut_id", "options"} until it is
        stopped.

Each request's Response is subscribed to before the call, at the handle the token makes, so no
answer is missed. Debian's python3-gi.
"""

import json
import sys

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_OBJECT = "/org/freedesktop/portal/desktop"


def plain(value):
    """A GVariant's unpacked value, made of what JSON can hold."""
    if isinstance(value, dict):
        return {key: plain(item) for key, item in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(item) for item in value]
    return value


def emit(record):
    print(json.dumps(record), flush=True)


class Client:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.loop = GLib.MainLoop()
        self._sender = self.bus.get_unique_name()[1:].replace(".", "_")
        self._tokens = 0

    def request(self, interface, method, signature, arguments, options):
        """Calls a portal method that answers through a Request; returns (response, results).

        signature and arguments are those before the options (a{sv}), which come last."""
        self._tokens += 1
        token = f"ovra_test_{self._tokens}"
        handle = f"/org/freedesktop/portal/desktop/request/{self._sender}/{token}"
        answer = {}

        def on_response(connection, sender, path, interface_name, signal, parameters):
            del connection, sender, path, interface_name, signal
            answer["response"], answer["results"] = parameters.unpack()
            self.loop.quit()

        subscription = self.bus.signal_subscribe(PORTAL, "org.freedesktop.portal.Request", "Response", handle,
                                                 None, Gio.DBusSignalFlags.NONE, on_response)
        options = dict(options, handle_token=GLib.Variant("s", token))
        self.bus.call_sync(PORTAL, PORTAL_OBJECT, interface, method,
                           GLib.Variant(f"({signature}a{{sv}})", (*arguments, options)),
                           None, Gio.DBusCallFlags.NONE, -1, None)
        self.loop.run()
        self.bus.signal_unsubscribe(subscription)
        return answer["response"], answer["results"]


def screenshot(client):
    response, results = client.request("org.freedesktop.portal.Screenshot", "Screenshot", "s", [""],
                                       {"interactive": GLib.Variant("b", False)})
    emit({"response": response, "results": plain(results)})
    return 0


def shortcuts(client, shortcut_id, trigger, description):
    interface = "org.freedesktop.portal.GlobalShortcuts"
    response, results = client.request(interface, "CreateSession", "", [],
                                       {"session_handle_token": GLib.Variant("s", "ovra_test_session")})
    if response != 0:
        emit({"event": "bound", "response": response, "results": plain(results)})
        return 1
    session = results["session_handle"]

    def on_signal(connection, sender, path, interface_name, signal, parameters):
        del connection, sender, path, interface_name
        session_handle, activated_id, _timestamp, options = parameters.unpack()
        if session_handle == session:
            emit({"event": signal.lower(), "shortcut_id": activated_id, "options": plain(options)})

    for signal in ("Activated", "Deactivated"):
        client.bus.signal_subscribe(PORTAL, interface, signal, PORTAL_OBJECT, None, Gio.DBusSignalFlags.NONE,
                                    on_signal)
    wanted = [(shortcut_id, {"description": GLib.Variant("s", description),
                             "preferred_trigger": GLib.Variant("s", trigger)})]
    response, results = client.request(interface, "BindShortcuts", "oa(sa{sv})s", [session, wanted, ""], {})
    emit({"event": "bound", "response": response, "results": plain(results)})
    response, results = client.request(interface, "ListShortcuts", "o", [session], {})
    emit({"event": "listed", "response": response, "results": plain(results)})
    client.loop.run()
    return 0


def main(argv):
    client = Client()
    if argv[:1] == ["screenshot"] and len(argv) == 1:
        return screenshot(client)
    if argv[:1] == ["shortcuts"] and len(argv) in (3, 4):
        return shortcuts(client, argv[1], argv[2], argv[3] if len(argv) == 4 else argv[1])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
