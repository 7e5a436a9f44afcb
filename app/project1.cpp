// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/project1.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "app/deadline.h"
#include "app/identity.h"
#include "app/scaling.h"
#include "app/startup.h"
#include "kit/application.h"

namespace app {

namespace {

// How long the application object may take to go once the message loop has returned. Its
// teardown takes a few milliseconds; Qt 6.4's Wayland plugin can wait without end for its
// event thread, which waits in turn for a read the main thread has given up.
constexpr std::chrono::milliseconds kTeardownTime{1000};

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
    Arguments arguments(argc, argv);
    if (!arguments.refusal().isEmpty()) {
        report(arguments.program(), arguments.refusal());
        return 1;
    }
    for (const QString& ignored : useWholeScaleFactors())
        report(arguments.program(), ignored);
    if (const QString shortOf = shortOfResources(); !shortOf.isEmpty()) {
        report(arguments.program(), shortOf);
        return 1;
    }
    StartupGuard guard(arguments);
    keepOffUnstartedSessionBus(arguments);
    // Made before the application object, so that it outlives the object's teardown.
    Deadline end;
    kit::Application application(arguments.argc(), arguments.argv(), identity());
    guard.started();
    try {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.CreateForm(Form3);
    } catch (...) {
        kit::showApplicationError(kit::currentExceptionMessage());
        return end.arm(1, kTeardownTime);
    }
    if (running)
        running();
    return end.arm(application.Run(), kTeardownTime);
}

} // namespace app
