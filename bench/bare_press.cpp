// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the press path: a Qt Widgets program with one shown widget of the target
// field's size that only counts presses, and none of the program's forms, filters or
// styles. It times the same batches of press events bench_press sends to the field and
// prints the median per press, in ns, on its last line.
//   bench_bare_press ROUNDS BATCH WIDTH HEIGHT
#include "benchutil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class CountingWidget : public QWidget {
public:
    long presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return 2;
    const long rounds = std::atol(argv[1]), batch = std::atol(argv[2]);
    QApplication app(argc, argv);
    CountingWidget floor;
    floor.resize(std::atoi(argv[3]), std::atoi(argv[4]));
    floor.show();
    app.processEvents();
    std::vector<double> perPress;
    const QPointF at(100, 30);
    for (long r = 0; r < rounds; ++r) {
        const auto start = bench::Clock::now();
        for (long i = 0; i < batch; ++i) {
            QMouseEvent event(QEvent::MouseButtonPress, at, floor.mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, {});
            QApplication::sendEvent(&floor, &event);
        }
        perPress.push_back(bench::msSince(start) * 1e6 / static_cast<double>(batch));
    }
    if (floor.presses != rounds * batch)
        return 1;
    std::printf("%.1f\n", bench::median(perPress));
    return 0;
}
