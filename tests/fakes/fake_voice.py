"""The fake transcription and speech services of voice.mjs for the python integration tests.

    with FakeVoice(18791) as voice:
        voice.set_scenario("401", times=1)
        ... ask a voice question ...
        voice.wait_for(lambda r: r["kind"] == "transcription")

Recorded requests carry the key headers as sent: compare them, never print them.
Scenarios: "normal", "401", "429", "500", "hang", "empty". Needs node on PATH.
"""

import os

from node_fake import NodeFake


class FakeVoice(NodeFake):
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "voice.mjs")
    ready_line = "voice fake listening on"

    def set_scenario(self, scenario, times=None, transcript=None):
        body = {"scenario": scenario}
        if times is not None:
            body["times"] = times
        if transcript is not None:
            body["transcript"] = transcript
        self._call("POST", "/__fake/scenario", body)
