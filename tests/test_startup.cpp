// Runs the program body twice in one process: once with the gate timer refusing to
// start, once normally until the main window is closed from its menu.
#include "app/project1.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/memory.h"
#include "kit/timer.h"

#include <QAction>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "PASS" : "FAIL", what);
    failures += ok ? 0 : 1;
}

QStringList boxes;
QStringList creationOrder;

// The About window takes its figures while it is created: after the main window, before Help.
std::optional<kit::MemoryStatus> recordingQuery() {
    creationOrder << QString("memory taken: Form1 %1, Form3 %2")
                         .arg(Form1 ? "exists" : "missing", Form3 ? "exists" : "missing");
    return kit::MemoryStatus{1024 * 1024, 50};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::setMessageSink([](const QString& c, const QString& t) { boxes << c + "|" + t; });

    kit::Timer::failStartsForTesting(true);
    bool ranLoop = false;
    int code = app::Project1(argc, argv, [&] { ranLoop = true; });
    kit::Timer::failStartsForTesting(false);
    check(code == 1, "a gate timer that cannot start ends the program with exit code 1");
    check(!ranLoop, "the message loop never runs after a failed creation");
    check(boxes == QStringList{"Application Error|Not enough timers available"},
          "the failure is reported in an \"Application Error\" box");

    boxes.clear();
    kit::setMemoryQuery(recordingQuery);
    bool hiddenAtStart = false, mainNotYetShown = false, mainCentred = false, ticking = false;
    code = app::Project1(argc, argv, [&] {
        hiddenAtStart = Form2 && Form3 && Form2->isHidden() && Form3->isHidden();
        mainNotYetShown = Form1 && Form1->isHidden();
        ticking = Form1->Timer1->isActive() && Form1->Timer1->interval() == 1000;
        QTimer::singleShot(0, [&] {
            const QRect area = Form1->screen()->availableGeometry();
            mainCentred = Form1->isVisible() &&
                          (Form1->frameGeometry().center() - area.center()).manhattanLength() <= 2;
            Form2->Show(); // an open About window does not keep the program alive
            Form1->Wyj1->trigger();
        });
    });
    kit::setMemoryQuery(nullptr);
    check(code == 0, "closing the main window from its menu ends with exit code 0");
    check(creationOrder == QStringList{"memory taken: Form1 exists, Form3 missing"},
          "windows are created in order, the About figures taken once at creation");
    check(hiddenAtStart, "About and Help are created hidden");
    check(mainNotYetShown, "the main window shows only when the loop runs");
    check(mainCentred, "the main window comes up centred");
    check(ticking, "the gate timer runs from creation, every 1000 ms");
    check(boxes.isEmpty(), "a normal run shows no error box");
    return failures == 0 ? 0 : 1;
}
