"""The answer path's figures of scripts/bench_side_by_side.py, each beside a reference program of ours
run interleaved in the same desktop; figures only.

- submit to the provider request's arrival: Ovra (Return in the input card) beside
  ovra_bench_reference_request (its hotkey: capture the first monitor, PNG, base64, POST a body of
  Ovra's size over loopback to the same fake).
- a streamed answer's web-process CPU and its end in the popup: Ovra beside
  ovra_bench_reference_answer (a page rendering the same pieces' Markdown once per frame).
- the Ask hotkey to an input card while a long answer streams, beside the same over an ended
  answer's popup.
"""

import json
import os
import statistics
import tempfile
import time

from bench_app import ask, cpu_seconds, descendants
from harness import App, wait_until

REQUEST_KEY = "p"
ANSWER_KEY = "o"
POPUP_END = r'\[Popup\] Render state: .*"isStreaming":false'


def ratio(value, reference):
    return f"{value / reference:.2f}x" if reference else "-"


def close_popup(desktop, program):
    popup = wait_until(lambda: program.windows("^Ovra Response$"), timeout=60, what="the answer's popup")[0]
    desktop.activate(popup)
    desktop.key("Escape")
    wait_until(lambda: not program.windows("^Ovra Response$"), timeout=60, what="the answer's popup gone")
    # A hotkey within 500 ms of the last one is taken for a key repeat and dropped.
    time.sleep(0.6)


def ovra_question(desktop, fake, ovra, pointer):
    """One short question: ms from Return to the request's head at the fake, and its body size."""
    desktop.mouse_move(*pointer)
    asked_after = len(fake.requests())
    mark, submitted = ask(desktop, ovra.app, "Hi")
    request = wait_until(lambda: [r for r in fake.requests("openai") if r["id"] > asked_after], timeout=60,
                         what="Ovra's request")[0]
    ovra.app.wait_for_output(r"STREAM COMPLETE", timeout=120, start=mark)
    close_popup(desktop, ovra)
    return (request["arrivedAt"] - submitted) * 1000, len(json.dumps(request["body"], separators=(",", ":")))


def reference_question(desktop, fake, reference):
    asked_after = len(fake.requests())
    mark = reference.mark()
    pressed = time.monotonic()
    desktop.key(f"ctrl+alt+{REQUEST_KEY}")
    request = wait_until(lambda: [r for r in fake.requests("openai") if r["id"] > asked_after], timeout=60,
                         what="the reference's request")[0]
    reference.wait_for_output(r"reference answer read|reference request failed", timeout=60, start=mark)
    time.sleep(0.6)
    return (request["arrivedAt"] - pressed) * 1000


def question_to_request(desktop, tools, fake, ovra, pointer, trials):
    """Return (or the hotkey) to the request's arrival, Ovra and the reference taking turns."""
    first, size = ovra_question(desktop, fake, ovra, pointer)
    binary = os.path.join(tools, "ovra_bench_reference_request")
    reference = App(desktop, args=[REQUEST_KEY, f"{fake.url}/v1/responses", str(size)], binary=binary).start()
    try:
        reference.wait_for_output("reference ready", timeout=60)
        ours, theirs = [first], []
        for trial in range(trials):
            if trial % 2:
                ours.append(ovra_question(desktop, fake, ovra, pointer)[0])
            theirs.append(reference_question(desktop, fake, reference))
            if not trial % 2:
                ours.append(ovra_question(desktop, fake, ovra, pointer)[0])
        sizes = [int(line.split()[-2]) for line in reference.lines() if line.startswith("reference request sent")]
    finally:
        reference.stop()
    o, r = statistics.median(ours), statistics.median(theirs)
    print(f"  submit to the provider request's arrival: Ovra {o:.0f} ms (body {size / 1e6:.2f} MB, "
          f"{len(ours)} questions), reference {r:.0f} ms (body {max(sizes, default=0) / 1e6:.2f} MB), "
          f"Ovra/reference {ratio(o, r)}")


def markdown_answer(size):
    """A Markdown answer of about `size` characters as a model writes one: headings, lists, code, tables."""
    sections, total, n = [], 0, 0
    while total < size:
        section = (f"## Step {n}\n\nSome **bold** text, a [link](https://example.com/{n}) and `code` "
                   f"for part {n}.\n\n- one\n- two\n\n```js\nlet x = {n};\n\nx++;\n```\n\n"
                   f"| k | v |\n|---|---|\n| {n} | {n * 2} |\n\n")
        sections.append(section)
        total += len(section)
        n += 1
    return "".join(sections)


def pieces_of(text, count):
    return [text[n * len(text) // count:(n + 1) * len(text) // count] for n in range(count)]


def ovra_answer(desktop, fake, ovra, pointer, pieces, delay_ms):
    """One answer: the web processes' CPU seconds from Return to the popup's last render, and the ms
    from the fake's last piece to that render."""
    fake.set_scenario("openai", "normal", tokens=pieces, delayMs=delay_ms)
    desktop.mouse_move(*pointer)
    web = descendants(ovra.app.pid)
    before = cpu_seconds(web)
    asked_after = len(fake.requests())
    mark, _ = ask(desktop, ovra.app, "More")
    ovra.app.wait_for_output(POPUP_END, timeout=900, start=mark)
    cpu = cpu_seconds(web) - before
    ended = ovra.app.arrival(POPUP_END, start=mark)
    sent = [r for r in fake.requests("openai") if r["id"] > asked_after][-1]["tokenSentAt"]
    fake.set_scenario("openai", "normal")
    close_popup(desktop, ovra)
    return cpu, (ended - sent[-1]) * 1000


def reference_web_cpu(desktop, tools, pieces, delay_ms):
    """The reference's web-process CPU seconds for one answer; its web process runs before the hotkey."""
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as file:
        json.dump(pieces, file)
    script = os.path.join(tools, "bench-page", "answer-reference.js")
    binary = os.path.join(tools, "ovra_bench_reference_answer")
    reference = App(desktop, args=[ANSWER_KEY, script, file.name, str(delay_ms)], binary=binary).start()
    try:
        reference.wait_for_output("reference ready", timeout=60)
        web = wait_until(lambda: descendants(reference.pid), timeout=60, what="the reference's web process")
        time.sleep(3)
        before = cpu_seconds(web)
        mark = reference.mark()
        desktop.key(f"ctrl+alt+{ANSWER_KEY}")
        reference.wait_for_output("reference answer shown", timeout=900, start=mark)
        return cpu_seconds(web) - before
    finally:
        reference.stop()
        os.remove(file.name)


def answer_costs(desktop, tools, fake, ovra, pointer, rounds):
    """Web CPU per streamed answer, Ovra beside the reference page, for the short answer and for
    1 MB of Markdown at 2,000 pieces per second."""
    cases = (("300 pieces at 100 per second", [f"word{n} " for n in range(300)], 10),
             ("1 MB of Markdown at 2,000 pieces per second", pieces_of(markdown_answer(1_000_000), 20_000), 0.5))
    for what, pieces, delay_ms in cases:
        ours, theirs, ends = [], [], []
        for _ in range(rounds):
            cpu, end = ovra_answer(desktop, fake, ovra, pointer, pieces, delay_ms)
            ours.append(cpu)
            ends.append(end)
            theirs.append(reference_web_cpu(desktop, tools, pieces, max(1, round(delay_ms))))
        o, r = statistics.median(ours), statistics.median(theirs)
        print(f"  web CPU per answer, {what}: Ovra {o:.2f} s, reference page {r:.2f} s, Ovra/reference "
              f"{ratio(o, r)}; the popup's last render {statistics.median(ends):.0f} ms after the last piece")


def hotkey_to_card(desktop, ovra):
    """ms from the Ask hotkey to the input card focused; the card is closed again."""
    pressed = time.monotonic()
    desktop.key("ctrl+alt+k")
    card = wait_until(lambda: ovra.windows("^Ovra Input$"), timeout=120, what="the input card")[0]
    wait_until(lambda: desktop.active_window() == card, timeout=60, what="the input card focused")
    focused = (time.monotonic() - pressed) * 1000
    desktop.key("Escape")
    wait_until(lambda: not ovra.windows("^Ovra Input$"), timeout=60, what="the input card gone")
    time.sleep(0.6)
    return focused


def hotkey_while_streaming(desktop, fake, ovra, pointer, rounds):
    """The Ask hotkey's card while 1 MB of Markdown streams at 2,000 pieces per second, beside the
    same hotkey over the popup of an answer that has ended: both close the popup and open the card
    300 ms later, so only the streaming differs. The card without any popup follows for scale."""
    pieces = pieces_of(markdown_answer(1_000_000), 20_000)
    rest, ended, streaming = [], [], []
    for _ in range(rounds):
        desktop.mouse_move(*pointer)
        rest.append(hotkey_to_card(desktop, ovra))
        mark, _ = ask(desktop, ovra.app, "Hi")
        ovra.app.wait_for_output(POPUP_END, timeout=120, start=mark)
        time.sleep(0.6)  # past the hotkey's repeat window since the question's own hotkey
        ended.append(hotkey_to_card(desktop, ovra))
        fake.set_scenario("openai", "normal", tokens=pieces, delayMs=0.5)
        mark, _ = ask(desktop, ovra.app, "More")
        # Well into the answer: a second of pieces has been shown.
        wait_until(lambda: ovra.app.arrival(r'\[Popup\] Render state: \{"content":"[^"]', start=mark, nth=30),
                   timeout=300, what="the answer streaming")
        streaming.append(hotkey_to_card(desktop, ovra))
        fake.set_scenario("openai", "normal")
    ended_ms, streaming_ms = statistics.median(ended), statistics.median(streaming)
    print(f"  Ask hotkey to input card focused, over the popup: its answer ended {ended_ms:.0f} ms, while 1 MB "
          f"streams {streaming_ms:.0f} ms, streaming/ended {ratio(streaming_ms, ended_ms)}; without a popup "
          f"{statistics.median(rest):.0f} ms")
