# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program heard through the real Orca, with Orca's default settings, while real X
input drives the program at a person's pace. What Orca speaks is read from its debug log
("SPEECH OUTPUT" lines); what the program says in its own voice, and what became of every
utterance, from speech-dispatcher's full log, with sound played in real time. Run by
orca.sh, which gives it a desktop of its own.

Checked: the target field's name and description at start-up and on "where am I", with the
reading and range; the pointer routed onto the field by Orca's own command, and its leaving,
said; each reading heard while the display still shows it, whatever Orca said before it,
the readings of most gates free of other words said, a repeat not said, the blank gate in a
word; a range choice named once by the program, with its resolution, from the toolbar, the
menu and its keys, with the signal running and without (after a menu Orca may also present
the field again, whose description names the range: that is Orca's own presentation);
a running signal, steady and changing every gate, during which a range is chosen from the
menu and by a number key and Help is opened and closed, and no reading is cut; the Help
text spoken on opening and read by line and by word; the About window's contents."""
import builtins
import os
import re
import signal
import subprocess
import sys
import threading
import time

from pulses import Pulses

HELP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "help.txt")
FIELD = "Pole pomiarowe"
PURPOSE = "Podczas pomiaru trzymaj kursor myszy na tym polu."
BLANK = "Spadek"
ON_FIELD, OFF_FIELD = "Kursor na polu", "Kursor poza polem"
LOG_LINE = re.compile(r"^\[\w{3} (\w{3} +\d+ \d\d:\d\d:\d\d \d{4}) : (\d+)\] speechd: +(.*)$")
SPOKEN = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*(\[?\{.*)?$", re.S)


def run_orca(log):
    """Orca as /usr/bin/orca starts it, but with its debug log written line by line, and
    blind to the Orcas of other sessions: it looks for them among all of the user's
    processes, and would refuse to start, or with --replace end them."""
    plain_open = builtins.open

    def line_buffered(file, mode="r", *args, **kwargs):
        if file == log:
            return plain_open(file, mode, 1, encoding="utf-8")
        return plain_open(file, mode, *args, **kwargs)

    builtins.open = line_buffered
    sys.argv = ["orca", "--debug-file=" + log]
    with plain_open("/usr/bin/orca", encoding="utf-8") as f:
        code = compile(f.read(), "/usr/bin/orca", "exec")
    launcher = {"__name__": "orca_launcher", "__file__": "/usr/bin/orca"}
    exec(code, launcher)
    launcher["otherOrcas"] = lambda: []
    # SIGUSR1 reloads the user's settings, as Apply in Orca's preferences does.
    from gi.repository import GLib

    def reload_settings():
        from orca import orca
        orca.loadUserSettings()
        return True

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, reload_settings)
    sys.exit(launcher["main"]())


failures = []
T0 = time.monotonic()


def editable_only():
    """Whether the Orca installed refreshes a text it shows only on changes of editable
    text, and shows the field's description as it was when first asked: Orca 48 does, Orca
    43 refreshes any text of the focus. The field is offered to each as it needs: its line
    editable to Orca 48, which is then described by its purpose alone. Read from the version
    Orca's package gives, without running Orca."""
    with open("/usr/lib/python3/dist-packages/orca/orca_platform.py", encoding="utf-8") as f:
        version = re.search(r'^version\s*=\s*"(\d+)\.', f.read(), re.M).group(1)
    return int(version) >= 48


EDITABLE_ONLY = editable_only()


def check(what, ok, got):
    print(f"{'PASS' if ok else 'FAIL'}: {what}: {got!r}")
    if not ok:
        failures.append(what)


def appended(log):
    """What has been written to the log file since the last call, or "" while there is no
    file; `log` holds the path and how far it has been read."""
    try:
        with open(log["path"], encoding="utf-8", errors="replace") as f:
            f.seek(log["offset"])
            data = f.read()
            log["offset"] = f.tell()
            return data
    except FileNotFoundError:
        return ""


class Follower:
    """A log read every 20 ms as it grows, each line stamped with the test's monotonic time
    of its arrival: the logs' own stamps come from clocks the test does not share. A line
    that arrives in pieces keeps the time of its first."""

    def __init__(self, path, split):
        self.log = {"path": path, "offset": 0}
        self.split = split
        self.partial = ""
        self.partial_at = None
        self.lock = threading.Lock()
        if path:
            threading.Thread(target=self._follow, daemon=True).start()

    def _follow(self):
        while True:
            self.read()
            time.sleep(0.02)

    def read(self):
        if not self.log["path"]:
            return
        with self.lock:
            now = time.monotonic()
            new = appended(self.log)
            if not new:
                return
            first_at = self.partial_at if self.partial else now
            records = self.split(self.partial + new)
            self.partial = records.pop()
            self.partial_at = first_at if not records else now
            for i, record in enumerate(records):
                self.take(first_at if i == 0 else now, record)

    def take(self, t, record):
        raise NotImplementedError


class Texts(Follower):
    """Texts read from a log as it grows, each with its arrival time: `texts` holds them as
    (arrival, text), in order. A subclass's take() appends them."""

    def __init__(self, path, split):
        self.texts = []
        super().__init__(path, split)

    def mark(self):
        self.read()
        return len(self.texts)

    def since(self, mark):
        self.read()
        return [text for _, text in self.texts[mark:]]

    def wait_for(self, mark, pred, seconds):
        """The first text after `mark` for which pred holds, with its time, or None."""
        end = time.monotonic() + seconds
        while True:
            self.read()
            for stamp, text in self.texts[mark:]:
                if pred(text):
                    return stamp, text
            if time.monotonic() >= end:
                return None
            time.sleep(0.05)


class Speech(Texts):
    """Orca's utterances, read from its debug log as it writes them."""

    def __init__(self, path):
        # An utterance may span lines; a record is complete when the next one starts, and
        # the last one may still grow by more lines.
        super().__init__(path, lambda text: re.split(r"\n(?=\d\d:\d\d:\d\d\.\d+ - |\S)", text))

    def take(self, t, record):
        m = SPOKEN.match(record.strip("\n"))
        if m:
            self.texts.append((t, m.group(2)))


class Voice(Follower):
    """The program's own words and the fate of every utterance, from speech-dispatcher's
    log at LogLevel 5 as it grows. An utterance starts when its text goes to the output
    module, is heard from its first samples handed to the sound server, and is done when
    the playback thread has played it to its end; "got stopped" or a stop the playback
    thread detects in between means it was cut, and it ends there. Without a path, lines
    are handed in by take(), with their times."""

    def __init__(self, path=None):
        self.program_fd = None
        self.awaiting_text = set()
        self.said = []  # the program's utterances, as dicts, in the order it sent them
        self.others = []  # everyone else's
        self.current = None
        self.program_stops = []  # CANCEL or STOP commands the program sent
        self.rate = 22050  # samples a second of the sound handed on
        # The voice settings last handed to the output module: rate, pitch, volume,
        # synthesis_voice and the rest, one "name=value" line each after the record's first.
        self.settings = {}
        self.settings_open = False
        super().__init__(path, lambda text: text.split("\n"))

    def take(self, t, line):
        m = LOG_LINE.match(line)
        if m:
            first = re.match(r"Command sent to output module: \|(\w+)=(.*)$", m.group(3))
            self.settings_open = first is not None
            if first:
                self.settings = {first.group(1): first.group(2)}
            else:
                self._event(t, m.group(3))
        elif self.settings_open:
            setting = re.match(r"(\w+)=(.*)$", line)
            if setting:
                self.settings[setting.group(1)] = setting.group(2)

    def _event(self, t, text):
        data = re.match(r"(\d+):DATA:\|(.*)$", text)
        if data:
            fd, command = data.groups()
            if command.startswith("SET SELF CLIENT_NAME") and ":zelvan:" in command:
                self.program_fd = fd
            elif fd == self.program_fd and command.split(" ")[0].upper() in ("CANCEL", "STOP"):
                self.program_stops.append((t, command))
            elif command.upper() == "SPEAK":
                self.awaiting_text.add(fd)
            elif fd in self.awaiting_text:
                self.awaiting_text.discard(fd)
                if fd == self.program_fd:
                    self.said.append({"text": command, "queued": t, "sent": None,
                                      "heard": None, "done": None, "cut": False})
            return
        sent = re.match(r"Command sent to output module: \|(.*)\| \(0\)$", text)
        if sent:
            body = sent.group(1)
            self.current = next((u for u in self.said if u["sent"] is None
                                 and body == "<speak>" + u["text"] + "</speak>"), None)
            if self.current is None:
                self.current = {"text": body, "sent": None, "heard": None, "done": None,
                                "cut": False}
                self.others.append(self.current)
            self.current["sent"] = t
            self.current["settings"] = dict(self.settings)
        elif self.current is None:
            return
        elif "Sending" in text and "samples to audio" in text:
            self.current["heard"] = self.current["heard"] or t
            samples = int(re.search(r"Sending (\d+) samples", text).group(1))
            self.current["sound"] = self.current.get("sound", 0) + samples / self.rate
        elif text.startswith("Got audio parameter sample_rate"):
            self.rate = int(text.split()[-1])
        elif text == "got stopped" or "playback thread detected stop" in text:
            # A cut utterance gets no end line of its own.
            self.current["cut"] = True
            self.current["done"] = self.current["done"] or t
            self.current = None
        elif "playback thread got END from queue" in text:
            self.current["done"] = self.current["done"] or t
            self.current = None

    def mark(self):
        self.read()
        return len(self.said)

    def since(self, mark):
        self.read()
        return [u["text"] for u in self.said[mark:]]

    def utterances(self, mark=0):
        self.read()
        return self.said[mark:]

    def idle(self, seconds):
        """Waits until all the program said is done, as held back as it may be behind
        Orca's words, which wait for nothing of the program's."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read()
            if all(u["done"] or u["cut"] for u in self.said):
                return True
            time.sleep(0.05)
        return False

    def wait_for(self, mark, pred, seconds):
        """The first of the program's utterances after `mark` for which pred holds, or None."""
        end = time.monotonic() + seconds
        while True:
            self.read()
            for u in self.said[mark:]:
                if pred(u["text"]):
                    return u
            if time.monotonic() >= end:
                return None
            time.sleep(0.05)


def stop_all(*processes):
    """Ends the processes a test started that still run: each asked to end, and killed if
    it has not within 10 s."""
    for process in processes:
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def press(key, *modifiers):
    """One key with its modifiers held as a person holds them."""
    for m in modifiers:
        xdo("keydown", m)
        time.sleep(0.12)
    xdo("key", key)
    time.sleep(0.12)
    for m in reversed(modifiers):
        xdo("keyup", m)


def words(text):
    return re.findall(r"\w+", text)



class DisplayWatch:
    """When the display showed each reading: its accessible name, asked again every 40 ms
    past libatspi's cache, stamped with the monotonic time the question went."""

    def __init__(self, display):
        self.display = display
        self.shown = []  # (monotonic seconds, name)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping.is_set():
            asked = time.monotonic()
            self.display.clear_cache()
            name = self.display.get_name()
            if not self.shown or self.shown[-1][1] != name:
                self.shown.append((asked, name))
            time.sleep(0.04)

    def stop(self):
        self.stopping.set()
        self.thread.join()

    def showing(self, at, text=None):
        return showing(self.shown, at, text)


def showing(shown, at, text=None):
    """The name shown at time `at`, with the time it came; with `text`, the last name said
    as `text` seen by then, allowing for a poll that came late."""
    before = [(t, n) for t, n in shown if t <= at + (0.25 if text else 0)
              and (text is None or aloud(n) == text)]
    return before[-1] if before else (None, None)


def aloud(shown):
    """What the program says for a display name: figure and unit, the blank as a word."""
    figure = shown.split("=", 1)[1]
    return BLANK if figure.startswith("--") else figure


def range_words(text):
    """What the program says of a range command: the range and its resolution, or after a
    menu the resolution alone."""
    return text.startswith(("Zakres", "Rozdzielczość"))


def is_reading(text):
    return text == BLANK or text.endswith("Hz") and not range_words(text)


# The display watch asks every 40 ms and the logs are read every 20 ms: a word heard up to
# this long after the display's change was stamped may have come before it.
STAMPS_APART = 0.06
# Of the gates free of other words, the share whose reading the program must say: one
# whose change came as the end of words before it was still on its way may go stale.
FREE_SAID = 0.75


def judge_readings(during, others, shown, changing_from, pulses_end):
    """The checks on what the program said while pulses ran: `during` its utterances,
    `others` Orca's, `shown` the display's names with their times, and the changing signal
    running from `changing_from` to `pulses_end`. A reading is heard while the display
    still shows it, whatever was said before it, Orca's words included."""
    checks = [("no word of the program's cut while the pulses ran",
               [u["text"] for u in during if u["cut"] or not u["done"]] == [],
               [(u["text"], u["cut"], u["done"]) for u in during if u["cut"] or not u["done"]])]
    readings = [u for u in during if is_reading(u["text"])]
    gone = []
    for u in readings:
        shown_at, name = showing(shown, u["queued"], u["text"])
        if shown_at is None or not u["heard"]:
            gone.append((u["text"], name, "never shown" if shown_at is None else "never heard"))
            continue
        left = min([t for t, _ in shown if t > shown_at], default=float("inf"))
        if u["heard"] > left + STAMPS_APART:
            gone.append((u["text"], f"heard {u['heard'] - shown_at:.2f} s after it was shown, "
                                    f"{u['heard'] - left:.2f} s after the display moved on"))
    checks.append(("each reading heard while the display still shows it", gone == [], gone))
    # Said twice with the display showing nothing else between: a blank or another count
    # that came and went unsaid (too late behind earlier words) makes the second news.
    repeats = [a["text"] for a, b in zip(readings, readings[1:]) if a["text"] == b["text"]
               and not any(a["queued"] < r["queued"] < b["queued"] and range_words(r["text"])
                           for r in during)
               and not any(a["queued"] - 0.25 < t <= b["queued"] and aloud(n) != a["text"]
                           for t, n in shown)]
    checks.append(("a reading that stays is said once", repeats == [], repeats))
    changing = [(t, n) for t, n in shown if changing_from < t <= pulses_end]
    checks.append(("the count changed gate after gate in the second run",
                   len({n for _, n in changing}) >= 6, len({n for _, n in changing})))
    # Gates whose change came while no one's words were being said: an utterance with no
    # end line counts as going on.
    spans = [(u["queued"], u["done"] or float("inf"), u["text"]) for u in during] + [
        (o["sent"], o["done"] or float("inf"), o["text"]) for o in others if o["sent"]]
    free, unsaid = [], []
    for k, (t, name) in enumerate(changing):
        until = changing[k + 1][0] if k + 1 < len(changing) else pulses_end
        own = [u for u in readings if u["text"] == aloud(name) and t - 0.25 < u["queued"] < until]
        if any(begin <= t < end
               for begin, end, _ in spans if not any(begin == u["queued"] for u in own)):
            continue
        free.append(aloud(name))
        if not own:
            unsaid.append(aloud(name))
    checks.append((f"the reading of at least {FREE_SAID:.0%} of the gates free of other words "
                   "said", len(free) >= 2 and len(unsaid) <= (1 - FREE_SAID) * len(free),
                   {"free": free, "unsaid": unsaid}))
    return checks


def made_up_run(case):
    """A run of the changing signal as the logs would tell it, made up for `case`, and the
    checks judge_readings makes of it. Gates show a new count every second from 11 s; the
    program says each within 0.2 s, its words ending 0.6 s after the display changed."""
    voice = Voice()
    events = [(0.0, "7:DATA:|SET SELF CLIENT_NAME user:zelvan:main")]

    def say(fd, at, text, heard, end, how="playback thread got END from queue"):
        events.extend([(at, f"{fd}:DATA:|SPEAK"), (at, f"{fd}:DATA:|{text}"),
                       (heard - 0.05, f"Command sent to output module: |<speak>{text}</speak>| (0)"),
                       (heard, "Sending 2205 samples to audio."), (end, how)])

    counts = [8, 14, 10, 16, 9, 13, 7, 15]
    shown = [(10.0, "F=15 Hz")]
    for i, count in enumerate(counts):
        at = 11.0 + i
        text = f"{count} Hz"
        shown.append((at, f"F={count} Hz"))
        if case == "no reading said while the pulses ran":
            continue
        if case == "held by Orca, said at the next gate that shows the same" and i in (2, 3):
            # Orca's words hold the reading past its freshness; the next gate shows the same.
            if i == 2:
                say(9, at - 0.3, "Pomoc dialog", at - 0.25, at + 0.6)
            else:
                shown.pop()
                say(7, at + 0.1, f"{counts[2]} Hz", at + 0.2, at + 0.6)
            continue
        if case == "heard 1.2 s late behind Orca's words while the display holds" and i in (2, 3):
            if i == 2:
                say(9, at - 0.3, "Pomoc dialog", at - 0.25, at + 1.1)
                say(7, at + 0.1, text, at + 1.2, at + 1.6)
            else:
                shown.pop()
            continue
        if case == "heard 0.7 s late while the display changes" and i == 3:
            say(7, at + 0.1, text, at + 0.7, at + 0.95)
            continue
        if case == "heard after the display moved on, behind a long utterance of Orca's" \
                and i in (3, 4):
            # The next gate's reading goes stale behind it.
            if i == 3:
                say(9, at - 0.2, "Pole pomiarowe, 14 Hz, zakres 20 Hz", at - 0.15, at + 1.05)
                say(7, at + 0.1, text, at + 1.15, at + 1.5)
            continue
        if case == "said twice while the display stayed" and i == 4:
            shown.pop()
            say(7, at + 0.1, f"{counts[3]} Hz", at + 0.2, at + 0.6)
            continue
        if case == "said again after a blank gate left unsaid" and i in (4, 5):
            shown[-1] = (at, "F=-- Hz" if i == 4 else f"F={counts[3]} Hz")
            if i == 5:
                say(7, at + 0.1, f"{counts[3]} Hz", at + 0.2, at + 0.6)
            continue
        if case == "heard 3.0 s late after a cut utterance of Orca's" and i in (2, 3, 4, 5):
            if i == 2:
                say(9, at - 0.3, "Pomoc dialog", at - 0.25, at - 0.2, "got stopped")
                say(7, at + 0.1, text, at + 3.0, at + 3.4)
            continue
        if case == "held 3.5 s behind the program's range words" and i in (2, 3, 4, 5):
            if i == 2:
                say(7, at - 0.2, "Zakres 20 kHz, rozdzielczość 1 kHz", at - 0.1, at + 3.4)
                say(7, at + 0.1, text, at + 3.5, at + 3.9)
            continue
        say(7, at + 0.1, text, at + 0.2, at + 0.6)
    for t, line in sorted(events, key=lambda e: e[0]):
        voice.take(t, "[Wed Dec 16 20:00:00 2026 : 0] speechd: " + line)
    return judge_readings(voice.utterances(), voice.others, shown, 10.5, 19.5)


def judge_self_check():
    """The judging run on made-up logs first: it passes a fair run and the runs a user
    would take as fair at the edges, and rejects each fault it is there to catch."""
    heard = "each reading heard while"
    cases = [("a fair run", []),
             ("held by Orca, said at the next gate that shows the same", []),
             ("heard 0.7 s late while the display changes", []),
             ("heard 1.2 s late behind Orca's words while the display holds", []),
             ("said again after a blank gate left unsaid", []),
             ("heard after the display moved on, behind a long utterance of Orca's", [heard]),
             ("heard 3.0 s late after a cut utterance of Orca's", [heard]),
             ("held 3.5 s behind the program's range words", [heard]),
             ("no reading said while the pulses ran", ["the reading of at least"]),
             ("said twice while the display stayed", ["a reading that stays"])]
    for case, expected in cases:
        failed = [(what, got) for what, ok, got in made_up_run(case) if not ok]
        check(f"judge on a made-up log: {case}, rejected by {expected or 'nothing'}",
              len(failed) == len(expected) and all(
                  any(what.startswith(e) for what, _ in failed) for e in expected), failed)


def ranges_said(voice_texts, orca_texts, caption):
    """The program's words of a range command, and how often the program and Orca together
    named that range."""
    said = [t for t in voice_texts if range_words(t)]
    named = sum(t.lower().count(f"zakres {caption.lower()}") for t in said + list(orca_texts))
    return said, named


def field_has_pointer(box):
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True,
                         text=True, check=True).stdout
    at = dict(line.split("=") for line in out.split())
    x, y = int(at["X"]), int(at["Y"])
    return box[0] <= x < box[0] + box[2] and box[1] <= y < box[1] + box[3]


def measuring_with_signal(speech, voice, watch):
    """Two runs of ten gates and more with pulses at the field: steady at 15 a second,
    then a count that changes every gate. Keys come meanwhile at a person's pace."""
    checks = []
    start = voice.mark()
    orca_start = speech.mark()
    # A steady signal; after a few gates a range from the menu, then another by its key.
    pulses = Pulses([15])
    time.sleep(3.2)
    press("z", "Alt_L")
    time.sleep(0.8)
    for key in ["Down", "Down", "Return"]:
        xdo("key", key)
        time.sleep(0.6)
    time.sleep(3)
    xdo("key", "5")
    time.sleep(5)
    pulses.stop()
    steady_end = time.monotonic()
    # A count that changes every gate; Help opened by its key and closed, then a range by
    # its key.
    pulses = Pulses([8, 14, 10, 16])
    time.sleep(2.2)
    # Help comes up between presses: a window manager gives the focus to a new window only
    # when no press on another came after the key that opened it.
    pulses.stop()
    xdo("key", "F1")
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline and not active_window("Pomoc"):
        time.sleep(0.05)
    pulses = Pulses([9, 13, 7, 15, 11, 6, 12, 8, 14, 10, 16, 9, 13, 7, 15])
    time.sleep(1.5)
    help_opened = visible_window("Pomoc")
    # Help lies over the field; opened under the resting pointer it takes none of the
    # pulses, and its button's access key closes it.
    press("o", "Alt_L")
    time.sleep(1.5)
    help_closed = not visible_window("Pomoc")
    # The range's words take four seconds at Orca's rate; readings follow them.
    xdo("key", "4")
    time.sleep(11)
    pulses.stop()
    pulses_end = time.monotonic()
    time.sleep(3)

    said = voice.utterances(start)
    during = [u for u in said if u["queued"] <= pulses_end]
    print("NOTE: what the display showed while the pulses ran, and when (seconds from the"
          " test's start):")
    first = said[0]["queued"] if said else steady_end
    for t, name in [(t, n) for t, n in watch.shown if t >= first - 5]:
        print(f"  {t - T0:8.3f} {name}")
    print("NOTE: what the program said while the pulses ran, and when; each reading's times"
          " count from the moment the display showed it")
    for u in during:
        line = f"  {u['queued'] - T0:8.3f} {u['text']!r}"
        shown_at, shown = watch.showing(u["queued"], u["text"])
        if shown_at and shown:
            line += f": sent {u['queued'] - shown_at:.2f} s"
            if u["heard"]:
                line += f", heard from {u['heard'] - shown_at:.2f} s"
        if u["done"]:
            line += f", to its end at {u['done'] - (shown_at or u['queued']):.2f} s"
        if u.get("sound"):
            line += f" ({u['sound']:.2f} s of sound)"
        line += " (CUT)" if u["cut"] else ""
        print(line)
    for o in voice.others:
        if o["sent"] and o["sent"] >= first - 5:
            print(f"  {o['sent'] - T0:8.3f} Orca {o['text'][:50]!r} to "
                  + (f"{o['done'] - T0:.3f}" if o["done"] else "?") + (" (CUT)" if o["cut"] else ""))
    checks += judge_readings(during, voice.others, watch.shown, steady_end, pulses_end)
    checks.append(("nothing of the program's cancelled by the program", voice.program_stops == [],
                   voice.program_stops))
    ranges = [u["text"] for u in during if range_words(u["text"])]
    checks.append(("ranges chosen by the menu and by keys, said with their resolutions",
                   ranges == ["Zakres 2 kHz, rozdzielczość 100 Hz",
                              "Zakres 200 kHz, rozdzielczość 10 kHz",
                              "Zakres 20 kHz, rozdzielczość 1 kHz"], ranges))
    shown_last = [n for _, n in watch.shown][-1:]
    checks.append(("the display in the last range chosen", bool(shown_last) and
                   re.fullmatch(r"F=(\d{1,2}|--) kHz", shown_last[0]) is not None, shown_last))
    checks.append(("Help opened by F1 between pulses, and closed while they ran", (help_opened, help_closed)
                   == (True, True), (help_opened, help_closed)))
    # Orca presents the dialog as it comes up, or, when a pulse put the focus into its text
    # first, the text.
    heard = [t for t in speech.since(orca_start)
             if t.startswith("Pomoc dialog") or t == "read only text."]
    checks.append(("Orca presented Help as it came up", heard != [], heard[:2]))
    return checks


def active_window(title):
    found = subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                           text=True, timeout=5)
    return found.stdout.strip() == title


def visible_window(title):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True)
    return bool(found.stdout.strip())


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--run-orca":
        run_orca(sys.argv[2])
        return 0
    judge_self_check()
    if failures:
        print("FAIL: the judge of the readings passes a fault")
        return 1
    run_dir = os.environ["ZELVAN_RUN_DIR"]
    log = os.path.join(run_dir, "orca.log")
    speech = Speech(log)
    voice = Voice(os.environ["ZELVAN_SPEECH_LOG"])
    orca_out = open(os.path.join(run_dir, "orca.out"), "w")
    orca = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), "--run-orca", log],
                            stdout=orca_out, stderr=subprocess.STDOUT)
    program = None
    try:
        if not speech.wait_for(0, lambda t: t == "Screen reader on.", 60):
            with open(os.path.join(run_dir, "orca.out"), encoding="utf-8") as f:
                print(f.read()[-2000:])
            print("FAIL: Orca never said it was on")
            return 1
        # The pointer starts in a corner, away from where the window will be.
        xdo("mousemove", "0", "0")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        m = speech.mark()
        with open(os.path.join(run_dir, "zelvan.err"), "w") as errors:
            program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]], env=env, stderr=errors)

        # Where the pointer goes: at start-up, and again on "where am I" (keypad Enter),
        # with the reading and range of the moment.
        got = speech.wait_for(m, lambda t: t.endswith(PURPOSE), 15)
        # Orca's punctuation between them is its own and differs by version.
        # The reading is the blank start's, or the first gate's when that closed before
        # Orca came to the field, as on a busy machine.
        described = [PURPOSE] if EDITABLE_ONLY else [
            f"{reading}, zakres 20 Hz. {PURPOSE}" for reading in ("brak odczytu", "0 Hz")]
        check("start-up: window, field, reading and range as the reader needs, purpose",
              got is not None and words(" ".join(speech.since(m)[:3])) in [
                  words(f"Zelvan frame {FIELD} {d}") for d in described], speech.since(m))
        time.sleep(1.5)
        m = speech.mark()
        xdo("key", "KP_Enter")
        got = speech.wait_for(m, lambda t: PURPOSE in t, 5)
        # Orca 43 says it in one utterance, Orca 48 the name apart; the key's echo may
        # come before.
        reading = "" if EDITABLE_ONLY else r" (0 Hz|brak odczytu), zakres 20 Hz\."
        check("where am I", got is not None and re.search(
            "(^| )" + FIELD + r"\.?" + reading + " " + re.escape(PURPOSE) + "$",
            " ".join(speech.since(m))) is not None, speech.since(m))

        box = where(program.pid)
        check("the field's line editable exactly for an Orca that refreshes only that",
              box.get("field editable") == EDITABLE_ONLY, (box.get("field editable"), EDITABLE_ONLY))
        watch = DisplayWatch(box["display"])
        time.sleep(1.5)

        # The pointer routed onto the field by Orca's command (Insert+keypad slash), said
        # by the program; the first press there is counted.
        mv = voice.mark()
        xdo("keydown", "Insert")
        time.sleep(0.12)
        xdo("key", "KP_Divide")
        time.sleep(0.12)
        xdo("keyup", "Insert")
        # Orca holds the program's input while it moves the pointer, for some seconds.
        got = voice.wait_for(mv, lambda t: t == ON_FIELD, 10)
        check("pointer routed onto the field, and said", got is not None
              and field_has_pointer(box["field"]), voice.since(mv))
        time.sleep(1)

        # A range choice from the toolbar; the pointer leaves the field and comes back.
        voice.idle(10)
        mv = voice.mark()
        xdo("mousemove", *box["200 kHz"], "click", "1")
        voice.wait_for(mv, lambda t: t == OFF_FIELD, 10)
        check("toolbar 200 kHz, and the pointer leaving the field",
              sorted(voice.since(mv)) == [OFF_FIELD, "Zakres 200 kHz, rozdzielczość 10 kHz"],
              voice.since(mv))

        # One press: its reading within the second, then the blank gate, then 0;
        # the 0 that repeats gate after gate is said once.
        voice.idle(10)
        mv = voice.mark()
        xdo("mousemove", *box[FIELD])
        voice.wait_for(mv, lambda t: t == ON_FIELD, 3)
        voice.idle(5)
        clicked = time.monotonic()
        xdo("click", "1")
        got = voice.wait_for(mv, lambda t: t == "10 kHz", 3)
        # The press counts in the gate that ends within a second; its reading is said
        # while the display shows it: the gate closes once its input is known to be in, up
        # to a quarter second after its end when no later press shows that, and speech
        # takes a moment more.
        check("reading of one press, within its gate",
              got is not None and got["queued"] - clicked < 1.5,
              got and round(got["queued"] - clicked, 2))
        voice.wait_for(mv, lambda t: t == "0 kHz", 5)
        time.sleep(3.2)
        # A reading that changed again while the one before was being said is stale: the
        # blank gate's word may give way to the 0 after it.
        said = voice.since(mv)
        check("readings, each once, then silence while it repeats",
              said in ([ON_FIELD, "10 kHz", BLANK, "0 kHz"], [ON_FIELD, "10 kHz", "0 kHz"]), said)

        # A two-digit reading: twelve presses inside one gate, just after one has ended,
        # once all before it has been said: gates end a whole number of seconds after the
        # display last changed.
        voice.idle(10)
        mv = voice.mark()
        time.sleep((watch.shown[-1][0] + 0.15 - time.monotonic()) % 1.0)
        clicked = time.monotonic()
        xdo("click", "--repeat", "12", "--delay", "25", "1")
        got = voice.wait_for(mv, lambda t: t == "120 kHz", 3)
        check("reading of twelve presses", got is not None, voice.since(mv))
        # Clicked early in a gate, the reading comes at its end, well before the next one.
        check("reading of twelve presses, within their gate",
              got is not None and got["queued"] - clicked < 1.4,
              got and round(got["queued"] - clicked, 2))
        time.sleep(2.5)

        # The menu with arrows and Enter, then the range menu's access key: the program
        # names the range with its resolution, once.
        for what, keys, said, rng in [
                ("menu 2 kHz", ["Down", "Down", "Return"],
                 "Zakres 2 kHz, rozdzielczość 100 Hz", "2 kHz"),
                ("Alt+Z, M: 2 MHz", ["m"], "Zakres 2 MHz, rozdzielczość 100 kHz", "2 MHz")]:
            voice.idle(10)
            mv = voice.mark()
            m = speech.mark()
            press("z", "Alt_L")
            time.sleep(0.8)
            for key in keys:
                xdo("key", key)
                time.sleep(0.6)
            voice.wait_for(mv, range_words, 3)
            time.sleep(1.5)
            own, _ = ranges_said(voice.since(mv), [], rng)
            check(what, own == [said], (own, speech.since(m)[-3:]))

        # The signal running.
        for what, ok, got in measuring_with_signal(speech, voice, watch):
            check(what, ok, got)
        watch.stop()
        time.sleep(1)

        # Help: its text on opening, then by line and by word.
        with open(HELP_FILE, encoding="utf-8") as f:
            help_text = f.read()
        m = speech.mark()
        press("o", "Alt_L")
        time.sleep(0.8)
        xdo("key", "p")
        got = speech.wait_for(m, lambda t: t.startswith("Pomoc dialog"), 5)
        # Orca 48 says a description it has shown in braille a second time after it.
        check("Help spoken on opening, the whole text in order",
              got is not None and words(got[1]) in (
                  ["Pomoc", "dialog"] + words(help_text) * n for n in (1, 1 + EDITABLE_ONLY)),
              got[1][:80] + " ... " + got[1][-60:] if got else speech.since(m)[-8:])
        time.sleep(2)
        # The pulses that fell into the text while it was open left its caret there.
        press("Home", "Control_L")
        time.sleep(1.5)
        m = speech.mark()
        for _ in range(5):
            xdo("key", "Down")
            time.sleep(0.7)
        lines = [t for t in speech.since(m)]
        check("Help by line", lines == [
            "     PRZEPROWADZANIE POMIARU", "blank",
            "W celu przeprowadzenia pomiaru dokonujemy następujących ", "czynności:",
            "1. Podłączamy zasilanie do preskalera, a preskaler do"], lines)
        m = speech.mark()
        for _ in range(11):
            press("Right", "Control_L")
            time.sleep(0.35)
        said = [t.strip() for t in speech.since(m) if t.strip() not in ("left control",)]
        check("Help by word, across the wrapped line",
              [w for t in said for w in words(t)]
              == words("1. Podłączamy zasilanie do preskalera, a preskaler do myszki"), said)
        m = speech.mark()
        xdo("key", "Tab")
        time.sleep(0.8)
        xdo("key", "Return")
        speech.wait_for(m, lambda t: t.endswith(PURPOSE), 3)
        time.sleep(1)

        # About: name, version, credit and both memory lines on opening.
        m = speech.mark()
        press("o", "Alt_L")
        time.sleep(0.8)
        xdo("key", "o")
        got = speech.wait_for(m, lambda t: t.startswith("Zelvan v "), 5)
        about = re.compile(r"Zelvan v 1\.0\.02\.02\.08 Wykonał zespół Zelvan, 2026 "
                           r"Pamięć fizyczna dostępna dla systemu Windows: [\d,.  ]+ KB "
                           r"Zasoby systemowe: Wolne \d+ %")
        check("About spoken on opening",
              got is not None and "alert O Programie ..." in speech.since(m)
              and about.fullmatch(got[1]) is not None, speech.since(m))
        xdo("key", "Return")
        time.sleep(1)
    finally:
        stop_all(program, orca)
        orca_out.close()
    with open(os.path.join(run_dir, "zelvan.err"), encoding="utf-8", errors="replace") as f:
        noreply = sum("keyEventError" in line for line in f)
    print(f"NOTE: QSpiApplication::keyEventError lines from the program: {noreply}")
    # The blank gate's word fits well within a gate.
    blanks = [round(u["sound"], 2) for u in voice.utterances() if u["text"] == BLANK
              and u.get("sound")]
    check("the blank gate's word, seconds of sound", bool(blanks) and max(blanks) < 1.0, blanks)
    played = [u for u in voice.utterances() + voice.others if u["done"]]
    check("speech played to its end through the sound server (utterances)", len(played) > 0,
          len(played))
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


def where(pid, seconds=0):
    """Screen centres of the toolbar's 200 kHz button and the target field, the field's
    box, and the display's accessible object, by AT-SPI; within `seconds`, once the window
    shows the field and the display."""
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    end = time.monotonic() + seconds
    while True:
        desktop = Atspi.get_desktop(0)
        found = {}

        def walk(node):
            name = node.get_name() or ""
            if name in ("200 kHz", FIELD) and node.get_role() != Atspi.Role.MENU_ITEM:
                box = node.get_extents(Atspi.CoordType.SCREEN)
                found[name] = (str(box.x + box.width // 2), str(box.y + box.height // 2))
                if name == FIELD:
                    found["field"] = (box.x, box.y, box.width, box.height)
                    found["field editable"] = node.get_state_set().contains(
                        Atspi.StateType.EDITABLE)
            if name.startswith("F="):
                found["display"] = node
            for i in range(node.get_child_count()):
                child = node.get_child_at_index(i)
                if child is not None:
                    walk(child)

        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                walk(app)
        if (FIELD in found and "display" in found) or time.monotonic() >= end:
            return found
        time.sleep(0.2)


if __name__ == "__main__":
    sys.exit(main())
