# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program read in braille through the real Orca, at Orca's default settings, while
real X input drives it. Orca writes to BRLTTY's virtual 40-cell display through BrlAPI; every
line it puts there is read from its debug log ("BRAILLE LINE" lines of its braille refresh); what Orca speaks from the same log, and what the program says in its own voice
from speech-dispatcher's log. Run by orca.sh, which gives it a desktop of its own.

Checked: the target field's line at start-up holds the reading and range; the pointer
coming onto the field and leaving it; while a count that changes every gate is clicked onto
the field, each new reading reaches braille within its gate and stays until the display
changes again, the presses wiping nothing; a range key puts the range on the line; with no
signal, the readings of a few presses; "where am I" brailles the reading and range; and
Orca speaks none of it, as the program's voice says it already."""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pulses import Pulses  # noqa: E402
from test_orca import (FIELD, PURPOSE, DisplayWatch, Speech, Texts, Voice,  # noqa: E402
                       check, failures, stop_all, run_orca, where, xdo, T0)

LINE = re.compile(r"^(?:\d\d:\d\d:\d\d\.\d+ - )?BRAILLE LINE:  '(.*)'\s*$")
# A gate ends within a second of the last; the display and the line follow its input.
GATE = 1.0
SLACK = 0.3
FLEETING = 0.25
# Presses a second, one rate a second: a count that changes every gate. Orca handles each
# press and release of the mouse in its event queue and does not prune them during a flood,
# so the rates are ones it keeps up with on a busy machine.
RATES = [3, 6, 2, 5, 4, 7, 3, 6, 2, 5, 4]


class Braille(Texts):
    """The lines Orca put on the braille display, in order, with their arrival times."""

    def __init__(self, path):
        super().__init__(path, lambda text: text.split("\n"))

    def take(self, t, line):
        m = LINE.match(line)
        if m:
            self.texts.append((t, m.group(1)))


def brailled(name):
    """How the field's line writes what the display shows as `name` ("F=15 Hz")."""
    figure = name.split("=", 1)[1]
    return "brak odczytu" if figure.startswith("--") else figure


def judge_lines(lines, shown, start, end):
    """Each display change in (start, end] after the first: a line with its reading within a
    gate, and no later line without it until the display changes again. `lines` are the
    braille lines, `shown` the display's names, both with their times."""
    late, wiped = [], []
    changes = [(t, n) for t, n in shown if start < t <= end]
    for i, (t, name) in enumerate(changes):
        until = changes[i + 1][0] if i + 1 < len(changes) else end
        # A range key shows the count in the new unit at once; when the gate closes a moment
        # later, that picture is gone before a line could carry it, and the next is due.
        if until - t < FLEETING:
            continue
        # Orca puts the window's name before the field's line.
        reading = re.compile(r"(^| )" + re.escape(brailled(name)) + ", zakres ")
        first = next((lt for lt, text in lines if lt >= t - SLACK and reading.search(text)),
                     None)
        if first is None or first - t > GATE:
            late.append((name, first and round(first - t, 2)))
            continue
        # A line refreshed after this one, before the display moved on, keeps the reading.
        wiped += [(name, text) for lt, text in lines
                  if first < lt < until - SLACK and not reading.search(text)]
    return changes, late, wiped


def spoken_twice(orca_said, own):
    """Orca's utterances that say what the program's voice says: a reading, a range, the
    pointer, or any of the program's words."""
    return [t for t in orca_said if "Hz" in t or "ursor" in t
            or any(o.lower() in t.lower() for o in own)]


def judge_self_check():
    """The judges on made-up runs first: each passes a fair run and rejects the fault it is
    there to catch. The display changes at 10, 11 and 12 s; the run ends at 13 s."""
    shown = [(9.0, "F=0 Hz"), (10.0, "F=7 Hz"), (11.0, "F=-- Hz"), (12.0, "F=3 Hz")]
    fair = [(10.2, "Zelvan frame 7 Hz, zakres 20 Hz, kursor na polu"),
            (11.1, "Zelvan frame brak odczytu, zakres 20 Hz, kursor na polu"),
            (11.3, "Zelvan frame brak odczytu, zakres 20 Hz, kursor na polu"),
            (12.4, "Zelvan frame 3 Hz, zakres 20 Hz, kursor na polu")]
    cases = [("a fair run", fair, (0, 0)),
             ("a line 1.5 s late", fair[:3] + [(13.5, fair[3][1])], (1, 0)),
             ("a reading never brailled", fair[1:], (1, 0)),
             ("a press wipes the line", fair[:1] + [(10.5, "Zelvan frame Pole pomiarowe")]
              + fair[1:], (0, 1)),
             ("the reading at the start of another figure", fair[:3]
              + [(12.4, "Zelvan frame 13 Hz, zakres 20 Hz, kursor na polu")], (1, 0)),
             ("a picture gone within 40 ms, the next brailled", fair, (0, 0)),
             ("a picture gone within 300 ms, never brailled", fair, (1, 0))]
    for case, lines, expected in cases:
        at = shown
        if case.startswith("a picture gone within"):
            gone = 0.04 if "40 ms" in case else 0.3
            at = sorted(shown + [(10.0 - gone, "F=7 kHz")])
        _, late, wiped = judge_lines(lines, at, 9.5, 13.0)
        check(f"judge on a made-up run: {case}", (len(late), len(wiped)) == expected,
              (late, wiped))
    own = ["7 Hz", "Zakres 20 kHz, rozdzielczość 1 kHz", "Kursor na polu"]
    for case, orca_said, expected in [
            ("Orca silent but for its own words", ["Pomoc dialog", "return "], []),
            ("Orca speaks an inserted reading", ["7 Hz, zakres 20 Hz, kursor na polu"], 1),
            ("Orca speaks a range", ["Zakres 20 kHz, rozdzielczość 1 kHz"], 1)]:
        got = spoken_twice(orca_said, own)
        check(f"judge on made-up speech: {case}", len(got) == (expected or 0), got)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--run-orca":
        run_orca(sys.argv[2])
        return 0
    judge_self_check()
    if failures:
        print("FAIL: a judge of the braille lines passes a fault")
        return 1
    run_dir = os.environ["ZELVAN_RUN_DIR"]
    # A braille display of 40 cells: BRLTTY's virtual one, a window on this X server,
    # served to Orca through BrlAPI on a socket named after the X display.
    display = re.match(r":(\d+)", os.environ["DISPLAY"]).group(1)
    brlapi_host = f":{1000 + int(display)}"
    brltty = subprocess.Popen(["brltty", "-n", "-q", "-b", "xw", "-s", "no", "-x", "no",
                               "-f", "/dev/null", "-A", f"auth=none,host={brlapi_host}",
                               "-L", os.path.join(run_dir, "brltty.log"), "-l", "info"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["BRLAPI_HOST"] = brlapi_host
    log = os.path.join(run_dir, "orca.log")
    speech = Speech(log)
    braille = Braille(log)
    voice = Voice(os.environ["ZELVAN_SPEECH_LOG"])
    orca_out = open(os.path.join(run_dir, "orca.out"), "w")
    orca = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--run-orca", log],
                            stdout=orca_out, stderr=subprocess.STDOUT)
    program = None
    try:
        if not speech.wait_for(0, lambda t: t == "Screen reader on.", 60):
            print("FAIL: Orca never said it was on")
            return 1
        with open(log, encoding="utf-8", errors="replace") as f:
            size = re.findall(r"BRAILLE: Display size: \((\d+),(\d+)\)", f.read())
        check("Orca writes to BRLTTY's display through BrlAPI", size == [("40", "1")], size)
        xdo("mousemove", "0", "0")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        b = braille.mark()
        with open(os.path.join(run_dir, "zelvan.err"), "w") as errors:
            program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]], env=env, stderr=errors)
        # The input first: Orca presents the field as it gets the focus.
        got = speech.wait_for(0, lambda t: t.endswith(PURPOSE), 15)
        check("Orca presented the field at start-up", got is not None, got)
        got = braille.wait_for(b, lambda t: "zakres 20 Hz, kursor poza polem" in t, 3)
        check("start-up line: reading, range, pointer away", got is not None,
              [t for _, t in braille.texts[b:]])
        box = where(program.pid)
        watch = DisplayWatch(box["display"])
        time.sleep(1)
        program_start = speech.mark()
        said_start = voice.mark()

        # The pointer onto the field, and the first press there counted.
        b = braille.mark()
        xdo("mousemove", *box[FIELD])
        got = braille.wait_for(b, lambda t: "kursor na polu" in t, 2)
        check("pointer onto the field, in braille", got is not None,
              [t for _, t in braille.texts[b:]])
        time.sleep(1)

        # A count that changes every gate; range 20 kHz by its key midway.
        b = braille.mark()
        start = time.monotonic()
        pulses = Pulses(RATES)
        time.sleep(5.3)
        key_at = time.monotonic()
        xdo("key", "4")
        got = braille.wait_for(b, lambda t: "zakres 20 kHz" in t, 3)
        check("range key 4 in braille within a gate, the signal running",
              got is not None and got[0] - key_at < GATE, got and (round(got[0] - key_at, 2), got[1]))
        time.sleep(5)
        pulses.stop()
        end = time.monotonic()
        time.sleep(2.5)
        lines = braille.texts[b:]
        changes, late, wiped = judge_lines(lines, watch.shown, start + GATE, end)
        print("NOTE: the signal run: display and braille (seconds from the test's start)")
        for t, text in sorted([(t, "display " + n) for t, n in watch.shown if t >= start]
                              + [(t, "braille '" + x + "'") for t, x in lines]):
            print(f"  {t - T0:8.3f} {text}")
        check("the count changed gate after gate", len(changes) >= 6, [n for _, n in changes])
        check("each new reading in braille within its gate, the signal running", late == [], late)
        check("no line without the reading before the next change (no press wipes it)",
              wiped == [], wiped)

        # No signal: a few presses, one gate apart, then nothing.
        b = braille.mark()
        start = time.monotonic()
        for n in (3, 1):
            xdo("click", "--repeat", str(n), "--delay", "40", "1")
            time.sleep(2.2)
        time.sleep(1.5)
        end = time.monotonic()
        lines = braille.texts[b:]
        changes, late, wiped = judge_lines(lines, watch.shown, start, end)
        print("NOTE: with no signal: display and braille")
        for t, text in sorted([(t, "display " + n) for t, n in watch.shown if t >= start]
                              + [(t, "braille '" + x + "'") for t, x in lines]):
            print(f"  {t - T0:8.3f} {text}")
        check("readings changed with no signal", len(changes) >= 3, [n for _, n in changes])
        check("each new reading in braille within its gate, no signal", late == [], late)
        check("no line without the reading before the next change, no signal", wiped == [], wiped)

        # The pointer leaves the field.
        b = braille.mark()
        xdo("mousemove", "0", "0")
        got = braille.wait_for(b, lambda t: "kursor poza polem" in t, 2)
        check("pointer leaving the field, in braille", got is not None,
              [t for _, t in braille.texts[b:]])
        time.sleep(1)
        orca_said = speech.since(program_start)
        own = voice.since(said_start)
        watch.stop()

        # "Where am I" (keypad Enter) brailles the reading and range.
        b = braille.mark()
        xdo("key", "KP_Enter")
        got = braille.wait_for(b, lambda t: re.search(r"\d+ k?Hz, zakres 20 kHz", t), 3)
        check("where am I in braille: reading and range", got is not None,
              [t for _, t in braille.texts[b:]])

        # Speech: the program's voice said the news; Orca none of it.
        check("the program's voice said readings and the range", any(
            t.endswith("Hz") and not t.startswith("Zakres") for t in own)
            and any(t.startswith("Zakres 20 kHz") for t in own), own)
        twice = spoken_twice(orca_said, own)
        check("Orca spoke nothing the program's voice says", twice == [], twice)
    finally:
        stop_all(program, orca, brltty)
        orca_out.close()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
