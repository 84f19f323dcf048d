"""A small threaded HTTP server on 127.0.0.1 for faking outside services in tests.

    with FakeServer() as server:
        server.route("POST", "/v1/chat/completions", sse_handler(["{...}", "[DONE]"]))
        server.route("GET", re.compile(r"/models/.*"), json_handler({"models": []}))
        ... point the build at server.url ...
        request = server.wait_for_request("/v1/chat/completions")

A handler is called as handler(request, reply) on the server's thread for that connection; it
answers through reply: send()/json() for a whole body, or start(), chunk()/event() and end() for a
chunked stream that is flushed piece by piece. Every request is recorded, answered or not.
Standard library only.
"""

import http.server
import json
import re
import threading
import time
import urllib.parse
from dataclasses import dataclass, field

DEFAULT_TIMEOUT = 30.0


@dataclass
class Request:
    method: str
    path: str
    query: dict
    headers: dict  # names in lower case
    body: bytes
    # Set when the client went away before the reply was complete (e.g. a cancelled stream).
    disconnected: bool = field(default=False)

    def json(self):
        return json.loads(self.body)

    def text(self):
        return self.body.decode()


class ClientGone(Exception):
    """The client closed the connection while the handler was still writing."""


class Reply:
    def __init__(self, handler, request):
        self._handler = handler
        self._request = request
        self.started = False
        self._chunked = False

    def send(self, status=200, body=b"", headers=None, content_type="text/plain; charset=utf-8"):
        """A whole reply with a Content-Length."""
        if isinstance(body, str):
            body = body.encode()
        headers = {"Content-Type": content_type, **(headers or {})}
        headers["Content-Length"] = str(len(body))
        self._head(status, headers)
        self._write(body)

    def json(self, value, status=200, headers=None):
        self.send(status, json.dumps(value), headers, content_type="application/json")

    def start(self, status=200, headers=None, content_type="text/event-stream"):
        """Begins a chunked reply; follow with chunk() or event(), then end()."""
        headers = {"Content-Type": content_type, "Cache-Control": "no-cache", **(headers or {})}
        headers["Transfer-Encoding"] = "chunked"
        self._chunked = True
        self._head(status, headers)

    def chunk(self, data):
        """Writes one chunk and flushes it, so the client sees it now."""
        if isinstance(data, str):
            data = data.encode()
        if data:
            self._write(b"%x\r\n%s\r\n" % (len(data), data))

    def event(self, data, event=None, id=None):
        """One server-sent event as its own chunk; a dict or list as data is sent as JSON."""
        if not isinstance(data, str):
            data = json.dumps(data)
        lines = []
        if event is not None:
            lines.append(f"event: {event}")
        if id is not None:
            lines.append(f"id: {id}")
        lines += [f"data: {line}" for line in data.split("\n")]
        self.chunk("\n".join(lines) + "\n\n")

    def end(self):
        self._write(b"0\r\n\r\n")
        self._chunked = False

    @staticmethod
    def sleep(seconds):
        time.sleep(seconds)

    def _head(self, status, headers):
        if self.started:
            raise RuntimeError("reply already started")
        self.started = True
        self._handler.send_response(status)
        for name, value in headers.items():
            self._handler.send_header(name, value)
        self._handler.end_headers()
        self._handler.wfile.flush()

    def _write(self, data):
        try:
            self._handler.wfile.write(data)
            self._handler.wfile.flush()
        except (BrokenPipeError, ConnectionResetError) as error:
            self._request.disconnected = True
            raise ClientGone() from error

    def _finish(self):
        """Makes sure the client gets a complete reply whatever the handler did."""
        if not self.started:
            self.send(500, "fake server: handler sent no reply")
        elif self._chunked:
            self.end()


def json_handler(value, status=200, headers=None, delay=0.0):
    def handle(request, reply):
        reply.sleep(delay)
        reply.json(value, status, headers)
    return handle


def sse_handler(events, delay=0.0, status=200, headers=None):
    """Streams events (dicts of event()'s arguments, or data strings), delay before each."""
    def handle(request, reply):
        reply.start(status, headers)
        for item in events:
            reply.sleep(delay)
            if isinstance(item, dict):
                reply.event(**item)
            else:
                reply.event(item)
        reply.end()
    return handle


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def _dispatch(self):
        parsed = urllib.parse.urlsplit(self.path)
        body = self._read_body()
        request = Request(self.command, parsed.path, urllib.parse.parse_qs(parsed.query),
                          {name.lower(): value for name, value in self.headers.items()}, body)
        server = self.server.fake
        server._record(request)
        reply = Reply(self, request)
        handler = server._find(self.command, parsed.path)
        try:
            if handler is None:
                reply.json({"error": f"no route for {self.command} {parsed.path}"}, 404)
            else:
                handler(request, reply)
            reply._finish()
        except ClientGone:
            self.close_connection = True

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while size := int(self.rfile.readline().split(b";")[0], 16):
                body += self.rfile.read(size)
                self.rfile.readline()
            while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                pass  # trailer fields
            return body
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = _dispatch


class FakeServer:
    """FakeServer(port=0): serves on 127.0.0.1; url is "http://127.0.0.1:PORT"."""

    def __init__(self, port=0):
        self._routes = []
        self._requests = []
        self._changed = threading.Condition()
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", port), _Handler)
        self._server.daemon_threads = True
        self._server.block_on_close = False
        self._server.fake = self
        self._thread = None

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def __enter__(self):
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(5)
        return False

    def route(self, method, path, handler):
        """Answers method on path (an exact string or a compiled regex that must match whole).

        A later route for the same request wins, so a test can override a default.
        """
        with self._changed:
            self._routes.append((method.upper(), path, handler))

    def _find(self, method, path):
        with self._changed:
            for route_method, route_path, handler in reversed(self._routes):
                if route_method != method:
                    continue
                if isinstance(route_path, re.Pattern):
                    if route_path.fullmatch(path):
                        return handler
                elif route_path == path:
                    return handler
        return None

    def _record(self, request):
        with self._changed:
            self._requests.append(request)
            self._changed.notify_all()

    @property
    def requests(self):
        with self._changed:
            return list(self._requests)

    def wait_for_request(self, path=None, timeout=DEFAULT_TIMEOUT, count=1):
        """Waits until count requests (to path, if given) have arrived; returns the count-th."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                matching = [r for r in self._requests if path is None or r.path == path]
                if len(matching) >= count:
                    return matching[count - 1]
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"{count} request(s) to {path or 'any path'} did not arrive")
                self._changed.wait(remaining)
