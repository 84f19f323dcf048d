#!/usr/bin/env python3
"""Ovra beside two reference programs of our own, run interleaved in one desktop; figures only.

    OVRA_BIN=<test build>/ovra OVRA_BENCH_TOOLS=<dir with the bench targets> \\
        scripts/bench_side_by_side.py [--starts 3] [--opens 20] [--burst 2000] [--paced 300]

The references (tools/bench_reference): a resident GTK program that maps a label window on its
hotkey, and a resident WebKitGTK program that maps a card window with a related web view on a
2 KB page, shown once parsed. Screen figures come from ovra_bench_probe: first paint is the first
frame in which the window's area differs from the background, settled the frame from which on it
stays within 0.5 % of its final look. Each figure is printed with its ratio to the WebKit reference.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))

from bench_app import ask, cpu_seconds, descendants, p95, pss_kib  # noqa: E402
from fake_providers import FakeProviders  # noqa: E402
from harness import App, Desktop, wait_until  # noqa: E402
from ask_settings import write_config  # noqa: E402

SCREEN = (1280, 1024)
POINTER = (300, 300)
# The cards open at the pointer + (20, 20); this area holds each of them whole.
CARD_AREA = (POINTER[0], POINTER[1], 900, 700)
# Start-up may pause between its first and its final look (fonts, settings read).
START_QUIET_S = 2.5


class Program:
    def __init__(self, name, binary, args, hotkey, card, main, ready):
        self.name, self.binary, self.args = name, binary, args
        self.hotkey, self.card, self.main, self.ready = hotkey, card, main, ready
        self.app = None
        self.figures = {}

    def add(self, figure, value):
        self.figures.setdefault(figure, []).append(value)

    def pids(self):
        return [self.app.pid, *descendants(self.app.pid)]

    def windows(self, pattern):
        return self.app.desktop.find_windows(pattern, pid=self.app.pid)

    def start(self, desktop):
        self.app = App(desktop, args=self.args, binary=self.binary).start()

    def wait_ready(self):
        self.app.wait_for_output(self.ready, timeout=60)

    def stop(self):
        if self.app:
            self.app.stop()
            self.app = None


def probe(desktop, tools, *args):
    """Runs the screen probe; (trigger, first, settled, changes) or None when nothing changed."""
    return parse_probe(desktop.run([os.path.join(tools, "ovra_bench_probe"), *map(str, args)], timeout=60))


def watch(desktop, tools, area, quiet_s):
    """The probe watching `area` until it has been still for quiet_s; it prints "ready" first."""
    argv = [os.path.join(tools, "ovra_bench_probe"), "watch", *map(str, area), str(quiet_s)]
    return subprocess.Popen(argv, env=desktop.env, stdout=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL)


def parse_probe(line):
    words = line.split()
    values = dict(zip(words[::2], words[1::2]))
    if values.get("first") in (None, "none"):
        return None
    changes = [float(at) for at in values.get("changes", "").split(",") if at]
    return float(values["trigger"]), float(values["first"]), float(values["settled"]), changes


def watch_start(desktop, tools, program):
    """Starts the program while the probe watches the whole screen: start to first paint and to
    the final look of its main window, in ms."""
    watcher = watch(desktop, tools, (0, 0, *SCREEN), START_QUIET_S)
    watcher.stdout.readline()  # "ready": the background is taken
    started = time.monotonic()
    program.start(desktop)
    result = parse_probe(watcher.communicate(timeout=90)[0])
    program.wait_ready()
    if result:
        program.add("start to main window first paint", (result[1] - started) * 1000)
        program.add("start to main window content final", (result[2] - started) * 1000)


def hide_main(desktop, program):
    window = program.app.wait_for_window(program.main, timeout=30)
    desktop.activate(window)
    desktop.key("alt+F4")
    desktop.wait_for_window_gone(window, timeout=10)


def memory(program, figure):
    host = pss_kib(program.app.pid)
    others = sum(pss_kib(child) for child in descendants(program.app.pid))
    program.add(figure, (host + others) / 1024)


def open_and_close(desktop, tools, program):
    desktop.mouse_move(*POINTER)
    before = cpu_seconds(program.pids())
    result = probe(desktop, tools, "key", program.hotkey, *CARD_AREA)
    card = wait_until(lambda: program.windows(program.card), timeout=20, what=f"{program.name}'s card")[0]
    wait_until(lambda: desktop.active_window() == card, timeout=10, what=f"{program.name}'s card focused")
    desktop.key("Escape")
    wait_until(lambda: not program.windows(program.card), timeout=10, what=f"{program.name}'s card gone")
    program.add("CPU per card open and close (host + web)", (cpu_seconds(program.pids()) - before) * 1000)
    if result:
        trigger, first, settled, _ = result
        program.add("hotkey to card first paint", (first - trigger) * 1000)
        program.add("hotkey to card settled", (settled - trigger) * 1000)


def relay(desktop, tools, fake, ovra, pieces, delay_ms):
    """One answer of `pieces` pieces `delay_ms` apart: from the fake's first piece to the popup's
    final look, and each piece's delay from its send to the next change on screen."""
    fake.set_scenario("openai", "normal", tokens=[f"word{n} " for n in range(pieces)], delayMs=delay_ms)
    desktop.mouse_move(*POINTER)
    mark, _ = ask(desktop, ovra.app, "More")
    # ask() pressed Return already: the watch starts while the screenshot and spinner run.
    watcher = watch(desktop, tools, (*POINTER, SCREEN[0] - POINTER[0], SCREEN[1] - POINTER[1]), 1.5)
    watcher.stdout.readline()
    result = parse_probe(watcher.communicate(timeout=120)[0])
    record = [r for r in fake.requests("openai") if r.get("tokenSentAt")][-1]
    sent = record["tokenSentAt"]
    desktop.key("Escape")
    fake.set_scenario("openai", "normal")
    if not result or len(sent) != pieces:
        return None
    _, _, settled, changes = result
    delays = []
    for at in sent:
        later = [change for change in changes if change >= at]
        if later:
            delays.append((later[0] - at) * 1000)
    lines = [at for line, at in zip(ovra.app.lines(start=mark), ovra.app.arrivals(start=mark))
             if "Received stream-token" in line]
    console = [(line_at - sent_at) * 1000 for line_at, sent_at in zip(lines, sent)] if len(lines) == pieces else []
    return (settled - sent[0]) * 1000, delays, console


def ratio(value, reference):
    return f"{value / reference:.2f}x" if reference else "-"


def report(programs):
    ovra, webkit, gtk = programs
    figures = []
    for program in programs:
        for figure in program.figures:
            if figure not in figures:
                figures.append(figure)
    print(f"{'figure (median)':<44} {'Ovra':>16} {'WebKit ref':>12} {'GTK ref':>10}  Ovra/WebKit  Ovra/GTK")
    for figure in figures:
        unit = "MB" if figure.startswith("memory") else "ms"

        def cell(program):
            values = program.figures.get(figure)
            return statistics.median(values) if values else None

        def shown(value, values=None):
            if value is None:
                return "-"
            spread = f" (p95 {p95(values):.0f})" if values and len(values) > 2 else ""
            return f"{value:.0f} {unit}{spread}"

        o, w, g = cell(ovra), cell(webkit), cell(gtk)
        print(f"{figure:<44} {shown(o, ovra.figures.get(figure)):>16} {shown(w):>12} {shown(g):>10}  "
              f"{ratio(o, w) if o is not None and w else '-':>11}  {ratio(o, g) if o is not None and g else '-':>8}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--starts", type=int, default=3)
    parser.add_argument("--opens", type=int, default=20)
    parser.add_argument("--burst", type=int, default=2000)
    parser.add_argument("--paced", type=int, default=300)
    args = parser.parse_args()
    binary = os.environ.get("OVRA_BIN") or os.path.join(ROOT, "build-test", "ovra")
    tools = os.environ.get("OVRA_BENCH_TOOLS") or os.path.dirname(binary)

    ovra = Program("Ovra", binary, [], "ctrl+alt+k", "^Ovra Input$", "^Ovra$", r"Registering global hotkey")
    webkit = Program("WebKit reference", os.path.join(tools, "ovra_bench_reference_webkit"), ["l"], "ctrl+alt+l",
                     "^Reference Card$", "^Reference Main$", "reference ready")
    gtk = Program("GTK reference", os.path.join(tools, "ovra_bench_reference_gtk"), ["j"], "ctrl+alt+j",
                  "^Reference Card$", None, "reference ready")
    programs = [ovra, webkit, gtk]

    with FakeProviders(18790) as fake, Desktop(size=SCREEN, compositor=True) as desktop:
        write_config(desktop, "openai")
        try:
            for round_number in range(args.starts):
                for program in (ovra, webkit):
                    program.stop()
                    time.sleep(1)
                    watch_start(desktop, tools, program)
                    hide_main(desktop, program)
            gtk.start(desktop)
            gtk.wait_ready()
            time.sleep(3)
            for program in programs:
                memory(program, "memory PSS idle, main hidden, after start")

            for trial in range(args.opens):
                for offset in range(len(programs)):
                    open_and_close(desktop, tools, programs[(trial + offset) % len(programs)])
                # A hotkey within 500 ms of the last one is taken for a key repeat and dropped.
                time.sleep(0.6)
            time.sleep(3)
            for program in programs:
                memory(program, "memory PSS idle, main hidden, after the cards")
            report(programs)

            print("token relay (Ovra):")
            for pieces, delay_ms, what in ((args.burst, 0, "sent at once"), (args.paced, 10, "at 100 per second")):
                measured = relay(desktop, tools, fake, ovra, pieces, delay_ms)
                if not measured:
                    print(f"  {pieces} pieces {what}: not measured (no final look or pieces missing)")
                    continue
                all_shown, delays, console = measured
                line = f"  {pieces} pieces {what}: first piece sent to all shown {all_shown:.0f} ms"
                if delays:
                    line += (f"; piece sent to next screen change median {statistics.median(delays):.0f} ms, "
                             f"p95 {p95(delays):.0f} ms")
                if console:
                    line += f"; to its console line median {statistics.median(console):.0f} ms"
                print(line)
                time.sleep(1)
        finally:
            for program in programs:
                program.stop()


if __name__ == "__main__":
    main()
