# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's own voice with a signal running, heard by a made-up speech server instead
of speech-dispatcher: no Orca, no sound, the same on every machine. The real program runs
on a private desktop with the accessibility bus and the screen-reader switch on, its voice
pointed at the made-up server by SPEECHD_ADDRESS; presses come from outside, through XTest,
at the target field. The server takes words as speech-dispatcher does, over SSIP, and
"says" each for as long as a person would hear it, telling the program when it is done.

Checked: the pointer coming onto the field said; nothing said before the first press
(the first gates are silent); with a count that rises every gate, the server holds each
reading 1.4 s, so the next gate's reading waits about 0.4 s behind it: every reading held
past its freshness of a quarter second, by the times the display showed it and the server
finished the words before it, goes unsaid, and every reading whose turn comes with nothing
before it is said, within half a second and while the display still shows it; a range key
said with its resolution, and no reading in the old unit after it; no reading said after
the display moved on from it; nothing said while Help or About is the active window and
the display changes. Run by xserver.sh --wm --a11y."""
import os
import socket
import subprocess
import sys
import threading
import time

from pulses import Pulses
from test_orca import FIELD, stop_all, where


BLANK = "Spadek"
# Seconds of "speech" a character, about a person's pace; a range with its resolution
# takes two seconds, so the readings behind it go stale.
SECONDS_A_CHARACTER = 0.06
# A reading is "said" this long, as a slow voice would: the next gate's reading waits 0.4 s
# behind it, past the program's freshness and well within one twice as loose.
READING_HELD = 1.4
FRESH = 0.25
# From the display showing a reading to the server having it, as a user hears it.
HEARD_WITHIN = 0.5
T0 = time.monotonic()

failures = []


def check(what, ok, got):
    print(f"{'PASS' if ok else 'FAIL'}: {what}: {got!r}")
    if not ok:
        failures.append(what)


def listen_at(path, connected):
    """A Unix socket listening at `path`; each connection is handed to `connected`, on a
    thread of the socket's own."""
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen()

    def accept():
        while True:
            connected(server.accept()[0])

    threading.Thread(target=accept, daemon=True).start()
    return server


class FakeSpeechServer:
    """Enough of speech-dispatcher's SSIP for the program's voice and for libspeechd: every
    command answered with a 2xx line, SPEAK taking data up to the line with a dot and
    answered with the message's id, messages said one after another for as long as their
    text would take, with the begin, end and cancel events a client asked for."""

    def __init__(self, path):
        self.said = []  # (monotonic time the text was in, client, text)
        self.spans = []  # (client, begin, end, text): each message from start to its end
        self.commands = []  # (monotonic time, client, command)
        self.lock = threading.Lock()
        self.next_id = 1
        self.clients = 0
        self.server = listen_at(path, self._connected)

    def _connected(self, conn):
        self.clients += 1
        Client(self, conn, self.clients)


class Client:
    def __init__(self, server, conn, number):
        self.server = server
        self.conn = conn
        self.number = number
        self.notify = set()
        self.write_lock = threading.Lock()
        self.queue = []  # (id, text) waiting to be said
        self.cancelled = threading.Event()
        self.wake = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._speak, daemon=True).start()

    def send(self, *lines):
        with self.write_lock:
            try:
                self.conn.sendall("".join(line + "\r\n" for line in lines).encode())
            except OSError:
                pass

    def event(self, code, word, msg):
        if word in self.notify:
            self.send(f"{code}-{msg}", f"{code}-{self.number}", f"{code} {word.upper()}")

    def _read(self):
        buffer = b""
        data = None
        while True:
            chunk = self.conn.recv(4096)
            if not chunk:
                return
            buffer += chunk
            while b"\r\n" in buffer:
                raw, buffer = buffer.split(b"\r\n", 1)
                line = raw.decode("utf-8", "replace")
                now = time.monotonic()
                if data is not None:
                    if line == ".":
                        self._message(now, "\n".join(data))
                        data = None
                    else:
                        data.append(line[1:] if line.startswith("..") else line)
                    continue
                self.server.commands.append((now, self.number, line))
                self._command(line, lambda: data)
                if line.upper() == "SPEAK":
                    data = []

    def _command(self, line, _):
        words = line.split()
        head = [w.upper() for w in words[:3]]
        if head[:1] == ["SPEAK"]:
            self.send("230 OK RECEIVING DATA")
        elif head[:1] in (["CANCEL"], ["STOP"]):
            with self.wake:
                self.queue.clear()
                self.cancelled.set()
                self.wake.notify()
            self.send("210 OK CANCELED")
        elif head[:3] == ["SET", "SELF", "NOTIFICATION"] and len(words) == 5:
            kinds = ["begin", "end", "cancel", "pause", "resume", "index_marks"]
            which = kinds if words[3].lower() == "all" else [words[3].lower()]
            for kind in which:
                (self.notify.add if words[4].lower() == "on" else self.notify.discard)(kind)
            self.send("218 OK NOTIFICATION SET")
        elif head[:3] == ["HISTORY", "GET", "CLIENT_ID"]:
            self.send(f"245-{self.number}", "245 OK CLIENT ID SENT")
        elif head[:1] == ["QUIT"]:
            self.send("231 HAPPY HACKING")
        else:
            self.send("200 OK")

    def _message(self, now, text):
        with self.server.lock:
            msg = self.server.next_id
            self.server.next_id += 1
        self.server.said.append((now, self.number, text))
        self.send(f"225-{msg}", "225 OK MESSAGE QUEUED")
        with self.wake:
            self.queue.append((msg, text))
            self.wake.notify()

    def _speak(self):
        while True:
            with self.wake:
                while not self.queue:
                    self.wake.wait()
                msg, text = self.queue.pop(0)
                self.cancelled.clear()
            begin = time.monotonic()
            self.event(701, "begin", msg)
            held = READING_HELD if is_reading(text) else max(0.2, len(text) * SECONDS_A_CHARACTER)
            cut = self.cancelled.wait(held)
            self.server.spans.append((self.number, begin, time.monotonic(), text))
            if cut:
                self.event(703, "cancel", msg)
            else:
                self.event(702, "end", msg)


class Watch:
    """What a poll every 40 ms finds, as (asked, answered, value) for each change: the
    change came after the poll before this one asked, and before this one's answer."""

    def __init__(self, read):
        self.read = read
        self.changes = []
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        previous = T0
        while not self.stopping.is_set():
            asked = time.monotonic()
            value = self.read()
            answered = time.monotonic()
            if not self.changes or self.changes[-1][2] != value:
                self.changes.append((previous, answered, value))
            previous = asked
            time.sleep(0.04)

    def stop(self):
        self.stopping.set()
        self.thread.join()

    def spans(self, pred):
        """The times `pred` held for sure: from a change's last possible moment to the next
        change's first."""
        out = []
        for i, (_, answered, value) in enumerate(self.changes):
            if pred(value):
                until = self.changes[i + 1][0] if i + 1 < len(self.changes) else time.monotonic()
                out.append((answered, until))
        return out


def active_title():
    got = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                         text=True, timeout=5)
    return got.stdout.strip()


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def press(key, modifier):
    xdo("keydown", modifier)
    time.sleep(0.1)
    xdo("key", key)
    time.sleep(0.1)
    xdo("keyup", modifier)



def aloud(name):
    """What the program says for the display's accessible name "F=12 Hz"."""
    figure = name.split("=", 1)[1] if "=" in name else name
    return BLANK if figure.startswith("--") else figure


def is_reading(text):
    return text == BLANK or text.endswith("Hz") and not text.startswith(("Zakres",
                                                                           "Rozdzielczość"))


def screen_reader_switch(on):
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                    "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                    "org.a11y.Status", "ScreenReaderEnabled", f"<{'true' if on else 'false'}>"],
                   check=True, capture_output=True, timeout=10)


def judge(said, spans, display, windows, pulses_from, rising_to):
    """The checks on what the made-up server heard: `said` as (time, text), `spans` the
    server's messages as (begin, end, text), `display` and `windows` the watches of the
    display's name and of the active window's title; the count rose every gate from
    `pulses_from` to `rising_to`."""
    checks = []
    first = [text for t, text in said if is_reading(text) and t < pulses_from]
    checks.append(("nothing read before the first press", first == [], first))
    readings = [(t, text) for t, text in said if is_reading(text) and pulses_from <= t]
    # Each change of the display while the count rose came after the poll before the one
    # that saw it; a reading's turn comes when the words then being said have ended.
    rising = [(i, c) for i, c in enumerate(display.changes)
              if pulses_from < c[0] and c[1] <= rising_to]
    checks.append(("the presses reached the program: the display changed gate after gate "
                   "while the count rose", len(rising) >= 6, [c[2] for _, c in rising]))
    stale, free, unheard, late = [], [], [], []
    for i, (after, answered, name) in rising:
        text = aloud(name)
        # Until the display moves on, or the next gate, which may show the same.
        until = min(after + 1.0, display.changes[i + 1][1] if i + 1 < len(display.changes)
                    else float("inf"))
        sent = [t for t, said_text in readings if after < t <= until and said_text == text]
        busy = [end for begin, end, _ in spans if begin <= after and end > answered]
        if busy and max(busy) - answered > FRESH:
            stale.append((text, round(max(busy) - answered, 2)))
            if sent:
                late.append((text, f"held {max(busy) - answered:.2f} s at least, sent "
                                   f"{sent[0] - answered:.2f} s after it was shown"))
        elif not any(begin <= answered and end > after and not (begin > after and words == text)
                     for begin, end, words in spans):
            free.append(text)
            if not sent or sent[0] - answered > HEARD_WITHIN:
                unheard.append((text, sent and round(sent[0] - answered, 2)))
    checks.append(("the held words made readings wait past their freshness", len(stale) >= 2,
                   stale))
    checks.append((f"no reading said after waiting more than {FRESH * 1000:.0f} ms behind "
                   "earlier words", late == [], late))
    checks.append((f"each reading with nothing before it said within {HEARD_WITHIN} s",
                   len(free) >= 2 and unheard == [], {"free": free, "unheard": unheard}))
    moved = []
    for t, text in readings:
        shown = [answered for after, answered, name in display.changes
                 if after < t and aloud(name) == text]
        moved_on = [name for _, answered, name in display.changes
                    if shown and shown[-1] < answered < t]
        if not shown or moved_on:
            moved.append((text, moved_on[-1] if moved_on else "never shown"))
    checks.append(("no reading said after the display moved on from it", moved == [], moved))
    ranges = [(t, text) for t, text in said if text.startswith("Zakres")]
    checks.append(("the range key said with its resolution",
                   [text for _, text in ranges] == ["Zakres 200 kHz, rozdzielczość 10 kHz"],
                   ranges))
    if ranges:
        old = [text for t, text in readings if t > ranges[0][0] and text != BLANK
               and not text.endswith(" kHz")]
        checks.append(("no reading in the old unit after the range key", old == [], old))
    for title in ("Pomoc", "O Programie ..."):
        spans = windows.spans(lambda name, title=title: name == title)
        during = [(round(t - T0, 3), text) for t, text in said
                  if any(a <= t <= b for a, b in spans)]
        changed = [name for _, answered, name in display.changes
                   if any(a <= answered <= b for a, b in spans)]
        checks.append((f"{title} was the active window while the display changed, and "
                       "nothing was said meanwhile", changed != [] and during == [],
                       (changed, during)))
    return checks


def main():
    server = FakeSpeechServer(os.path.join(os.environ["ZELVAN_X_DIR"], "speechd.sock"))
    screen_reader_switch(True)
    xdo("mousemove", "0", "0")
    env = dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + os.path.join(
        os.environ["ZELVAN_X_DIR"], "speechd.sock"))
    program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]], env=env)
    display = windows = pulses = None
    try:
        got = where(program.pid, 20)
        if FIELD not in got or "display" not in got:
            print("FAIL: the program's window never showed the field and display")
            return 1
        display = Watch(lambda: (got["display"].clear_cache(), got["display"].get_name())[1])
        windows = Watch(active_title)
        time.sleep(1)
        xdo("mousemove", *got[FIELD])
        # The pointer's word shows the voice reaches the server; gates pass with no press.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not any(
                text == "Kursor na polu" for _, _, text in server.said):
            time.sleep(0.05)
        time.sleep(2.5)

        # A count that rises every gate, each reading new; then a range key, Help opened
        # and closed, then About.
        pulses_from = time.monotonic()
        pulses = Pulses([3, 7, 11, 15, 19, 23, 27, 31])
        time.sleep(8.3)
        rising_to = time.monotonic()
        xdo("key", "5")
        time.sleep(4)
        # Help comes up between presses: a window manager gives the focus to a new window
        # only when no press on another came after the key that opened it.
        pulses.stop()
        xdo("key", "F1")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and active_title() != "Pomoc":
            time.sleep(0.05)
        pulses = Pulses([6, 12, 8, 14, 10, 16])
        time.sleep(3)
        press("o", "Alt_L")
        time.sleep(3)
        # About, once the pulses have stopped, as a press on the main window would make
        # that active; the display goes blank and to 0 meanwhile.
        pulses.stop()
        pulses = None
        press("o", "Alt_L")
        time.sleep(0.5)
        xdo("key", "o")
        time.sleep(3)
        xdo("key", "Return")
        time.sleep(2)
    finally:
        if pulses:
            pulses.stop()
        for watch in (display, windows):
            if watch:
                watch.stop()
        stop_all(program)

    said = [(t, text) for t, client, text in server.said]
    print("NOTE: the display, the active window and the words said, seconds from the start:")
    events = [(answered, f"display {name}") for _, answered, name in display.changes]
    events += [(answered, f"window {title!r}") for _, answered, title in windows.changes]
    events += [(t, f"said {text!r}") for t, text in said]
    events += [(end, f"done with {text!r}") for _, _, end, text in server.spans]
    for t, what in sorted(events):
        print(f"  {t - T0:8.3f} {what}")
    check("the pointer onto the field said, through the made-up server",
          any(text == "Kursor na polu" for _, text in said), [text for _, text in said[:3]])
    spans = [(begin, end, text) for _, begin, end, text in server.spans]
    for what, ok, got in judge(said, spans, display, windows, pulses_from, rising_to):
        check(what, ok, got)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
