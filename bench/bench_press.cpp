// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Press path: a real mouse press event delivered to the main window's target field
// against the same event delivered to a widget that only counts in a program of its own
// with nothing else in it (bench_bare_press: the Qt floor), run before and after. Then the
// parts of the field's path, to show where time goes, among them the same counting widget
// inside this program, behind its application-wide event filters. Exits 1 when the target
// is not met; a short run (what CTest runs) does not judge it.
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/bench_press [--rounds N] [--short]
#include "benchutil.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/image.h"
#include "kit/label.h"
#include "kit/timer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace {

class CountingWidget : public QWidget {
public:
    long presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
};

// A batch is one gate's worth of presses at a high rate; between batches (untimed) a fresh
// gate starts and the running count is reset, so its text stays as short as in use and
// every press counts in the running gate.
constexpr int kBatch = 100;

void press(QWidget* target) {
    const QPointF at(100, 30);
    QMouseEvent event(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(target, &event);
}

template <class F> double batchNs(F&& f) {
    const auto start = bench::Clock::now();
    for (int i = 0; i < kBatch; ++i)
        f();
    return bench::msSince(start) * 1e6 / kBatch;
}

// The floor's median per press in ns, from its own process, or a negative number.
double bareFloorNs(int rounds, QSize size) {
    QProcess bare;
    bare.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bare.start(QStringLiteral(ZELVAN_BARE_PRESS),
               {QString::number(rounds), QString::number(kBatch), QString::number(size.width()),
                QString::number(size.height())});
    if (!bare.waitForFinished(300000) || bare.exitStatus() != QProcess::NormalExit ||
        bare.exitCode() != 0)
        return -1;
    bool ok = false;
    const double ns = bare.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ns : -1;
}

void freshGate() {
    Form1->Timer1->setEnabled(true);
    Form1->Timer1->setEnabled(false);
    Form1->Label1->setCaption("0");
}

} // namespace

int main(int argc, char** argv) {
    const bool brief = bench::shortRun(argc, argv);
    const int rounds =
        static_cast<int>(bench::longOption(argc, argv, "--rounds", brief ? 20 : 3000));
    QApplication app(argc, argv);
    kit::setUpLook(app);
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form1->Timer1->setEnabled(false); // no gate closes; the benchmark starts them itself
    Form1->show();
    CountingWidget floor;
    floor.resize(Form1->Image14->size());
    floor.show();
    kit::Image image; // a target field with nothing connected to its press event
    image.resize(Form1->Image14->size());
    image.show();
    kit::Image counted; // a target field whose press handler only counts
    counted.resize(Form1->Image14->size());
    counted.show();
    long slotPresses = 0;
    QObject::connect(&counted, &kit::Image::mouseDown, &app, [&] { ++slotPresses; });
    kit::Label label; // hidden, as the state labels are
    app.processEvents();

    const double bareBefore = bareFloorNs(rounds, Form1->Image14->size());
    std::vector<double> field, bare, freeImage, countedImage, handler, caption, text;
    freshGate();
    for (int r = 0; r < rounds; ++r) {
        field.push_back(batchNs([] { press(Form1->Image14); }));
        freshGate();
        bare.push_back(batchNs([&] { press(&floor); }));
        freeImage.push_back(batchNs([&] { press(&image); }));
        countedImage.push_back(batchNs([&] { press(&counted); }));
        handler.push_back(batchNs([] { Form1->Image14MouseDown(Qt::LeftButton, {}, {}); }));
        freshGate();
        int n = 0;
        caption.push_back(batchNs([&] { label.setCaption(QString::number(++n)); }));
        n = 0;
        text.push_back(batchNs([&] { label.setText(QString::number(++n)); }));
    }
    app.processEvents();
    const double bareAfter = bareFloorNs(rounds, Form1->Image14->size());
    if (bareBefore < 0 || bareAfter < 0) {
        std::fprintf(stderr, "bench_press: the floor's own program failed\n");
        return 1;
    }

    const double f = bench::median(field), b = (bareBefore + bareAfter) / 2;
    const auto row = [](const char* what, double ns) { std::printf("%-50s %7.0f ns\n", what, ns); };
    std::printf("median of %d batches of %d presses, per press (load average %s)\n", rounds, kBatch,
                bench::loadAverage().c_str());
    row("press event to the target field Image14", f);
    std::printf("%-50s %7.0f ns   (%.0f before, %.0f after)\n",
                "a counting QWidget in a program of its own (floor)", b, bareBefore, bareAfter);
    const bool met = f / b <= 1.1;
    std::printf("%-50s %7.2f x   target 1.10 x: %s\n", "ratio", f / b,
                brief ? "not judged in a short run"
                : met ? "met"
                      : "NOT met");
    std::printf("where the field's time goes:\n");
    row("  the counting QWidget in this program", bench::median(bare));
    row("  press event to a kit::Image, no handler", bench::median(freeImage));
    row("  press event to a kit::Image, counting slot", bench::median(countedImage));
    row("  the field's press handler called directly", bench::median(handler));
    row("  a hidden state label's caption written", bench::median(caption));
    row("    of which QLabel::setText alone", bench::median(text));
    if (floor.presses != static_cast<long>(rounds) * kBatch || slotPresses != floor.presses)
        return 1;
    delete Form3;
    delete Form2;
    delete Form1;
    return brief || met ? 0 : 1;
}
