// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up, closed to input it cannot use: Qt takes its own options, except
// those that read a file or load code; the program's own, --help and --version, are parsed
// once the application object exists. It joins the session bus the bus library would find
// but keeps off one that nobody started, and ends with one line on standard error and
// kExitFailed when the process lacks the files the window system needs. How Qt picks and
// opens the platform is Qt's alone; kit::StartGuard makes its failures one line.
#pragma once

#include "kit/startguard.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace app {

// The exit codes the program ends with: after the main window was closed, and when it
// could not start or could not create its windows.
inline constexpr int kExitClosed = 0;
inline constexpr int kExitFailed = kit::kStartFailed;
inline constexpr int kExitCodes[] = {kExitClosed, kExitFailed};

// Qt's options that the application object would act on while it is made and that the
// program refuses beforehand, with why: start-up reads no file and loads no code of the
// user's choosing. Each may be written with one dash or two, its value after it or after "=".
struct RefusedOption {
    const char* name;
    const char* why;
};
inline constexpr RefusedOption kRefusedOptions[] = {{"stylesheet", "reads a file"},
                                                    {"qwindowicon", "reads a file"},
                                                    {"icon", "reads a file"},
                                                    {"plugin", "opens a device or loads code"},
                                                    {"platformpluginpath", "loads code"},
                                                    {"testability", "loads code"}};

// How long the window system may keep the application object waiting while it is made.
inline constexpr std::chrono::milliseconds kStartTime{6000};

// The program file's name, which starts every line the start-up prints.
QString programName(int argc, char** argv);

// Why the command line cannot be handed to Qt, or empty. `display` gets what -display names.
QString refusal(int argc, char** argv, QByteArray& display);

using kit::report;

// Why the process cannot give the window system what it needs, or empty: too few open
// files allowed, once raised as far as the system lets the program raise them.
QString shortOfResources();

// Without a session bus address or a user bus in the runtime folder, the first use of the
// session bus (Qt's platform services, the accessibility bridge, the voice) would launch a
// bus of its own, dbus-launch --autolaunch, that writes under ~/.dbus and outlives the
// program. Call before the application object: when neither is there, takes the bus
// already announced on `display` (empty: DISPLAY), as that launcher would, or else marks
// the session bus as absent.
void keepOffUnstartedSessionBus(const QByteArray& display);

// --help or --version as the whole command line is answered without the window system, on
// a console or over ssh as well: the exit code to end with, or nothing for any other
// command line, which waits for the application object.
std::optional<int> answerWithoutWindows(int& argc, char** argv);

// The program's options, once the application object holds what Qt left of the command
// line: the exit code to end with after --help or --version, or after a line on what it
// cannot take; nothing when the program goes on.
std::optional<int> takeCommandLine(const QString& program);

} // namespace app
