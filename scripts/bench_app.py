#!/usr/bin/env python3
"""Figures of the real executable under Xvfb, printed with their units; nothing is asserted.

    OVRA_BIN=<test build>/ovra scripts/bench_app.py [--shows 30] [--idle 60] [--tokens 300]

The executable must be a test build whose provider hosts point at 127.0.0.1:18790
(tests/fixtures/hosts.test.json), where the fake providers answer at once."""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))

from fake_providers import FakeProviders  # noqa: E402
from harness import App, Desktop, wait_until  # noqa: E402
from ask_settings import write_config  # noqa: E402


# The popup's render lines once it shows some answer text, and once it shows the end of the stream.
SHOWN_TEXT = r'\[Popup\] Render state: \{"content":"[^"]'
SHOWN_END = r'\[Popup\] Render state: .*"isStreaming":false'


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def pss_kib(pid, fields=("Pss",)):
    """The sum of the given smaps_rollup fields of one process, 0 once it has gone."""
    total = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                name, _, value = line.partition(":")
                if name in fields:
                    total += int(value.split()[0])
    except OSError:
        pass
    return total


def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    pairs = [tuple(map(int, row.split())) for row in out.strip().splitlines()]
    for child, parent in pairs:
        children.setdefault(parent, []).append(child)
    found, stack = [], [pid]
    while stack:
        for child in children.get(stack.pop(), []):
            found.append(child)
            stack.append(child)
    return found


def memory_line(label, pid):
    host = pss_kib(pid)
    others = sum(pss_kib(child) for child in descendants(pid))
    print(f"memory {label}: host {host / 1024:.1f} MB, web and network processes {others / 1024:.1f} MB, "
          f"total {(host + others) / 1024:.1f} MB (PSS)")


def cpu_seconds(pids):
    ticks = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
                total += (int(fields[11]) + int(fields[12])) / ticks
        except OSError:
            pass
    return total


def ask(desktop, app, question):
    """Opens the input card, waits for its page, types the question and submits it; returns the
    output mark and the time of the submit."""
    mark = app.mark()
    desktop.key("ctrl+alt+k")
    card = app.wait_for_window("^Ovra Input$", timeout=20)
    wait_until(lambda: desktop.active_window() == card, timeout=10)
    wait_until(lambda: app.arrival("Config parsed successfully", start=mark), timeout=60)
    desktop.type(question)
    mark = app.mark()
    submitted = time.monotonic()
    desktop.key("Return")
    return mark, submitted


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shows", type=int, default=30)
    parser.add_argument("--idle", type=int, default=60)
    parser.add_argument("--tokens", type=int, default=300)
    args = parser.parse_args()
    binary = os.environ.get("OVRA_BIN") or os.path.join(ROOT, "build-test", "ovra")

    size = os.path.getsize(binary)
    stripped = binary + ".stripped"
    subprocess.run(["strip", "-o", stripped, binary], check=True)
    print(f"executable: {size / 1e6:.1f} MB as built, {os.path.getsize(stripped) / 1e6:.2f} MB stripped")
    os.remove(stripped)

    with FakeProviders(18790) as fake, Desktop(size=(1280, 1024), compositor=True) as desktop:
        write_config(desktop, "openai")
        started = time.monotonic()
        with App(desktop, binary=binary) as app:
            app.wait_for_window("^Ovra$", timeout=30)
            print(f"start to main window shown: {(time.monotonic() - started) * 1000:.0f} ms")
            app.wait_for_output(r"\[AppRoot\] mounted", timeout=30)
            app.wait_for_output(r"Registering global hotkey", timeout=10)
            time.sleep(2)
            memory_line("idle, main window shown", app.pid)

            mapped, focused, rendered = [], [], []
            for _ in range(args.shows):
                mark = app.mark()
                desktop.mouse_move(300, 300)
                pressed = time.monotonic()
                desktop.key("ctrl+alt+k")
                card = app.wait_for_window("^Ovra Input$", timeout=20)
                mapped.append((time.monotonic() - pressed) * 1000)
                wait_until(lambda: desktop.active_window() == card, timeout=10)
                focused.append((time.monotonic() - pressed) * 1000)
                # The card's page has rendered once it has read the settings (the controller opens it with
                # the settings it keeps).
                shown = wait_until(lambda: app.arrival("Config parsed successfully", start=mark), timeout=60)
                rendered.append((shown - pressed) * 1000)
                desktop.key("Escape")
                desktop.wait_for_window_gone(card, timeout=10)
                # A hotkey within 500 ms of the last one is taken for a key repeat and dropped.
                time.sleep(0.6)
            print(f"Ask hotkey to input card mapped: median {statistics.median(mapped):.0f} ms, "
                  f"p95 {p95(mapped):.0f} ms over {len(mapped)} (includes xdotool and polling)")
            print(f"Ask hotkey to input card focused: median {statistics.median(focused):.0f} ms, "
                  f"p95 {p95(focused):.0f} ms")
            print(f"Ask hotkey to input card's page rendered: median {statistics.median(rendered):.0f} ms, "
                  f"p95 {p95(rendered):.0f} ms")

            asked_after = len(fake.requests())
            mark, submitted = ask(desktop, app, "Hi")
            request = wait_until(lambda: [r for r in fake.requests("openai") if r["id"] > asked_after], timeout=30)[0]
            print(f"submit to the provider request's arrival (screenshot, spinner included): "
                  f"{(request['arrivedAt'] - submitted) * 1000:.0f} ms, body {len(json.dumps(request['body'])) / 1e6:.2f} MB")
            first = wait_until(lambda: app.arrival(SHOWN_TEXT, start=mark), timeout=30)
            print(f"submit to first token in the popup (screenshot, spinner, request included): "
                  f"{(first - submitted) * 1000:.0f} ms")
            app.wait_for_output(r"STREAM COMPLETE", timeout=30, start=mark)
            memory_line("popup open", app.pid)
            desktop.key("Escape")

            # A long answer that the fake sends at once: how fast the pieces reach the popup's page.
            time.sleep(1)
            fake.set_scenario("openai", "normal", tokens=[f"word{n} " for n in range(args.tokens)])
            mark, _ = ask(desktop, app, "More")
            app.wait_for_output(SHOWN_END, timeout=120, start=mark)
            # The popup shows what has arrived once per frame: from its first text to its last.
            renders = [at for line, at in zip(app.lines(start=mark), app.arrivals(start=mark))
                       if re.search(SHOWN_TEXT, line)]
            print(f"token relay to the popup's page: {args.tokens} pieces sent at once shown "
                  f"{(renders[-1] - renders[0]) * 1000:.0f} ms after the first, over {len(renders)} renders")
            fake.set_scenario("openai", "normal")
            desktop.key("Escape")

            # Idle as a resident: no overlay, main window closed (hidden).
            desktop.activate(app.wait_for_window("^Ovra$", timeout=10))
            desktop.key("alt+F4")
            time.sleep(3)
            web = descendants(app.pid)
            before_host, before_web = cpu_seconds([app.pid]), cpu_seconds(web)
            time.sleep(args.idle)
            host = cpu_seconds([app.pid]) - before_host
            others = cpu_seconds(web) - before_web
            print(f"idle CPU over {args.idle} s, no overlay, main window hidden: host {100 * host / args.idle:.2f} %, "
                  f"web and network processes {100 * others / args.idle:.2f} %")
            memory_line("idle after the answer", app.pid)


if __name__ == "__main__":
    main()
