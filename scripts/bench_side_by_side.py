#!/usr/bin/env python3
"""Ovra beside reference programs of our own, run interleaved in one desktop; figures only.

    OVRA_BIN=<test build>/ovra OVRA_BENCH_TOOLS=<dir with the bench targets> \\
        scripts/bench_side_by_side.py [--starts 3] [--opens 20] [--burst 2000] [--paced 300]

The references (tools/bench_reference): a resident GTK program that maps a label window on its
hotkey, and a resident WebKitGTK program that maps a card window with a related web view on a
2 KB page, shown once parsed; a second instance of it gives its card the input card's entry
animation, and a third also builds each card ahead of its hotkey (realized, page loaded, unmapped),
as Ovra keeps its spares. Screen figures come from ovra_bench_probe: first paint is the first frame
in which the window's area differs from the background, settled the frame from which on it stays
within 0.5 % of its final look. Each figure is printed with its ratio to each reference.

The answer path's figures (scripts/bench_answers.py) follow, each beside a reference of its own.

--answer-every N answers a question in Ovra after every Nth card cycle (the references have no
answers), so the memory growth over the cycles includes the spinner and popup windows; Ovra's idle
state it is counted from then follows one card and one answer. Besides the growth between the first
and the last reading, the growth fitted through a reading halfway between answers (or every 10
cycles) is printed: a web process holds a varying amount of uncollected garbage at any one moment.
--cards-only prints the card figures alone (each program started once, without the start figures
unless --starts is given), for quick rounds on the hotkey path.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "integration"))
sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))

from bench_answers import answer_costs, hotkey_while_streaming, question_to_request  # noqa: E402
from bench_app import ask, cpu_seconds, descendants, p95, pss_kib  # noqa: E402
from fake_providers import FakeProviders  # noqa: E402
from harness import App, Desktop, wait_until  # noqa: E402
from ask_settings import write_config  # noqa: E402

SCREEN = (1280, 1024)
POINTER = (300, 300)
# The cards open at the pointer + (20, 20); this area holds each of them whole.
CARD_AREA = (POINTER[0], POINTER[1], 900, 700)
# Memory is read every this many card cycles for the fitted growth, unless answers come at another interval.
SAMPLE_EVERY = 10
# Start-up may pause between its first and its final look (fonts, settings read).
START_QUIET_S = 2.5


class Program:
    def __init__(self, name, binary, args, hotkey, card, main, ready, web_process=True):
        self.name, self.binary, self.args, self.web_process = name, binary, args, web_process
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
    """Runs the screen probe; (trigger, first, settled) or None when nothing changed."""
    return parse_probe(desktop.run([os.path.join(tools, "ovra_bench_probe"), *map(str, args)], timeout=60))


def watch(desktop, tools, area, quiet_s):
    """The probe watching `area`, once it has printed "ready"; it ends when its stdin is closed and
    the area has been still for quiet_s."""
    argv = [os.path.join(tools, "ovra_bench_probe"), "watch", *map(str, area), str(quiet_s)]
    watcher = subprocess.Popen(argv, env=desktop.env, stdout=subprocess.PIPE, stdin=subprocess.PIPE, text=True)
    watcher.stdout.readline()
    return watcher


def watched(watcher):
    """Closes the watch's stdin (communicate does) and parses what it saw."""
    return parse_probe(watcher.communicate(timeout=120)[0])


def parse_probe(line):
    words = line.split()
    values = dict(zip(words[::2], words[1::2]))
    if values.get("first") in (None, "none"):
        return None
    return float(values["trigger"]), float(values["first"]), float(values["settled"])


def watch_start(desktop, tools, program):
    """Starts the program while the probe watches the whole screen: start to first paint and to
    the final look of its main window, in ms."""
    watcher = watch(desktop, tools, (0, 0, *SCREEN), START_QUIET_S)
    started = time.monotonic()
    program.start(desktop)
    program.wait_ready()
    result = watched(watcher)
    if result:
        program.add("start to main window first paint", (result[1] - started) * 1000)
        program.add("start to main window content final", (result[2] - started) * 1000)


def hide_main(desktop, program):
    window = program.app.wait_for_window(program.main, timeout=30)
    desktop.activate(window)
    desktop.key("alt+F4")
    desktop.wait_for_window_gone(window, timeout=10)


def idle_cpu(program, figure, seconds):
    """Share of one core that the program's processes use while nothing happens, in % of a core."""
    before, started = cpu_seconds(program.pids()), time.monotonic()
    time.sleep(seconds)
    program.add(figure, 100 * (cpu_seconds(program.pids()) - before) / (time.monotonic() - started))


# A page of a shared library counts a share to every process that maps it, so a program's PSS in
# mapped files rises when another program of the desktop exits, another WebKit program or test run
# among them. What the program allocates itself is read apart from that.
OWN_MEMORY = ("Pss_Anon", "Pss_Shmem")


def own_memory_mb(pids):
    return sum(pss_kib(pid, OWN_MEMORY) for pid in pids) / 1024


def memory(program, when):
    pids = program.pids()
    program.add(f"memory PSS idle, main hidden, after {when}", sum(pss_kib(pid) for pid in pids) / 1024)
    program.add(f"memory PSS outside files, after {when}", own_memory_mb(pids))


def fitted_growth(samples, cycles):
    """The least-squares slope through (cycle, MB) samples, over `cycles` cycles: two readings alone
    follow whatever garbage a collector had left at those two moments, which differs run to run by
    more than the growth itself."""
    if len({x for x, _ in samples}) < 2:
        return 0.0
    return cycles * statistics.linear_regression(*zip(*samples)).slope


def open_and_close(desktop, tools, program, record=True):
    desktop.mouse_move(*POINTER)
    before = cpu_seconds(program.pids())
    result = probe(desktop, tools, "key", program.hotkey, *CARD_AREA)
    card = wait_until(lambda: program.windows(program.card), timeout=20, what=f"{program.name}'s card")[0]
    wait_until(lambda: desktop.active_window() == card, timeout=10, what=f"{program.name}'s card focused")
    desktop.key("Escape")
    wait_until(lambda: not program.windows(program.card), timeout=10, what=f"{program.name}'s card gone")
    if not record:
        return
    program.add("CPU per card open and close (host + web)", (cpu_seconds(program.pids()) - before) * 1000)
    if result:
        trigger, first, settled = result
        program.add("hotkey to card first paint", (first - trigger) * 1000)
        program.add("hotkey to card settled", (settled - trigger) * 1000)


def answer(desktop, fake, ovra):
    """One short question answered in Ovra, its popup closed again."""
    desktop.mouse_move(*POINTER)
    mark, _ = ask(desktop, ovra.app, "Hi")
    ovra.app.wait_for_output(r"STREAM COMPLETE", timeout=120, start=mark)
    popup = wait_until(lambda: ovra.windows("^Ovra Response$"), timeout=30, what="the answer's popup")[0]
    desktop.activate(popup)
    desktop.key("Escape")
    wait_until(lambda: not ovra.windows("^Ovra Response$"), timeout=30, what="the answer's popup gone")
    time.sleep(0.6)


def relay(desktop, tools, fake, ovra, pieces, delay_ms):
    """One answer of `pieces` pieces `delay_ms` apart: the popup's final look after the fake's first
    and last piece, and each piece's delay to its console line in the popup while it logs them."""
    fake.set_scenario("openai", "normal", tokens=[f"word{n} " for n in range(pieces)], delayMs=delay_ms)
    desktop.mouse_move(*POINTER)
    asked_after = len(fake.requests())
    mark, _ = ask(desktop, ovra.app, "More")
    # ask() pressed Return already: the watch starts while the screenshot and spinner run.
    watcher = watch(desktop, tools, (*POINTER, SCREEN[0] - POINTER[0], SCREEN[1] - POINTER[1]), 1.5)
    answered = wait_until(lambda: [r for r in fake.requests("openai") if r["finished"] and r.get("tokenSentAt")
                                   and r["id"] > asked_after], timeout=120, what="the answer sent")
    # The popup's page has taken the end event, which follows the last piece; its final look follows.
    ovra.app.wait_for_output(r"STREAM COMPLETE", timeout=600, start=mark)
    result = watched(watcher)
    sent = answered[-1]["tokenSentAt"]
    desktop.key("Escape")
    fake.set_scenario("openai", "normal")
    if not result:
        return None, f"the popup's area did not change ({len(sent)} of {pieces} pieces sent)"
    lines = [at for line, at in zip(ovra.app.lines(start=mark), ovra.app.arrivals(start=mark))
             if "Received stream-token" in line]
    console = [(line_at - sent_at) * 1000 for line_at, sent_at in zip(lines, sent)] if len(lines) == pieces else []
    return ((result[2] - sent[0]) * 1000, (result[2] - sent[-1]) * 1000, console), None


def ratio(value, reference):
    return f"{value / reference:.2f}x" if reference else "-"


def report(ovra, references):
    """One row per figure: each program's median, then Ovra's ratio to each reference; `references`
    are (program, column heading) pairs."""
    programs = [ovra, *(program for program, _ in references)]
    figures = []
    for program in programs:
        for figure in program.figures:
            if figure not in figures:
                figures.append(figure)
    headings = "".join(f" {heading:>12}" for _, heading in references)
    against_headings = "".join(f"  {'Ovra/' + heading.removesuffix(' ref'):>14}" for _, heading in references)
    print(f"{'figure (median)':<46} {'Ovra':>20}{headings}{against_headings}")
    for figure in figures:
        unit = "MB" if figure.startswith("memory") else "%" if figure.startswith("CPU idle") else "ms"
        digits = 1 if unit == "%" else 0

        def cell(program):
            values = program.figures.get(figure)
            return statistics.median(values) if values else None

        def shown(value, values=None):
            if value is None:
                return "-"
            spread = f" (p95 {p95(values):.{digits}f})" if values and len(values) > 2 else ""
            return f"{value:.{digits}f} {unit}{spread}"

        o = cell(ovra)

        def against(program):
            reference = cell(program)
            # The GTK program has no web process: only its screen figures compare.
            if not program.web_process and not figure.startswith("hotkey"):
                return "-"
            return ratio(o, reference) if o is not None and reference else "-"

        cells = "".join(f" {shown(cell(program)):>12}" for program, _ in references)
        ratios = "".join(f"  {against(program):>14}" for program, _ in references)
        print(f"{figure:<46} {shown(o, ovra.figures.get(figure)):>20}{cells}{ratios}")


def answer_path(desktop, tools, fake, ovra, args):
    print("answer path (Ovra beside the request and answer references):")
    question_to_request(desktop, tools, fake, ovra, POINTER, args.questions)
    # With --answers 0 only the request's figure, in a round of a minute or so.
    if args.answers:
        answer_costs(desktop, tools, fake, ovra, POINTER, args.answers)
        hotkey_while_streaming(desktop, fake, ovra, POINTER, args.answers)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--starts", type=int, help="start rounds (default 3, with --cards-only 0)")
    parser.add_argument("--opens", type=int, default=20)
    parser.add_argument("--burst", type=int, default=2000)
    parser.add_argument("--paced", type=int, default=300)
    parser.add_argument("--idle", type=float, default=5.0, help="seconds of each idle CPU figure")
    parser.add_argument("--answer-every", type=int, default=0)
    parser.add_argument("--questions", type=int, default=6, help="questions of each program to the request")
    parser.add_argument("--answers", type=int, default=2, help="answers of each program per answer figure (0: none)")
    parser.add_argument("--answer-path-only", action="store_true", help="only the answer path's figures")
    parser.add_argument("--cards-only", action="store_true",
                        help="only the card figures: no start rounds (unless --starts), token relay or answer path")
    args = parser.parse_args()
    if args.starts is None:
        args.starts = 0 if args.cards_only else 3
    binary = os.environ.get("OVRA_BIN") or os.path.join(ROOT, "build-test", "ovra")
    tools = os.environ.get("OVRA_BENCH_TOOLS") or os.path.dirname(binary)

    ovra = Program("Ovra", binary, [], "ctrl+alt+k", "^Ovra Input$", "^Ovra$", r"Registering global hotkey")
    webkit = Program("WebKit reference", os.path.join(tools, "ovra_bench_reference_webkit"), ["l"], "ctrl+alt+l",
                     "^Reference Card$", "^Reference Main$", "reference ready")
    animated = Program("animated WebKit reference", webkit.binary, ["m", "animated"], "ctrl+alt+m",
                       "^Reference Card$", "^Reference Main$", "reference ready")
    ahead = Program("built-ahead WebKit reference", webkit.binary, ["n", "animated", "ahead"], "ctrl+alt+n",
                    "^Reference Card$", "^Reference Main$", "reference ready")
    gtk = Program("GTK reference", os.path.join(tools, "ovra_bench_reference_gtk"), ["j"], "ctrl+alt+j",
                  "^Reference Card$", None, "reference ready", web_process=False)
    references = [(webkit, "WebKit ref"), (animated, "animated ref"), (ahead, "ahead ref"), (gtk, "GTK ref")]
    programs = [ovra, *(program for program, _ in references)]

    with FakeProviders(18790) as fake, Desktop(size=SCREEN, compositor=True) as desktop:
        write_config(desktop, "openai")
        try:
            if args.answer_path_only:
                ovra.start(desktop)
                ovra.wait_ready()
                ovra.app.wait_for_output(r"\[AppRoot\] mounted", timeout=60)
                hide_main(desktop, ovra)
                # As after the cards above: the spares are built and the machine is quiet.
                time.sleep(3)
                answer_path(desktop, tools, fake, ovra, args)
                return
            for round_number in range(args.starts):
                for program in (ovra, webkit):
                    program.stop()
                    time.sleep(1)
                    watch_start(desktop, tools, program)
                    # Both main pages run the same title-bar animations.
                    idle_cpu(program, "CPU idle, main shown (host + web)", args.idle)
                    hide_main(desktop, program)
                    idle_cpu(program, "CPU idle, main hidden (host + web)", args.idle)
            for program in (ovra, webkit, animated, ahead):
                if program.app is None:
                    program.start(desktop)
                    program.wait_ready()
                    hide_main(desktop, program)
            gtk.start(desktop)
            gtk.wait_ready()
            time.sleep(3)
            for program in programs:
                memory(program, "start")
            # Ovra's first card brings the spinner's and the popup's spares: its idle state from then on.
            for program in programs:
                open_and_close(desktop, tools, program, record=False)
                time.sleep(0.6)
            # The first answer shows the spinner and the popup, whose pages draw for the first time
            # then (the popup's Markdown renderer among them): a cost paid once, not growth.
            if args.answer_every:
                answer(desktop, fake, ovra)
            time.sleep(3)
            for program in programs:
                memory(program, "one card")

            samples = {program.name: [(0, program.figures["memory PSS outside files, after one card"][-1])]
                       for program in programs}
            sample_every = args.answer_every or SAMPLE_EVERY
            for trial in range(args.opens):
                for offset in range(len(programs)):
                    open_and_close(desktop, tools, programs[(trial + offset) % len(programs)])
                if args.answer_every and (trial + 1) % args.answer_every == 0:
                    answer(desktop, fake, ovra)
                # Halfway between answers, so that no sample of Ovra's follows an answer closely.
                if trial % sample_every == sample_every // 2:
                    for program in programs:
                        samples[program.name].append((trial + 1, own_memory_mb(program.pids())))
                # A hotkey within 500 ms of the last one is taken for a key repeat and dropped.
                time.sleep(0.6)
            time.sleep(3)
            for program in programs:
                memory(program, "the cards")
                for measure, growth in (("PSS idle, main hidden", "PSS growth"),
                                        ("PSS outside files", "PSS growth outside files")):
                    idle, after = (program.figures[f"memory {measure}, after {when}"][-1]
                                   for when in ("one card", "the cards"))
                    program.add(f"memory {growth}, {args.opens} cycles", after - idle)
                last = program.figures["memory PSS outside files, after the cards"][-1]
                taken = [*samples[program.name], (args.opens, last)]
                program.add(f"memory fitted growth outside files, {args.opens} cycles",
                            fitted_growth(taken, args.opens))
            report(ovra, references)
            if args.cards_only:
                return

            print("token relay (Ovra):")
            for pieces, delay_ms, what in ((args.burst, 0, "sent at once"), (args.paced, 10, "at 100 per second")):
                measured, failure = relay(desktop, tools, fake, ovra, pieces, delay_ms)
                if failure:
                    print(f"  {pieces} pieces {what}: not measured: {failure}")
                    continue
                after_first, after_last, console = measured
                line = (f"  {pieces} pieces {what}: all shown {after_first:.0f} ms after the first was sent, "
                        f"{after_last:.0f} ms after the last")
                if console:
                    line += f"; piece sent to its console line median {statistics.median(console):.0f} ms"
                print(line)
                time.sleep(1)
            answers = [r for r in fake.requests("openai") if r.get("tokenSentAt")]
            # Node's server closes a connection left idle for 5 s, as a provider closes one idle longer.
            print(f"  connections to the provider for {len(answers)} questions: "
                  f"{len({r['clientPort'] for r in answers})}")

            answer_path(desktop, tools, fake, ovra, args)
        finally:
            for program in programs:
                program.stop()


if __name__ == "__main__":
    main()
