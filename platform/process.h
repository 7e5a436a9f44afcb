// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the program asks of its own process at start-up: room for the files and sockets
// the window system opens, and standard error held back while the window system starts,
// so that libraries that write there directly do not speak over the program's one line;
// and whether a thread is waiting, so that a bound on waiting does not count the time a
// starved process spends ready to run. Linux (process_linux.cpp); on Windows
// (process_win.cpp) there is no such limit, the program has no terminal, and a thread
// counts as waiting throughout.
#pragma once

#include <QByteArray>

#include <functional>

namespace platform {

// Raises the limit on open files towards `wanted` as far as the hard limit allows; returns
// the limit now in force, or `wanted` where there is none below it.
int openFileLimit(int wanted);

// For the calling thread: a test, callable from any thread, of whether that thread is
// waiting (asleep in the kernel, as on a socket that does not answer) rather than running
// or ready to run. Where the system does not tell, it always says waiting.
std::function<bool()> waitingTest();

// Writes to standard error as it was before any hold: what must be seen even now.
void writeToTerminal(const QByteArray& text);

// While it lives, what is written to standard error is kept instead of shown. One at a time.
class ErrorOutputHold {
public:
    ErrorOutputHold();
    // Gives standard error back and passes on what was kept, unless dropped.
    ~ErrorOutputHold();
    ErrorOutputHold(const ErrorOutputHold&) = delete;
    ErrorOutputHold& operator=(const ErrorOutputHold&) = delete;

    // Whatever was kept, and what comes until the end of the hold, is never shown.
    void drop() { m_pass = false; }

private:
    int m_terminal = -1;
    int m_kept = -1;
    bool m_pass = true;
};

} // namespace platform
