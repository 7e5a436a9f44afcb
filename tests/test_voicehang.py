# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Closing the program while its voice waits on a speech server that never answers: the
real program, the screen-reader switch on, its voice pointed by SPEECHD_ADDRESS at a
socket that takes the connection and the words and never replies, so the voice's thread
waits inside libspeechd for good. Once the server has the program's first words, the
window is closed as a user closes it; the process must end within a second, with exit
code 0. One row for X11 (the window manager's Alt+F4) and one for Wayland (weston, the
"Plik" menu's "Zamknij" by its keys, the second once the menu shows). Run by xserver.sh --wm --a11y --screen 1152x864 --
wayland.sh, so both window systems are there."""
import os
import subprocess
import sys
import threading
import time

from test_orca import FIELD, where
from test_voice import listen_at, screen_reader_switch

# From the close's last key to the process's end.
ENDS_WITHIN = 1.0
# The range key: its words go to the voice.
RANGE_KEY = "5"


class SilentSpeechServer:
    """Accepts every connection and reads what comes, never answering a word."""

    def __init__(self, path):
        self.path = path
        self.lines = []  # what the clients sent, as it came
        self.connections = []
        self.server = listen_at(path, self._connected)

    def _connected(self, conn):
        self.connections.append(conn)
        threading.Thread(target=self._read, args=(conn,), daemon=True).start()

    def _read(self, conn):
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                return
            self.lines += chunk.decode("utf-8", "replace").splitlines()


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, timeout=10)


def wayland_env():
    return {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": os.environ["ZELVAN_WAYLAND_DISPLAY"],
            "XDG_RUNTIME_DIR": os.environ["ZELVAN_RUNTIME_DIR"]}


def showing(pid, name):
    """Whether the program shows an accessible named `name`, a menu item not excluded."""
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi

    def walk(node):
        if node.get_name() == name and node.get_state_set().contains(Atspi.StateType.SHOWING):
            return True
        return any(walk(child) for child in (node.get_child_at_index(i)
                                             for i in range(node.get_child_count())) if child)

    desktop = Atspi.get_desktop(0)
    apps = (desktop.get_child_at_index(i) for i in range(desktop.get_child_count()))
    return any(app and app.get_process_id() == pid and walk(app) for app in apps)


def close_from_menu(pid):
    """The "Plik" menu by its key, and once it shows, "Zamknij" by its key."""
    xdo("key", "alt+p")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and not showing(pid, "Zamknij"):
        time.sleep(0.1)
    if not showing(pid, "Zamknij"):
        return "the menu key opened no menu"
    xdo("key", "z")
    return None


def close_by_window_manager(_):
    xdo("key", "alt+F4")
    return None


# (row, the program's environment, before the start, the close)
ROWS = [
    ("X11, closed by the window manager's Alt+F4", lambda: {"QT_QPA_PLATFORM": "xcb"},
     lambda: None, close_by_window_manager),
    # weston's window on the X server takes the keys once it has the X focus, which a
    # click on its empty desktop gives it.
    ("Wayland, closed from its menu", wayland_env,
     lambda: xdo("mousemove", "1000", "740", "click", "1"), close_from_menu),
]


def run(row, env_of, before, close, server):
    failures = []
    env = dict(os.environ, SPEECHD_ADDRESS="unix_socket:" + server.path, **env_of())
    # In a sanitizer build, LeakSanitizer's scan at the exit takes half a second of its own,
    # which is not the program's; leaks are for the other tests to find.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    env.pop("DISPLAY" if env["QT_QPA_PLATFORM"] == "wayland" else "WAYLAND_DISPLAY", None)
    before()
    connected, sent = len(server.connections), len(server.lines)
    program = subprocess.Popen([os.environ["ZELVAN_PROGRAM"]], env=env)
    try:
        got = where(program.pid, 20)
        if FIELD not in got:
            return [f"{row}: the program's window never showed its field"]
        # The screen reader is found on within a second or two of the start.
        time.sleep(2.5)
        xdo("key", RANGE_KEY)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and len(server.lines) == sent:
            time.sleep(0.05)
        if len(server.connections) == connected or len(server.lines) == sent:
            return [f"{row}: the range key's words never reached the speech server "
                    f"({len(server.connections) - connected} connections)"]
        print(f"NOTE: {row}: the voice waits on the server, which has {server.lines[sent:]!r}")
        time.sleep(0.5)
        refused = close(program.pid)
        if refused:
            return [f"{row}: {refused}"]
        closed = time.monotonic()
        try:
            code = program.wait(ENDS_WITHIN)
            took = time.monotonic() - closed
            print(f"NOTE: {row}: ended {took:.3f} s after the close, exit code {code}")
            if took > ENDS_WITHIN:
                failures.append(f"{row}: ended {took:.3f} s after the close")
            if code != 0:
                failures.append(f"{row}: exit code {code}")
        except subprocess.TimeoutExpired:
            try:
                program.wait(10)
                failures.append(f"{row}: ended only {time.monotonic() - closed:.3f} s after "
                                "the close")
            except subprocess.TimeoutExpired:
                window = "shown" if showing(program.pid, FIELD) else "gone"
                failures.append(f"{row}: still running {time.monotonic() - closed:.1f} s after "
                                f"the close, its window {window}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    return failures


def main():
    server = SilentSpeechServer(os.path.join(os.environ["ZELVAN_X_DIR"], "speechd.sock"))
    screen_reader_switch(True)
    failures = []
    for row in ROWS:
        got = run(*row, server)
        print(f"{'FAIL' if got else 'PASS'}: {row[0]}: the process ends within "
              f"{ENDS_WITHIN} s of the close" + (f": {got}" if got else ""))
        failures += got
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
