#include "app/project1.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "app/identity.h"
#include "app/scaling.h"
#include "app/startup.h"
#include "kit/application.h"

namespace app {

namespace {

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
    keepOffUnstartedSessionBus(arguments);
    StartupGuard guard(arguments);
    kit::Application application(arguments.argc(), arguments.argv(), identity());
    guard.started();
    try {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.CreateForm(Form3);
    } catch (...) {
        kit::showApplicationError(kit::currentExceptionMessage());
        return 1;
    }
    if (running)
        running();
    return application.Run();
}

} // namespace app
