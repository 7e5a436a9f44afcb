// Measures the meter's hot paths and the started program's memory. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/bench_meter [--short]
#include "fakecontrols.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/image.h"
#include "kit/label.h"
#include "kit/timer.h"
#include "meter/gate.h"
#include "meter/reading.h"

#include <QApplication>
#include <QMouseEvent>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Median over `rounds` rounds of `n` calls, in nanoseconds per call.
template <class F> double nsPerCall(int n, int rounds, F&& f) {
    std::vector<double> samples;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
            f();
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        samples.push_back(took.count() / n);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const bool brief = argc > 1 && std::strcmp(argv[1], "--short") == 0;
    const int rounds = brief ? 20 : 2000; // short rounds: a median that preemption cannot move
    QApplication app(argc, argv);
    kit::setUpLook(app);
    const long before = maxRssKb();
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form1->Timer1->setEnabled(false);
    Form1->show();
    app.processEvents();
    const long started = maxRssKb();

    FakeControls fake;
    const meter::CellDrawer drawer = fake.drawer();
    const double pulseFake = nsPerCall(500, rounds, [&] {
        meter::Pulse(fake);
        fake.log.clear(); // the fake's write log is for tests, not for timing
        if (fake.labels[0].size() > 6)
            fake.labels[0] = "0";
    });
    const double tickFake = nsPerCall(500, rounds, [&] {
        fake.labels[0] = "15";
        meter::ShowReading(meter::LatchGate(fake), drawer);
        fake.log.clear();
    });
    const double pulseForm = nsPerCall(100, rounds, [&] {
        Form1->Image14MouseDown(Qt::LeftButton, {}, {});
        if (Form1->Label1->caption().size() > 6)
            Form1->Label1->setCaption("0");
    });
    const double tickForm = nsPerCall(100, rounds, [&] {
        Form1->Label1->setCaption("15");
        Form1->Timer1Timer();
    });
    const QPointF at(100, 30);
    const double pressEvent = nsPerCall(100, rounds, [&] {
        QMouseEvent press(QEvent::MouseButtonPress, at, Form1->Image14->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(Form1->Image14, &press);
        if (Form1->Label1->caption().size() > 6)
            Form1->Label1->setCaption("0");
    });
    const long after = maxRssKb();

    std::printf("pulse, meter on fake controls      %8.0f ns\n", pulseFake);
    std::printf("gate tick, meter on fake controls  %8.0f ns\n", tickFake);
    std::printf("pulse, main window handler         %8.0f ns\n", pulseForm);
    std::printf("gate tick, main window handler     %8.0f ns\n", tickForm);
    std::printf("press event delivered to the field %8.0f ns  (%.1f M presses/s)\n", pressEvent,
                1000.0 / pressEvent);
    std::printf("peak RSS: Qt up %ld KB, three windows %ld KB, after the runs %ld KB\n", before,
                started, after);
    delete Form3;
    delete Form2;
    delete Form1;
    return 0;
}
