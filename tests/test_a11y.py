# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program read through the AT-SPI bus, as a screen reader reads it: the range
buttons' names and pressed state, the display's reading after real clicks, the status
bar's texts, and nothing of the hidden state labels, not even a name change. Run by a11y.sh."""
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BUTTONS = ["20 Hz", "200 Hz", "2 kHz", "20 kHz", "200 kHz", "2 MHz", "20 MHz"]
HIDDEN = {"0", "qqqqq"}  # captions of the hidden state labels
PURPOSE = "Podczas pomiaru trzymaj kursor myszy na tym polu."
# On the bus of AT-SPI 2.52 or later (its library reads help texts) the field's line is
# editable text, which the screen readers of that bus refresh, and its description is its
# purpose alone; on older buses the line is plain text and the description gives the
# reading and range of the moment before the purpose.
EDITABLE_ONLY = hasattr(Atspi.Accessible, "get_help_text")
FIELD = ("Pole pomiarowe", PURPOSE if EDITABLE_ONLY else "brak odczytu, zakres 20 Hz. " + PURPOSE)

failures = []


def check(what, got, wanted):
    ok = got == wanted
    print(f"{'PASS' if ok else 'FAIL'}: {what}: {got!r}" + ("" if ok else f", wanted {wanted!r}"))
    if not ok:
        failures.append(what)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def tree(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from tree(child)


def wait_for(read, wanted, seconds):
    end = time.monotonic() + seconds
    while True:
        got = read()
        if got == wanted or time.monotonic() >= end:
            return got
        pump(0.03)


def find_window(seconds):
    desktop = Atspi.get_desktop(0)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_name().lower() != "zelvan":
                continue
            app.set_cache_mask(Atspi.Cache.NONE)  # names are read live, never cached
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None and window.get_name() == "Zelvan":
                    return window
        pump(0.2)
    return None


def click(node, times=1):
    box = node.get_extents(Atspi.CoordType.SCREEN)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", str(times),
                    "--delay", "15", "1"], check=True)


def main():
    Atspi.init()
    announced = []
    named = []  # every source of a name change in the whole run
    listener = Atspi.EventListener.new(
        lambda event: (announced.append(event.source), named.append(event.source)))
    listener.register("object:property-change:accessible-name")
    texts = []  # (source, "insert" or "delete", text) of every text change
    text_listener = Atspi.EventListener.new(
        lambda event: texts.append((event.source, event.type.split(":")[2], event.any_data)))
    text_listener.register("object:text-changed")
    program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]])
    try:
        window = find_window(15)
        if window is None:
            print("FAIL: the main window never appeared on the accessibility bus")
            return 1
        nodes = list(tree(window))
        by_name = {n.get_name(): n for n in nodes}
        # Qt shows a button that stays down as a push button or, once checkable, a check box.
        buttons = [n for n in nodes if n.get_name() in BUTTONS and n.get_role() in
                   (Atspi.Role.PUSH_BUTTON, Atspi.Role.TOGGLE_BUTTON, Atspi.Role.CHECK_BOX)]

        def pressed():
            states = [n.get_state_set() for n in buttons]
            return [n.get_name() for n, s in zip(buttons, states)
                    if s.contains(Atspi.StateType.CHECKED) or s.contains(Atspi.StateType.PRESSED)]

        bar = next((n for n in nodes if n.get_role() == Atspi.Role.STATUS_BAR), None)

        # The bar's own texts; a notice in it speaks news and is checked apart.
        def status():
            return bar and [n.get_name() for n in tree(bar) if n != bar and n.get_name()
                            and n.get_role() != Atspi.Role.NOTIFICATION]

        display = next((n for n in nodes if n.get_name().startswith("F=")), None)
        if display is None:
            print("FAIL: no object reads the display")
            return 1
        field = by_name.get(FIELD[0])

        check("range buttons by name", [n.get_name() for n in buttons], BUTTONS)
        check("their tooltips", [n.get_description() for n in buttons], BUTTONS)
        check("pressed at start", pressed(), ["20 Hz"])
        check("status bar at start", status(), ["Rozdzielczość:", "1Hz"])
        check("hidden labels offered", sorted(HIDDEN & by_name.keys()), [])
        check("display is one object", display.get_child_count(), 0)

        def field_now():
            field.clear_cache()
            return (field.get_name(), field.get_description(),
                    field.get_state_set().contains(Atspi.StateType.EDITABLE))

        check("target field: name, description, editable as the bus needs",
              field and wait_for(field_now, FIELD + (EDITABLE_ONLY,), 5), FIELD + (EDITABLE_ONLY,))

        announced.clear()
        # The first click's effect is known: without it, nothing below means anything.
        click(buttons[BUTTONS.index("200 kHz")])
        if wait_for(pressed, ["200 kHz"], 3) != ["200 kHz"]:
            print("FAIL: input does not reach the program")
            return 1
        pump(0.3)
        check("announcements of the range change", sum(1 for s in announced if s == display), 1)
        check("status bar in range 5",
              wait_for(status, ["Rozdzielczość:", "10kHz"], 3), ["Rozdzielczość:", "10kHz"])
        # One click, and its gate's reading shows: the next gate has just begun.
        click(field)
        check("reading of one press", wait_for(display.get_name, "F=10 kHz", 3), "F=10 kHz")
        announced.clear()
        texts.clear()
        click(field, 15)
        check("reading of 15 presses", wait_for(display.get_name, "F=150 kHz", 3), "F=150 kHz")
        pump(0.3)
        check("announcements of that gate", sum(1 for s in announced if s == display), 1)
        # The field's line, which Orca keeps in braille, told once for the gate.
        line = "150 kHz, zakres 200 kHz, kursor na polu"
        check("the field's text changes for that gate",
              [(kind, text) for source, kind, text in texts if source == field],
              [("delete", "10 kHz, zakres 200 kHz, kursor na polu"), ("insert", line)])
        # Through the text interface by name: at-spi 2.56 gives the accessible a get_text
        # of its own, without offsets.
        check("the field's text", Atspi.Text.get_text(field, 0, -1), line)
        check("reading of a gate with fewer presses",
              wait_for(display.get_name, "F=-- kHz", 3), "F=-- kHz")
        check("name changes from anything but the display and the status panels",
              sorted({n.get_name() for n in named if n != display and n.get_parent() != bar}), [])
        # "Zamknij" from the menu, through its accessible action, ends the program normally.
        close = next(n for n in nodes if n.get_name() == "Zamknij")
        close.do_action(0)
        try:
            check("exit code after Zamknij", program.wait(10), 0)
        except subprocess.TimeoutExpired:
            check("program ended after Zamknij", False, True)
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(10)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
