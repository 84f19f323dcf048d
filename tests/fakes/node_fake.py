"""A fake server written in Node, run for a python test: started on a port, ready once it prints
its ready line with its URL, driven through its /__fake/ control paths. Standard library only."""

import json
import subprocess
import threading
import time
import urllib.request

# The control calls must not go through a proxy set in the environment.
_OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class NodeFake:
    script = None      # the .mjs file, set by each fake
    ready_line = None  # what it prints, followed by its URL, once it listens

    def __init__(self, port=0, args=()):
        self.port = port
        self.args = list(args)
        self.url = None
        self._process = None
        self._drain = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._process = subprocess.Popen(["node", self.script, "--port", str(self.port), *self.args],
                                         stdout=subprocess.PIPE, text=True)
        line = self._process.stdout.readline().strip()
        if not line.startswith(self.ready_line):
            self.stop()
            raise RuntimeError(f"{self.script} did not start: {line!r}")
        self.url = line[len(self.ready_line):].strip()
        self.port = int(self.url.rsplit(":", 1)[1])
        # Lines after the ready line are read and dropped, so a chatty fake never blocks on its pipe.
        self._drain = threading.Thread(target=self._drop_output, daemon=True)
        self._drain.start()
        return self

    def _drop_output(self):
        with self._process.stdout as lines:
            for _ in lines:
                pass

    def stop(self):
        if self._process and self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        if self._drain:
            self._drain.join(5)
        elif self._process:
            self._process.stdout.close()

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"content-type": "application/json"})
        with _OPENER.open(request, timeout=10) as response:
            return json.loads(response.read())

    def requests(self):
        return self._call("GET", "/__fake/requests")

    def reset(self):
        self._call("POST", "/__fake/reset", {})

    def wait_for(self, predicate, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for record in self.requests():
                if predicate(record):
                    return record
            time.sleep(0.05)
        raise TimeoutError(f"{self.script}: no matching request in time")
