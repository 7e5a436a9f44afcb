"""The real program heard through the real Orca, with Orca's default settings: what Orca
speaks is read from its debug log ("SPEECH OUTPUT" lines) while real X input drives the
program at a person's pace. Run by orca.sh, which gives it a desktop of its own.

Checked: the target field's name and description at start-up and on "where am I"; each
new reading spoken once within its gate, a repeat not spoken, the blank gate in words;
a range choice spoken once from the toolbar, the menu and its keys; the Help text spoken
on opening and read by line and by word; the About window's contents on opening."""
import builtins
import os
import re
import subprocess
import sys
import time

HELP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "help.txt")
FIELD = "Pole pomiarowe"
PURPOSE = "Podczas pomiaru trzymaj kursor myszy na tym polu."
BLANK = "Brak odczytu, częstotliwość spadła"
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
    sys.exit(launcher["main"]())


failures = []


def check(what, ok, got):
    print(f"{'PASS' if ok else 'FAIL'}: {what}: {got!r}")
    if not ok:
        failures.append(what)


class Speech:
    """Orca's utterances, read from its debug log as it writes them."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.partial = ""
        self.heard = []  # (wall-clock seconds, text)

    def _read(self):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                f.seek(self.offset)
                data = f.read()
                self.offset = f.tell()
        except FileNotFoundError:
            return
        text = self.partial + data
        # An utterance may span lines; a record is complete when the next one starts.
        records = re.split(r"\n(?=\d\d:\d\d:\d\d\.\d+ - |\S)", text)
        # The last record may still grow by more lines.
        self.partial = records.pop()
        day = time.strftime("%Y-%m-%d ")
        for record in records:
            m = SPOKEN.match(record.strip("\n"))
            if m:
                stamp = time.mktime(time.strptime(day + m.group(1)[:8], "%Y-%m-%d %H:%M:%S"))
                self.heard.append((stamp + float("0" + m.group(1)[8:]), m.group(2)))

    def mark(self):
        self._read()
        return len(self.heard)

    def since(self, mark):
        self._read()
        return [text for _, text in self.heard[mark:]]

    def wait_for(self, mark, pred, seconds):
        """The first utterance after `mark` for which pred holds, with its time, or None."""
        end = time.monotonic() + seconds
        while True:
            self._read()
            for stamp, text in self.heard[mark:]:
                if pred(text):
                    return stamp, text
            if time.monotonic() >= end:
                return None
            time.sleep(0.05)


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


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--run-orca":
        run_orca(sys.argv[2])
        return 0
    run_dir = os.environ["ZELVAN_RUN_DIR"]
    log = os.path.join(run_dir, "orca.log")
    speech = Speech(log)
    orca_out = open(os.path.join(run_dir, "orca.out"), "w")
    orca = subprocess.Popen(["/usr/bin/python3", os.path.abspath(__file__), "--run-orca", log],
                            stdout=orca_out, stderr=subprocess.STDOUT)
    program = None
    try:
        if not speech.wait_for(0, lambda t: t == "Screen reader on.", 30):
            with open(os.path.join(run_dir, "orca.out"), encoding="utf-8") as f:
                print(f.read()[-2000:])
            print("FAIL: Orca never said it was on")
            return 1
        env = dict(os.environ, QT_QPA_PLATFORM="xcb")
        m = speech.mark()
        with open(os.path.join(run_dir, "zelvan.err"), "w") as errors:
            program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]], env=env, stderr=errors)

        # 5. Where the pointer goes: at start-up, and again on "where am I" (keypad Enter).
        got = speech.wait_for(m, lambda t: t == PURPOSE, 15)
        check("start-up: window, field and its purpose",
              got is not None and speech.since(m)[:3] == ["Zelvan frame.", FIELD + ".", PURPOSE],
              speech.since(m))
        time.sleep(1.5)
        m = speech.mark()
        xdo("key", "KP_Enter")
        got = speech.wait_for(m, lambda t: PURPOSE in t, 5)
        check("where am I", got is not None and got[1] == f"{FIELD} {PURPOSE}", speech.since(m))

        box = where(program.pid)
        time.sleep(1.5)

        # 2. A range choice from the toolbar.
        m = speech.mark()
        xdo("mousemove", *box["200 kHz"], "click", "1")
        got = speech.wait_for(m, lambda t: t.startswith("Zakres"), 3)
        time.sleep(1)
        check("toolbar 200 kHz", [t for t in speech.since(m) if t.startswith("Zakres")]
              == ["Zakres 200 kHz."], speech.since(m))

        # 1. One press: its reading within the second, then the blank gate, then 0;
        # the 0 that repeats gate after gate is spoken once.
        m = speech.mark()
        clicked = time.time()
        xdo("mousemove", *box[FIELD], "click", "1")
        got = speech.wait_for(m, lambda t: t == "10 kHz.", 3)
        # The press counts in the gate that ends within a second; its reading is spoken
        # while the display shows it: the gate closes once its input is known to be in, up
        # to a quarter second after its end when no later press shows that, and speech
        # takes a moment more.
        check("reading of one press, within its gate",
              got is not None and got[0] - clicked < 1.7, got and round(got[0] - clicked, 2))
        speech.wait_for(m, lambda t: t == "0 kHz.", 4)
        time.sleep(3.2)
        readings = [t for t in speech.since(m) if "Hz" in t or t.startswith("Brak")]
        check("readings, each once, then silence while it repeats",
              readings == ["10 kHz.", BLANK + ".", "0 kHz."], speech.since(m))

        # A two-digit reading: twelve presses inside one gate, just after one has ended.
        m = speech.mark()
        xdo("click", "1")
        got = speech.wait_for(m, lambda t: t == "10 kHz.", 3)
        if got:
            time.sleep(max(0.0, got[0] + 0.15 - time.time()))
        clicked = time.time()
        xdo("click", "--repeat", "12", "--delay", "25", "1")
        got = speech.wait_for(m, lambda t: t == "120 kHz.", 3)
        check("reading of twelve presses", got is not None, speech.since(m))
        # Clicked early in a gate, the reading comes at its end, well before the next one.
        check("reading of twelve presses, within their gate",
              got is not None and got[0] - clicked < 1.6, got and round(got[0] - clicked, 2))
        time.sleep(2.5)

        # 2. The menu with arrows and Enter, then the range menu's access key.
        for what, keys, said in [("menu 2 kHz", ["Down", "Down", "Return"], "Zakres 2 kHz."),
                                 ("Alt+Z, M: 2 MHz", ["m"], "Zakres 2 MHz.")]:
            m = speech.mark()
            press("z", "Alt_L")
            time.sleep(0.8)
            for key in keys:
                xdo("key", key)
                time.sleep(0.6)
            speech.wait_for(m, lambda t: t.startswith("Zakres"), 3)
            time.sleep(1)
            check(what, [t for t in speech.since(m) if t.startswith("Zakres")] == [said],
                  speech.since(m))

        # 3. Help: its text on opening, then by line and by word.
        with open(HELP_FILE, encoding="utf-8") as f:
            help_text = f.read()
        m = speech.mark()
        press("o", "Alt_L")
        time.sleep(0.8)
        xdo("key", "p")
        got = speech.wait_for(m, lambda t: t.startswith("Pomoc dialog"), 5)
        check("Help spoken on opening, the whole text in order",
              got is not None and words(got[1]) == ["Pomoc", "dialog"] + words(help_text),
              got and got[1][:80] + " ... " + got[1][-60:])
        time.sleep(2)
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
        speech.wait_for(m, lambda t: t == PURPOSE, 3)
        time.sleep(1)

        # 4. About: name, version, credit and both memory lines on opening.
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
        if program and program.poll() is None:
            program.terminate()
            program.wait(10)
        orca.terminate()
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
        orca_out.close()
    with open(os.path.join(run_dir, "zelvan.err"), encoding="utf-8", errors="replace") as f:
        noreply = sum("keyEventError" in line for line in f)
    print(f"NOTE: QSpiApplication::keyEventError lines from the program: {noreply}")
    sound = os.path.join(run_dir, "speech.raw")
    size = os.path.getsize(sound) if os.path.exists(sound) else 0
    check("speech reached the sound device (bytes)", size > 0, size)
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


def where(pid):
    """Screen centres of the toolbar's 200 kHz button and the target field, by AT-SPI."""
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    desktop = Atspi.get_desktop(0)
    found = {}

    def walk(node):
        name = node.get_name()
        if name in ("200 kHz", FIELD) and node.get_role() != Atspi.Role.MENU_ITEM:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            found[name] = (str(box.x + box.width // 2), str(box.y + box.height // 2))
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                walk(child)

    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            walk(app)
    return found


if __name__ == "__main__":
    sys.exit(main())
