#include "app/project1.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"

namespace app {

int Project1(int& argc, char** argv, const std::function<void()>& running) {
    kit::Application application(argc, argv);
    try {
        application.CreateForm(Form1);
        application.CreateForm(Form2);
        application.CreateForm(Form3);
    } catch (const std::exception& e) {
        kit::showApplicationError(QString::fromUtf8(e.what()));
        return 1;
    }
    if (running)
        running();
    const int code = application.Run();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    return code;
}

} // namespace app
