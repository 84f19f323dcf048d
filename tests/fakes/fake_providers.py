"""The fake AI providers of providers.mjs for the python integration tests.

    with FakeProviders() as fake:
        fake.set_scenario("openai", "429", times=1, retryAfterMs="10")
        hosts = fake.hosts()          # gemini/openai/anthropic/openrouter -> http://127.0.0.1:PORT
        ... build with those hosts, ask a question ...
        fake.wait_for(lambda r: r["provider"] == "openai" and r["finished"])

Scenarios: "normal", "slow", "stall", "empty", "401", "429", "500", "500-midstream", or keyword
options (kind, tokens, delayMs, status, retryAfter, retryAfterMs, message, afterTokens).
Standard library only; needs node on PATH.
"""

import json
import os
import subprocess
import time
import urllib.request

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "providers.mjs")
READY_LINE = "FAKE PROVIDERS READY"
PROVIDERS = ("gemini", "openai", "anthropic", "openrouter")

# The control calls must not go through a proxy set in the environment.
_OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class FakeProviders:
    def __init__(self, port=0):
        self.port = port
        self.url = None
        self._process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        self._process = subprocess.Popen(
            ["node", SCRIPT, "--port", str(self.port)],
            stdout=subprocess.PIPE,
            text=True,
        )
        line = self._process.stdout.readline().strip()
        if not line.startswith(READY_LINE):
            self.stop()
            raise RuntimeError(f"fake providers did not start: {line!r}")
        self.url = line[len(READY_LINE):].strip()
        self.port = int(self.url.rsplit(":", 1)[1])
        return self

    def stop(self):
        if self._process and self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()

    def hosts(self):
        return {name: self.url for name in PROVIDERS}

    def _call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.url + path, data=data, method=method, headers={"content-type": "application/json"})
        with _OPENER.open(request, timeout=10) as response:
            return json.loads(response.read())

    def set_scenario(self, provider, scenario="normal", times=None, **options):
        """Plays the scenario for `provider` ("*" for all) on the next `times` requests, or until changed."""
        value = {"kind": scenario, **options} if options else scenario
        self._call("POST", "/__fake/scenario", {"provider": provider, "scenario": value, "times": times})

    def reset(self):
        self._call("POST", "/__fake/reset", {})

    def requests(self, provider=None):
        suffix = f"?provider={provider}" if provider else ""
        return self._call("GET", "/__fake/requests" + suffix)

    def wait_for(self, predicate, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for record in self.requests():
                if predicate(record):
                    return record
            time.sleep(0.05)
        raise TimeoutError("fake providers: no matching request in time")
