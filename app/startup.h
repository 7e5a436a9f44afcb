// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up, closed to input it cannot use: it takes no arguments beyond the
// choice of display, keeps off a session bus that nobody started, and turns a window system
// that cannot start, starts with no screen, never answers or lacks the files it needs into
// one line on standard error and exit code 1 where Qt would abort after advice to
// reinstall, hang, or show a dead window. It does not change how Qt picks or opens the
// platform.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/deadline.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class ErrorOutputHold;
}

namespace app {

// The command line as Qt gets it: the program's name and the options that choose the
// display, -platform NAME and -display NAME (with one dash or two, as Qt takes them), and
// -session ID, with which a session manager restarts the program. Any other argument is
// refused, so no Qt option that reads a file or loads code gets through.
class Arguments {
public:
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // The program file's name, which starts every line the start-up prints.
    QString program() const { return m_program; }
    // Why the command line is refused, or empty when it is not.
    QString refusal() const { return m_refusal; }
    // The first platform plugin -platform names; QT_QPA_PLATFORM's when there is no -platform.
    QByteArray requestedPlatform() const;
    // What -display names, or empty.
    QByteArray display() const { return m_display; }

    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

private:
    QString m_program;
    QString m_refusal;
    std::optional<QByteArray> m_platform;
    QByteArray m_display;
    std::vector<QByteArray> m_kept;
    std::vector<char*> m_argv;
    int m_argc = 0;
};

// Prints "program: text" as one line on standard error.
void report(const QString& program, const QString& text);

// Why the process cannot give the window system what it needs, or empty: too few open
// files allowed, once raised as far as the system lets the program raise them.
QString shortOfResources();

// Without a session bus address, the first use of the session bus (the accessibility
// bridge, an input method) would launch a bus of its own, dbus-launch --autolaunch, that
// writes under ~/.dbus and outlives the program. Call before the application object: when
// no address is set, takes the bus already announced on the display, as that launcher
// would, or else marks the session bus as absent.
void keepOffUnstartedSessionBus(const Arguments& arguments);

class StartupGuard {
public:
    // Create before the application object. Qt's other messages, and what libraries write
    // to standard error, are held back meanwhile. A start that does not reach started()
    // within kStartTime ends with the line that names the display that does not answer.
    explicit StartupGuard(const Arguments& arguments);
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    // Call once the application object exists. Passes the held messages on; or, when the
    // platform has no screen to show the windows on, prints the line that says so and ends
    // the program with exit code 1.
    void started();

private:
    // Gives Qt's messages back their handler, the held ones first.
    void release();

    bool m_armed = true;
    std::unique_ptr<platform::ErrorOutputHold> m_errorOutput;
    Deadline m_deadline;
    // Without XDG_RUNTIME_DIR, Qt makes a runtime folder in the temporary folder while it
    // starts, which the program never uses: the ones there before the start.
    std::optional<QStringList> m_runtimeFoldersBefore;
};

// How long the window system may take to start before it counts as not answering.
inline constexpr std::chrono::milliseconds kStartTime{6000};

} // namespace app
