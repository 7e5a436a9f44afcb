// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: many gates on the real main window, offscreen, closed by the meter's own gate loop
// on made-up input times, so that a million gates take seconds rather than the days they
// span. Each gate gets a random number of presses spread over it, sometimes a range change
// through the window's own handlers, then the window system's confirmation that its input
// is in; the closed gate is drawn as the window draws it, and the two reading cells are
// compared with a model of the meter. The press events themselves are bench_press's.
//   QT_QPA_PLATFORM=offscreen ./build-release/bench/bench_soak [--gates N] [--seed S] [--short]
#include "benchutil.h"

#include "forms/meterbinding.h"
#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/image.h"
#include "kit/imagelist.h"
#include "kit/timer.h"
#include "meter/reading.h"
#include "meter/schedule.h"

#include <QApplication>

#include <array>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The fourteen range commands, toolbar and menu.
using Handler = void (TForm1::*)();
constexpr std::array<Handler, 14> kRangeCommands{
    &TForm1::ToolButton3Click, &TForm1::ToolButton4Click, &TForm1::ToolButton5Click,
    &TForm1::ToolButton6Click, &TForm1::ToolButton7Click, &TForm1::ToolButton8Click,
    &TForm1::ToolButton9Click, &TForm1::N20Hz1Click,      &TForm1::N200Hz1Click,
    &TForm1::N2kHz1Click,      &TForm1::N20kHz1Click,     &TForm1::N200kHz1Click,
    &TForm1::N2MHz1Click,      &TForm1::N20MHz1Click};

// What the reading cells must show: the last two characters of each gate's count, both
// cells blank after a falling count, the tens cell untouched by a one-digit count.
struct Model {
    static constexpr int kStartPicture = -1;
    int previous = 0;
    int tens = kStartPicture;
    int units = kStartPicture;

    void gate(int count) {
        if (count < previous) {
            tens = units = meter::kBlankGlyph;
        } else {
            const std::string text = std::to_string(count);
            units = text.back() - '0';
            if (text.size() >= 2)
                tens = text[text.size() - 2] - '0';
        }
        previous = count;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool brief = bench::shortRun(argc, argv);
    const long gates = bench::longOption(argc, argv, "--gates", brief ? 2000 : 1000000);
    const auto seed = static_cast<unsigned>(bench::longOption(argc, argv, "--seed", 8));
    QApplication app(argc, argv);
    kit::setUpLook(app);
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form3 = new TForm3;
    Form1->Timer1->setEnabled(false); // the soak's gates run on made-up time
    Form1->show();
    app.processEvents();

    std::array<QImage, 12> glyphs;
    for (int i = 0; i < 12; ++i)
        glyphs[static_cast<std::size_t>(i)] = Form1->ImageList1->bitmapOf(i);
    const QImage startTens = Form1->Image3->picture();
    const QImage startUnits = Form1->Image4->picture();
    const auto expected = [&](int glyph, const QImage& start) -> const QImage& {
        return glyph == Model::kStartPicture ? start : glyphs[static_cast<std::size_t>(glyph)];
    };

    // Gate g runs from (g - 1) * 1000 to g * 1000 ms; the window system's stamps are the
    // same times one second on.
    constexpr meter::Millis kPeriod = 1000, kStampBase = 1000;
    meter::Gates loop;
    loop.follow(0, kPeriod);
    MeterBinding binding(*Form1);
    const meter::Gates::Show show = [](const std::string& text) {
        Form1->ShowReading(text, Form1->ImageList1);
    };
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pressCount(0, 150), percent(0, 99), command(0, 13),
        where(0, 199);
    Model model;
    long wrong = 0, presses = 0, rangeChanges = 0;
    const long warmUp = std::min(gates / 10, 10000L);
    long rssAfterWarmUp = bench::rssKb();
    const auto start = bench::Clock::now();
    const double cpuAtStart = bench::cpuSeconds();
    std::printf("%ld gates, seed %u, load average %s\n", gates, seed, bench::loadAverage().c_str());
    std::fflush(stdout);
    for (long g = 1; g <= gates; ++g) {
        const int count = pressCount(random);
        const int changeAt = percent(random) < 5 ? where(random) % (count + 1) : -1;
        bool changed = changeAt < 0;
        const auto changeRange = [&] {
            (Form1->*kRangeCommands[static_cast<std::size_t>(command(random))])();
            ++rangeChanges;
            changed = true;
        };
        const meter::Millis begin = (g - 1) * kPeriod, end = g * kPeriod;
        for (int n = 0; n < count; ++n) {
            if (!changed && n >= changeAt)
                changeRange();
            const meter::Millis at = begin + 1 + n * (kPeriod - 2) / count;
            loop.press(binding, static_cast<std::uint64_t>(at + kStampBase), at);
        }
        if (!changed)
            changeRange();
        presses += count;
        if (loop.look(binding, end, show).ask &&
            loop.answered(static_cast<std::uint64_t>(end + kStampBase), end))
            loop.look(binding, end, show);
        model.gate(count);
        if (Form1->Image3->picture() != expected(model.tens, startTens) ||
            Form1->Image4->picture() != expected(model.units, startUnits)) {
            if (++wrong <= 10)
                std::printf("gate %ld: count %d shows a wrong reading\n", g, count);
        }
        app.processEvents(); // what the event loop does after the tick: the cells are painted
        if (g == warmUp)
            rssAfterWarmUp = bench::rssKb();
        if (g % 100000 == 0) {
            std::printf("  %7ld gates  %6.1f s  RSS %ld KB  load average %s\n", g,
                        bench::msSince(start) / 1000, bench::rssKb(), bench::loadAverage().c_str());
            std::fflush(stdout);
        }
    }
    app.processEvents();
    const double seconds = bench::msSince(start) / 1000;
    const long rssEnd = bench::rssKb();
    const double cpu = bench::cpuSeconds() - cpuAtStart;
    std::printf("gates %ld, presses %ld, range changes %ld: %.1f s, %.1f s of CPU (%.2f us per "
                "press)\n",
                gates, presses, rangeChanges, seconds, cpu,
                cpu * 1e6 / static_cast<double>(presses));
    std::printf("wrong readings: %ld (must be 0)\n", wrong);
    std::printf("resident memory: %ld KB after %ld gates, %ld KB at the end: growth %ld KB "
                "(must be under 1024 KB), peak %ld KB\n",
                rssAfterWarmUp, warmUp, rssEnd, rssEnd - rssAfterWarmUp, bench::peakRssKb());
    delete Form3;
    delete Form2;
    delete Form1;
    return wrong == 0 ? 0 : 1;
}
