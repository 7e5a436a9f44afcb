// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Micro-benchmarks of the meter's hot paths, each a QBENCHMARK, and the started program's
// memory. Run offscreen; QTest's own options apply (-median N, -callgrind, ...):
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/bench_meter [--short]
#include "fakecontrols.h"
#include "realgates.h"

#include "forms/meterbinding.h"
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
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every thousand presses the running count is reset, as a gate's close would, so that
// every call does the same, and a fresh gate starts, so that each press counts in the
// running gate rather than being held for one that has not been closed (the gate timer is
// stopped: no gate closes here).
void keepGateFresh(TForm1& form) {
    static int presses = 0;
    if (++presses % 1000 != 0)
        return;
    form.Label1->setCaption("0");
    realgates::startGate(form);
}

// After a measurement: one more press still counts in the running gate.
bool pressCounts(TForm1& form, const std::function<void()>& press) {
    form.Label1->setCaption("0");
    realgates::startGate(form);
    press();
    return form.Label1->caption() == "1";
}

} // namespace

class BenchMeter : public QObject {
    Q_OBJECT

    long m_before = 0;
    FakeControls m_fake;

private slots:
    void initTestCase() {
        m_before = maxRssKb();
        Form1 = new TForm1;
        Form2 = new TForm2;
        Form3 = new TForm3;
        Form1->Timer1->setEnabled(false); // the count runs on, no gate closes
        Form1->show();
        QCoreApplication::processEvents();
        std::printf("peak RSS: Qt up %ld KB, three windows %ld KB\n", m_before, maxRssKb());
    }
    void cleanupTestCase() {
        std::printf("peak RSS after the runs: %ld KB\n", maxRssKb());
        delete Form3;
        delete Form2;
        delete Form1;
    }

    void pulseOnFakeControls() {
        QBENCHMARK {
            meter::Pulse(m_fake);
            m_fake.log.clear(); // the fake's write log is for tests, not for timing
            if (m_fake.labels[0].size() > 6)
                m_fake.labels[0] = "0";
        }
    }
    // Latch, then the reading drawn, as a gate's close does.
    void gateTickOnFakeControls() {
        const meter::CellDrawer drawer = m_fake.drawer();
        QBENCHMARK {
            m_fake.labels[0] = "15";
            meter::ShowReading(meter::LatchGate(m_fake), drawer);
            m_fake.log.clear();
        }
    }
    void pulseThroughMainWindowHandler() {
        const auto press = [] { Form1->Image14MouseDown(Qt::LeftButton, {}, {}); };
        QBENCHMARK {
            press();
            keepGateFresh(*Form1);
        }
        QVERIFY(pressCounts(*Form1, press));
    }
    void gateCloseOnMainWindow() {
        QBENCHMARK {
            Form1->Label1->setCaption("15");
            Form1->ShowReading(meter::LatchGate(MeterBinding(*Form1)), Form1->ImageList1);
        }
    }
    void pressEventDeliveredToField() {
        const auto press = [] {
            const QPointF at(100, 30);
            QMouseEvent event(QEvent::MouseButtonPress, at, Form1->Image14->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(Form1->Image14, &event);
        };
        QBENCHMARK {
            press();
            keepGateFresh(*Form1);
        }
        QVERIFY(pressCounts(*Form1, press));
    }
};

// `--short`, the CTest run, takes one measurement of each; otherwise the median of 15.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool brief = false;
    for (auto it = args.begin(); it != args.end();)
        if (std::strcmp(*it, "--short") == 0) {
            brief = true;
            it = args.erase(it);
        } else {
            ++it;
        }
    char median[] = "-median";
    char rounds[] = "15";
    if (!brief) {
        args.push_back(median);
        args.push_back(rounds);
    }
    QApplication app(argc, argv);
    kit::setUpLook(app);
    BenchMeter bench;
    return QTest::qExec(&bench, int(args.size()), args.data());
}

#include "bench_meter.moc"
