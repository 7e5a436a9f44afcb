// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Soak: many gates on the real main window, offscreen, closed by the meter's own gate loop
// on made-up time, so that a million gates take minutes rather than the 11 days they span.
// Everything the program meets on a busy machine is drawn from the seed: each gate's
// number of presses, some right at its edges; how late the program handles its input
// (from not at all to over a second, lag that lasts); stops of the program; how late the
// window system answers its asks, and in the second half no answers at all. The input
// clock wraps. The gate timer keeps its schedule through stops, and the program looks when
// the gates ask. Each closed gate is drawn as the window draws it, and the reading cells
// are compared with a model of the meter: a gate shows the presses of its time that came
// in before it closed; later ones must be counted as late. It prints how often each path
// ran (held, late, lagged, closed on patience, stopped) and fails when one never ran, on
// a wrong reading, on a gate closed more than a period after its end (or after the stop
// that held it), and on growth of resident memory past 1024 KB after the warm-up.
// The press events themselves are bench_press's.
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

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <map>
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

namespace {

using meter::Millis;
constexpr Millis kPeriod = 1000;
// The window system's clock minus the gate clock: its 32-bit stamps wrap 5 s in.
constexpr std::uint64_t kStampBase = (std::uint64_t(1) << 32) - 5000;

struct Input {
    Millis at, handled;
};
struct Stop {
    Millis from, to;
};

// The made-up machine, drawn gate by gate from the seed as far ahead as the events need.
class Machine {
public:
    explicit Machine(unsigned seed) : m_random(seed) {}

    // Gates drawn up to the one holding `t`: presses with their handling, stops.
    void drawUntil(Millis t) {
        while (m_drawnUntil <= t)
            drawGate();
    }
    // When the program can run at or after `t`.
    Millis resume(Millis t) const {
        for (const Stop& s : m_stops)
            if (t >= s.from && t < s.to)
                return s.to;
        return t;
    }
    // The end of the latest stop over by `t`, or the lowest time.
    Millis lastStopEnd(Millis t) const {
        Millis end = std::numeric_limits<Millis>::min();
        for (const Stop& s : m_stops)
            if (s.to <= t)
                end = std::max(end, s.to);
        return end;
    }
    // The window system handles an ask made at `asked`: when, on its clock less the base,
    // and when its answer reaches the program (behind the input sent before).
    std::pair<Millis, Millis> answer(Millis asked) {
        const int kind = m_percent(m_random);
        const Millis delay = kind < 85 ? m_uniform(m_random) % 6 : 100 + m_uniform(m_random) % 800;
        m_answeredAt = std::max(m_answeredAt, asked + delay);
        Millis handled = std::max(resume(m_answeredAt), m_lastHandled);
        for (const Input& p : pending)
            if (p.at < m_answeredAt)
                handled = std::max(handled, p.handled);
        return {m_answeredAt, handled};
    }
    void forget(Millis before) {
        while (!m_stops.empty() && m_stops.front().to + 10 * kPeriod < before)
            m_stops.pop_front();
    }
    // A press the program handled: later answers come behind it.
    void handled(const Input& p) { m_lastHandled = std::max(m_lastHandled, p.handled); }

    std::deque<Input> pending; // drawn, not yet handled, in order
    long stops = 0;

private:
    void drawGate() {
        const Millis begin = m_drawnUntil, end = begin + kPeriod;
        m_drawnUntil = end;
        // A stop is drawn four gates ahead, beyond the handling of every press drawn so far
        // (at most 1200 ms of lag behind a stop of at most 2550 ms).
        const Millis ahead = begin + 4 * kPeriod;
        if (m_percent(m_random) < 2 && (m_stops.empty() || m_stops.back().to + 100 < ahead)) {
            const Millis from = ahead + m_uniform(m_random) % kPeriod;
            m_stops.push_back({from, from + 150 + m_uniform(m_random) % 2400});
            ++stops;
        }
        // How late this gate's input is handled: mostly at once, sometimes a lot later.
        const int kind = m_percent(m_random);
        const Millis lagFrom = kind < 55 ? 0 : kind < 85 ? 0 : kind < 95 ? 100 : 500;
        const Millis lagTo = kind < 55 ? 2 : kind < 85 ? 60 : kind < 95 ? 400 : 1200;
        const int count = m_count(m_random);
        const bool edges = m_percent(m_random) < 20;
        for (int n = 0; n < count; ++n) {
            Millis at = begin + 1 + n * (kPeriod - 2) / count;
            if (edges && n == 0)
                at = begin;
            if (edges && n == count - 1)
                at = end - 1;
            Millis handled =
                at + (begin == 0 ? 0 : lagFrom + m_uniform(m_random) % (lagTo - lagFrom + 1));
            handled = std::max(resume(handled), m_lastDrawn);
            for (const Stop& s : m_stops)
                if (handled == s.to)
                    handled += m_uniform(m_random) % 40; // the input that waited, in a burst
            m_lastDrawn = handled;
            pending.push_back({at, handled});
        }
    }

    std::mt19937 m_random;
    std::uniform_int_distribution<int> m_percent{0, 99}, m_count{0, 150};
    std::uniform_int_distribution<Millis> m_uniform{0, 1 << 30};
    Millis m_drawnUntil = 0;
    Millis m_lastDrawn = 0;
    Millis m_lastHandled = 0;
    Millis m_answeredAt = 0;
    std::deque<Stop> m_stops;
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

    // Gate g runs from (g - 1) * 1000 to g * 1000 ms on the gate clock.
    meter::Gates loop;
    loop.follow(0, kPeriod);
    MeterBinding binding(*Form1);
    Machine machine(seed);
    std::mt19937 random(seed + 1);
    std::uniform_int_distribution<int> percent(0, 99), command(0, 13);
    Model model;
    long wrong = 0, presses = 0, rangeChanges = 0, overdue = 0;
    long held = 0, late = 0, lagged = 0, patience = 0, misplaced = 0;
    std::map<std::int64_t, int> arrived; // presses in by gate, of the gates still open
    std::int64_t closed = 0;
    Millis known = std::numeric_limits<Millis>::min(); // input before it is in
    Millis now = 0;
    const auto gateOf = [](Millis at) { return at / kPeriod + 1; };
    const meter::Gates::Show show = [&](const std::string& text) {
        Form1->ShowReading(text, Form1->ImageList1);
        ++closed;
        const Millis end = closed * kPeriod;
        patience += known < end;
        if (now > std::max(end, machine.lastStopEnd(now)) + kPeriod && ++overdue <= 10)
            std::printf("gate %lld closed at %lld ms\n", static_cast<long long>(closed),
                        static_cast<long long>(now));
        const auto in = arrived.find(closed);
        model.gate(in == arrived.end() ? 0 : in->second);
        if (in != arrived.end())
            arrived.erase(in);
        if ((Form1->Image3->picture() != expected(model.tens, startTens) ||
             Form1->Image4->picture() != expected(model.units, startUnits)) &&
            ++wrong <= 10)
            std::printf("gate %lld: count %d shows a wrong reading (the gate latched %s)\n",
                        static_cast<long long>(closed), model.previous,
                        MeterBinding(*Form1).caption(meter::Label::Label2).c_str());
    };
    std::deque<std::pair<Millis, Millis>> answers; // the window system's time, handled
    meter::Gates::Next next;
    const auto look = [&](Millis at) {
        next = loop.look(binding, at, show);
        if (next.ask && closed < gates / 2)
            answers.push_back(machine.answer(at));
    };
    Millis tickDue = kPeriod;
    const long warmUp = std::min(gates / 10, 10000L);
    long rssAfterWarmUp = -1;
    const auto start = bench::Clock::now();
    const double cpuAtStart = bench::cpuSeconds();
    std::printf("%ld gates, seed %u, load average %s\n", gates, seed, bench::loadAverage().c_str());
    std::fflush(stdout);
    long reported = 0;
    while (closed < gates) {
        machine.drawUntil(now + 4 * kPeriod);
        const Millis press =
            machine.pending.empty() ? meter::Gates::kNever : machine.pending.front().handled;
        const Millis answer = answers.empty() ? meter::Gates::kNever : answers.front().second;
        const Millis tick = machine.resume(tickDue);
        const Millis lookAt = next.lookAt == meter::Gates::kNever ? meter::Gates::kNever
                                                                  : machine.resume(next.lookAt);
        now = std::min({press, answer, tick, lookAt});
        const std::int64_t closedBefore = closed;
        // At the same millisecond the window system's order holds: input it sent before
        // the answer, then the answer, then the input after.
        if (now == press && (now != answer || machine.pending.front().at < answers.front().first)) {
            const Input p = machine.pending.front();
            machine.pending.pop_front();
            machine.handled(p);
            if (percent(random) == 0 && percent(random) < 10) {
                (Form1->*kRangeCommands[static_cast<std::size_t>(command(random))])();
                ++rangeChanges;
            }
            const std::int64_t gate = gateOf(p.at);
            const meter::Gates::Press what =
                loop.press(binding, static_cast<std::uint64_t>(p.at) + kStampBase, now);
            ++presses;
            lagged += now - p.at >= 20;
            known = std::max(known, p.at);
            if ((what == meter::Gates::Press::Late) != (gate <= closed) && ++misplaced <= 10)
                std::printf("press at %lld ms, handled at %lld: %s\n", static_cast<long long>(p.at),
                            static_cast<long long>(now),
                            gate <= closed ? "counted after its gate closed" : "counted as late");
            if (what == meter::Gates::Press::Late)
                ++late;
            else
                ++arrived[gate];
            held += what == meter::Gates::Press::Held;
        } else if (now == answer) {
            const Millis at = answers.front().first;
            answers.pop_front();
            known = std::max(known, at);
            if (loop.answered(static_cast<std::uint64_t>(at) + kStampBase, now))
                look(now);
        } else if (now == tick) {
            look(now);
            tickDue = (now / kPeriod + 1) * kPeriod;
        } else {
            look(now);
        }
        if (closed != closedBefore)
            app.processEvents(); // what the event loop does after a tick: the cells are painted
        machine.forget(now);
        if (closed >= warmUp && rssAfterWarmUp < 0)
            rssAfterWarmUp = bench::rssKb();
        if (closed / 100000 > reported) {
            reported = closed / 100000;
            std::printf("  %7lld gates  %6.1f s  RSS %ld KB  load average %s\n",
                        static_cast<long long>(closed), bench::msSince(start) / 1000,
                        bench::rssKb(), bench::loadAverage().c_str());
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
    std::printf("paths: %ld presses held for a later gate, %ld late, %ld handled 20 ms or more "
                "after their time; %ld gates closed on patience; %ld stops (each must be over 0)\n",
                held, late, lagged, patience, machine.stops);
    std::printf("wrong readings: %ld, presses put in the wrong place: %ld, gates closed more than "
                "a period after their end or their stop: %ld (each must be 0)\n",
                wrong, misplaced, overdue);
    const long growth = rssEnd - rssAfterWarmUp;
    // AddressSanitizer holds freed memory back in its quarantine: growth there is no leak.
#if defined(__SANITIZE_ADDRESS__)
    const bool memoryJudged = false;
#else
    const bool memoryJudged = true;
#endif
    const bool memoryMet = growth < 1024;
    std::printf("resident memory: %ld KB after %ld gates, %ld KB at the end: growth %ld KB "
                "(must be under 1024 KB: %s), peak %ld KB\n",
                rssAfterWarmUp, warmUp, rssEnd, growth,
                !memoryJudged ? "not judged under AddressSanitizer"
                : memoryMet   ? "met"
                              : "NOT met",
                bench::peakRssKb());
    delete Form3;
    delete Form2;
    delete Form1;
    const bool everyPath = held > 0 && late > 0 && lagged > 0 && patience > 0 && machine.stops > 0;
    return wrong == 0 && misplaced == 0 && overdue == 0 && everyPath && (memoryMet || !memoryJudged)
               ? 0
               : 1;
}
