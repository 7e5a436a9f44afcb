// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Gate time base: the main window's own gate timer against 1000 ms, with a coarse Qt
// timer running beside it in the same event loop for contrast. Two minutes by default;
// exits 1 when the target is not met. A short run (3 gates, what CTest runs) only shows
// that the benchmark works: it prints its figures and does not judge them.
//   ./build-release/bench/bench_gate [--gates N] [--short]
#include "benchutil.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/timer.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Stats {
    double mean = 0;    // ms per gate
    double worst = 0;   // largest |period - 1000| in ms
    double typical = 0; // median |period - 1000| in ms
    double drift = 0;   // last tick against start + n * 1000 ms
    double trend = 0;   // the same from a least-squares line through all ticks: lateness
                        // of single ticks left out
    int outside = 0;    // gates more than 2 ms off
};

Stats statsOf(bench::Clock::time_point start, const std::vector<bench::Clock::time_point>& ticks) {
    Stats s;
    auto previous = start;
    std::vector<double> deviations;
    for (const auto& t : ticks) {
        const double period = bench::msSince(previous, t);
        deviations.push_back(std::fabs(period - 1000));
        s.worst = std::max(s.worst, std::fabs(period - 1000));
        s.outside += std::fabs(period - 1000) > 2;
        previous = t;
    }
    s.typical = bench::median(deviations);
    const double total = bench::msSince(start, ticks.back());
    s.mean = total / static_cast<double>(ticks.size());
    s.drift = total - 1000.0 * static_cast<double>(ticks.size());
    // Slope of tick time over tick number, start included as tick 0.
    const double n = static_cast<double>(ticks.size() + 1);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i <= ticks.size(); ++i) {
        const double x = static_cast<double>(i);
        const double y = i ? bench::msSince(start, ticks[i - 1]) : 0;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    s.trend = (slope - 1000) * static_cast<double>(ticks.size());
    return s;
}

void print(const char* name, const Stats& s) {
    std::printf("%-28s %9.3f ms %9.3f ms %9.3f ms %9.3f ms %9.3f ms %6d\n", name, s.mean, s.typical,
                s.worst, s.drift, s.trend, s.outside);
}

} // namespace

int main(int argc, char** argv) {
    const bool brief = bench::shortRun(argc, argv);
    const auto gates =
        static_cast<std::size_t>(bench::longOption(argc, argv, "--gates", brief ? 3 : 120));
    QApplication app(argc, argv);
    kit::setUpLook(app);
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form1->show();
    app.processEvents();

    std::vector<bench::Clock::time_point> precise, coarse;
    precise.reserve(gates);
    coarse.reserve(gates);
    QTimer coarseTimer;
    coarseTimer.setTimerType(Qt::CoarseTimer);
    coarseTimer.setInterval(1000);
    const auto finishIfDone = [&] {
        if (precise.size() >= gates && coarse.size() >= gates)
            app.quit();
    };
    // Both stamps are taken after the main window's own tick handler has run.
    QObject::connect(Form1->Timer1, &kit::Timer::timer, &app, [&] {
        if (precise.size() < gates)
            precise.push_back(bench::Clock::now());
        finishIfDone();
    });
    QObject::connect(&coarseTimer, &QTimer::timeout, &app, [&] {
        if (coarse.size() < gates)
            coarse.push_back(bench::Clock::now());
        finishIfDone();
    });
    std::printf("%zu gates of 1000 ms, load average %s (%s)...\n", gates,
                bench::loadAverage().c_str(),
                Form1->Timer1->timerType() == Qt::PreciseTimer ? "gate timer is precise"
                                                               : "gate timer is NOT precise");
    std::fflush(stdout);
    // Restart the gate timer the way the program starts it, together with the coarse one.
    Form1->Timer1->setEnabled(false);
    const auto start = bench::Clock::now();
    Form1->Timer1->setEnabled(true);
    coarseTimer.start();
    app.exec();

    std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    const Stats p = statsOf(start, precise);
    const Stats c = statsOf(start, coarse);
    std::printf("%-28s %12s %12s %12s %12s %12s %6s\n", "timer", "mean period", "median|dev|",
                "worst |dev|", "drift at end", "drift trend", ">2 ms");
    print("main window gate (precise)", p);
    print("coarse QTimer beside it", c);
    const bool met = p.worst <= 2 && std::fabs(p.drift) <= 2 && std::fabs(p.trend) <= 2;
    std::printf("target: every gate within 2 ms, no drift: %s\n", brief
                                                                      ? "not judged in a short run"
                                                                  : met ? "met"
                                                                        : "NOT met");
    delete Form3;
    delete Form2;
    delete Form1;
    return brief || met ? 0 : 1;
}
