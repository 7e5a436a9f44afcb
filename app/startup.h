// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up, closed to input it cannot use: it takes no arguments beyond the
// choice of display, joins the session bus the bus library would find but keeps off one
// that nobody started, connects to the display once itself to see that it answers, and
// turns a window system that cannot start, starts with no screen, never answers or lacks
// the files it needs into one line on standard error and kExitFailed where Qt would abort
// after advice to reinstall, hang, or show a dead window. It does not change how Qt picks
// or opens the platform.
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

// The options the program takes, each with a value: Qt's -platform and -display, which
// choose the display, and -session, with which a session manager restarts the program.
struct Option {
    const char* name;
    const char* value;
};
inline constexpr Option kOptions[] = {{"platform", "name"}, {"display", "name"}, {"session", "id"}};

// The exit codes the program ends with: after the main window was closed, and when it
// could not start or could not create its windows.
inline constexpr int kExitClosed = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitCodes[] = {kExitClosed, kExitFailed};

// The command line as Qt gets it: the program's name and the options that choose the
// display, -platform NAME and -display NAME (with one dash or two, as Qt takes them), and
// -session ID (kOptions). Any other argument is refused, so no Qt option that reads a file
// or loads code gets through.
class Arguments {
public:
    Arguments(int argc, char** argv);
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    // The program file's name, which starts every line the start-up prints.
    QString program() const { return m_program; }
    // Why the command line is refused, or empty when it is not.
    QString refusal() const { return m_refusal; }
    // The platform plugin Qt starts first: the first that -platform names, else
    // QT_QPA_PLATFORM's first, else Qt's default for the session.
    QByteArray platform() const;
    // Whether that is the only plugin Qt tries: no list of them is asked for.
    bool platformOnly() const;
    // What -display names, or empty.
    QByteArray display() const { return m_display; }

    int& argc() { return m_argc; }
    char** argv() { return m_argv.data(); }

private:
    // What -platform, else QT_QPA_PLATFORM, asks for as it is written.
    QByteArray platformRequest() const;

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

// Without a session bus address or a user bus in the runtime folder, the first use of the
// session bus (the accessibility bridge, the voice) would launch a bus of its own,
// dbus-launch --autolaunch, that writes under ~/.dbus and outlives the program. Call before
// the application object: when neither is there, takes the bus already announced on the
// display, as that launcher would, or else marks the session bus as absent.
void keepOffUnstartedSessionBus(const Arguments& arguments);

class StartupGuard {
public:
    // Create before the application object. Qt's other messages, and what libraries write
    // to standard error, are held back meanwhile; a fatal one from Qt ends the program with
    // the line that names the cause and exit code 1.
    explicit StartupGuard(const Arguments& arguments);
    ~StartupGuard();
    StartupGuard(const StartupGuard&) = delete;
    StartupGuard& operator=(const StartupGuard&) = delete;

    // Call before the application object, for the X11 and Wayland plugins: connects to the
    // display they will connect to and waits for its answer. Returns the line that says why
    // the program cannot connect, or empty. A display that does not answer within
    // kStartTime ends the program with the line that says so and exit code 1.
    QString connectToDisplay(const Arguments& arguments);

    // Call once the application object exists. Passes the held messages on; or, when the
    // platform has no screen to show the windows on, prints the line that says so and ends
    // the program with exit code 1.
    void started();

private:
    // Gives Qt's messages back their handler, the held ones first.
    void release();

    bool m_armed = true;
    std::unique_ptr<platform::ErrorOutputHold> m_errorOutput;
    // Without XDG_RUNTIME_DIR, Qt makes a runtime folder in the temporary folder while it
    // starts, which the program never uses: the ones there before the start.
    std::optional<QStringList> m_runtimeFoldersBefore;
};

// How long the display may take to answer a connection before it counts as not answering.
inline constexpr std::chrono::milliseconds kStartTime{6000};

} // namespace app
