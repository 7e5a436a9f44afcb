# SPDX-FileCopyrightText: 2026 Zelvan developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""A signal for the end-to-end tests that drive the real program: presses of the first
mouse button through XTest at wherever the pointer rests, a given number a second."""
import subprocess
import threading
import time


class Pulses:
    """`rates` presses a second, one rate for each second in turn, the last kept until
    stop()."""

    def __init__(self, rates):
        self.rates = rates
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        second = 0
        while not self.stopping.is_set():
            rate = self.rates[min(second, len(self.rates) - 1)]
            start = time.monotonic()
            # xdotool waits `delay` after each click; a second's clicks in one process.
            subprocess.run(["xdotool", "click", "--repeat", str(rate), "--delay",
                            str(1000 // rate - 2), "1"], check=True, timeout=10)
            time.sleep(max(0.0, start + 1 - time.monotonic()))
            second += 1

    def stop(self):
        self.stopping.set()
        self.thread.join()
