// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/project1.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "app/deadline.h"
#include "app/identity.h"
#include "app/startup.h"
#include "kit/application.h"
#include "kit/scaling.h"
#include "platform/waiting.h"

namespace app {

namespace {

// How long the application object may take to go once the message loop has returned. Its
// teardown takes a few milliseconds, but whatever waits on another process or thread may
// wait for good: Qt 6.4's Wayland plugin (qtwayland 6.4.2) under mutter 43, waiting in
// QWaylandDisplay::~QWaylandDisplay for its event thread, which libwayland holds in
// wl_display_read_events; Qt's X11 plugin closing its connection to a server that no
// longer answers; a voice waiting on a speech server. The process is ending: what remains
// is left to the exit, with the code the program meant.
constexpr std::chrono::milliseconds kTeardownTime{1000};

int boundTeardown(Deadline& end, int exitCode) {
    end.arm(exitCode, kTeardownTime);
    return exitCode;
}

// The window references outlive nothing: they are cleared when the application goes.
struct FormReferences {
    ~FormReferences() {
        Form1 = nullptr;
        Form2 = nullptr;
        Form3 = nullptr;
    }
};

} // namespace

int Project1(int& argc, char** argv, const std::function<void()>& running) {
    const FormReferences references;
    if (const std::optional<int> answered = answerWithoutWindows(argc, argv))
        return *answered;
    const QString program = programName(argc, argv);
    QByteArray display;
    if (const QString refused = refusal(argc, argv, display); !refused.isEmpty()) {
        report(program, refused);
        return kExitFailed;
    }
    for (const QString& ignored : kit::useWholeScaleFactors())
        report(program, ignored);
    if (const QString shortOf = shortOfResources(); !shortOf.isEmpty()) {
        report(program, shortOf);
        return kExitFailed;
    }
    kit::StartGuard guard(program);
    // Made before the application object, so that it outlives the object's teardown. Up to
    // the application object, only the waiting is bounded: a window system that takes the
    // connection and never answers would hold the start without end, while the program's
    // own work may take long on a loaded machine. Starved of the processor, the program is
    // slow to send and to read, which says nothing of the window system.
    Deadline deadline;
    deadline.arm(
        kExitFailed, kStartTime,
        [program, line = QStringLiteral("the window system does not answer (waited %1 s)")
                             .arg(kStartTime.count() / 1000)] { report(program, line); },
        platform::waitingTest());
    keepOffUnstartedSessionBus(display);
    kit::Application application(argc, argv, identity());
    deadline.callOff();
    guard.started();
    if (const std::optional<int> end = takeCommandLine(program))
        return boundTeardown(deadline, *end);
    try {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.CreateForm(Form3);
    } catch (...) {
        kit::showApplicationError(kit::currentExceptionMessage());
        return boundTeardown(deadline, kExitFailed);
    }
    if (running)
        running();
    return boundTeardown(deadline, application.Run());
}

} // namespace app
