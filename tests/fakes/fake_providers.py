"""The fake AI providers of providers.mjs for the python integration tests.

    with FakeProviders() as fake:
        fake.set_scenario("openai", "429", times=1, retryAfterMs="10")
        hosts = fake.hosts()          # gemini/openai/anthropic/openrouter -> http://127.0.0.1:PORT
        ... build with those hosts, ask a question ...
        fake.wait_for(lambda r: r["provider"] == "openai" and r["finished"])

Scenarios: "normal", "slow", "stall", "empty", "401", "429", "500", "500-midstream", or keyword
options (kind, tokens, repeat, delayMs, status, retryAfter, retryAfterMs, message, afterTokens).
Standard library only; needs node on PATH.
"""

import os

from node_fake import NodeFake

PROVIDERS = ("gemini", "openai", "anthropic", "openrouter")


class FakeProviders(NodeFake):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "providers.mjs")
    ready_line = "FAKE PROVIDERS READY"

    def __init__(self, port=0, voice_url=None):
        """With voice_url, OpenAI's audio requests go on to the voice fake there (one host serves both)."""
        super().__init__(port, ["--voice-url", voice_url] if voice_url else [])

    def hosts(self):
        return {name: self.url for name in PROVIDERS}

    def set_scenario(self, provider, scenario="normal", times=None, **options):
        """Plays the scenario for `provider` ("*" for all) on the next `times` requests, or until changed."""
        value = {"kind": scenario, **options} if options else scenario
        self._call("POST", "/__fake/scenario", {"provider": provider, "scenario": value, "times": times})

    def requests(self, provider=None):
        suffix = f"?provider={provider}" if provider else ""
        return self._call("GET", "/__fake/requests" + suffix)
