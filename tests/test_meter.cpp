// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakecontrols.h"

#include "meter/convert.h"
#include "meter/gate.h"
#include "meter/ranges.h"
#include "meter/reading.h"
#include "meter/schedule.h"

#include <QtTest>

#include <deque>
#include <stdexcept>
#include <utility>

using meter::Label;
using meter::Millis;

// One event for the gates: a press that happened at `at` (no stamp when `at` is negative)
// and was handled at `handled`; the gate timer's tick or a look the gates asked for, at
// `handled`; the window system's answer, given at its time `at`; or the gate timer started
// again at `at`, seen at `handled`.
struct Step {
    enum Kind { Press, Tick, Look, Answer, Follow } kind;
    Millis at;
    Millis handled;
};
// An input event for the input clock: its stamp as given and when it was handled; or,
// with `asked`, the window system's answer to an ask made then.
struct Stamped {
    std::uint64_t stamp;
    Millis handled;
    Millis asked = -1;
};

Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<Step>)
Q_DECLARE_METATYPE(std::vector<Stamped>)
Q_DECLARE_METATYPE(std::vector<Millis>)

namespace {
constexpr int U = FakeControls::kUntouched;
constexpr int B = meter::kBlankGlyph;

void press(FakeControls& c, int times) {
    for (int i = 0; i < times; ++i)
        meter::Pulse(c);
}

// One gate closed as the main window's tick closes it: latched, then shown.
void closeGate(FakeControls& c) { meter::ShowReading(meter::LatchGate(c), c.drawer()); }
} // namespace

class TestMeter : public QObject {
    Q_OBJECT
private slots:
    void gateSequences_data();
    void gateSequences();
    void latchOrderAndState();
    void showReading_data();
    void showReading();
    void glyphIndexOf();
    void selectRange_data();
    void selectRange();
    void rangeChangeLeavesCountAlone();
    void strToInt_data();
    void strToInt();
    void badCaptionRaisesAndKeepsState_data();
    void badCaptionRaisesAndKeepsState();
    void countSaturatesAtLimit();
    void inputClock_data();
    void inputClock();
    void gatesByInputTime_data();
    void gatesByInputTime();
    void followRefusesPeriod_data();
    void followRefusesPeriod();
    void closingIsReentrySafeAndThrowSafe();
    void gatesThroughStopsAndLag_data();
    void gatesThroughStopsAndLag();
};

// Each row: presses per gate, then the (tens, units) glyphs after each tick.
void TestMeter::gateSequences_data() {
    QTest::addColumn<std::vector<int>>("counts");
    QTest::addColumn<std::vector<int>>("expected"); // tens, units per gate
    QTest::newRow("no presses") << std::vector<int>{0} << std::vector<int>{U, 0};
    QTest::newRow("12 7 7") << std::vector<int>{12, 7, 7} << std::vector<int>{1, 2, B, B, B, 7};
    QTest::newRow("12 12") << std::vector<int>{12, 12} << std::vector<int>{1, 2, 1, 2};
    QTest::newRow("99 105") << std::vector<int>{99, 105} << std::vector<int>{9, 9, 0, 5};
    QTest::newRow("falling keeps blank")
        << std::vector<int>{20, 15, 10, 10} << std::vector<int>{2, 0, B, B, B, B, 1, 0};
    QTest::newRow("rise after one digit")
        << std::vector<int>{3, 4, 15} << std::vector<int>{U, 3, U, 4, 1, 5};
}

void TestMeter::gateSequences() {
    QFETCH(std::vector<int>, counts);
    QFETCH(std::vector<int>, expected);
    FakeControls c;
    for (std::size_t g = 0; g < counts.size(); ++g) {
        press(c, counts[g]);
        closeGate(c);
        QCOMPARE(c.labels[1], std::to_string(counts[g]));
        QCOMPARE(c.labels[0], std::string("0"));
        QCOMPARE(c.cells[0], expected[2 * g]);
        QCOMPARE(c.cells[1], expected[2 * g + 1]);
    }
}

void TestMeter::latchOrderAndState() {
    FakeControls c;
    c.labels[0] = "7";
    c.labels[1] = "12";
    QCOMPARE(meter::LatchGate(c), std::string("qqqqq"));
    QCOMPARE(c.log, (std::vector<std::string>{"caption2", "caption1"}));
    QCOMPARE(c.labels[1], std::string("7"));
    QCOMPARE(c.labels[2], std::string("qqqqq"));
    QCOMPARE(c.draws, 0);
}

void TestMeter::showReading_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("tens");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("draws");
    // Cells start at 8 and 8 so that "untouched" is visible.
    QTest::newRow("empty") << QByteArray("") << 8 << 8 << 0;
    QTest::newRow("one char") << QByteArray("7") << 8 << 7 << 1;
    QTest::newRow("two chars") << QByteArray("15") << 1 << 5 << 2;
    QTest::newRow("last two of three") << QByteArray("123") << 2 << 3 << 2;
    QTest::newRow("blank pattern") << QByteArray("qqqqq") << B << B << 2;
    QTest::newRow("comma") << QByteArray("1,5") << meter::kCommaGlyph << 5 << 2;
    QTest::newRow("space and minus") << QByteArray(" -") << B << B << 2;
    QTest::newRow("letter") << QByteArray("4x") << 4 << B << 2;
    QTest::newRow("non-ASCII is one character") << QByteArray("9ł") << 9 << B << 2;
    QTest::newRow("broken UTF-8") << QByteArray("5\xC5") << 5 << B << 2;
}

void TestMeter::showReading() {
    QFETCH(QByteArray, text);
    QFETCH(int, tens);
    QFETCH(int, units);
    QFETCH(int, draws);
    FakeControls c;
    c.cells = {8, 8};
    meter::ShowReading(text.toStdString(), c.drawer());
    QCOMPARE(c.cells[0], tens);
    QCOMPARE(c.cells[1], units);
    QCOMPARE(c.draws, draws);
}

void TestMeter::glyphIndexOf() {
    for (char32_t d = U'0'; d <= U'9'; ++d)
        QCOMPARE(meter::GlyphIndexOf(d), static_cast<int>(d - U'0'));
    QCOMPARE(meter::GlyphIndexOf(U','), 10);
    for (char32_t other : {U' ', U'-', U'+', U'.', U'a', U'q', U'/', U':', U'ą', char32_t{0}})
        QCOMPARE(meter::GlyphIndexOf(other), 11);
}

void TestMeter::selectRange_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("overlays"); // k M 0 0
    QTest::newRow("20 Hz") << 1 << "1Hz"
                           << "----";
    QTest::newRow("200 Hz") << 2 << "10Hz"
                            << "--0-";
    QTest::newRow("2 kHz") << 3 << "100Hz"
                           << "--00";
    QTest::newRow("20 kHz") << 4 << "1kHz"
                            << "k---";
    QTest::newRow("200 kHz") << 5 << "10kHz"
                             << "k-0-";
    QTest::newRow("2 MHz") << 6 << "100kHz"
                           << "k-00";
    QTest::newRow("20 MHz") << 7 << "1MHz"
                            << "-M--";
}

void TestMeter::selectRange() {
    QFETCH(int, range);
    QFETCH(QString, panel);
    QFETCH(QString, overlays);
    // From every other range, including itself: every value is set each time.
    for (int from = 1; from <= meter::kRangeCount; ++from) {
        FakeControls c;
        meter::SelectRange(c, from);
        c.log.clear();
        meter::SelectRange(c, range);
        for (int i = 0; i < meter::kRangeCount; ++i) {
            QCOMPARE(c.down[static_cast<std::size_t>(i)], i == range - 1);
            QCOMPARE(c.checked[static_cast<std::size_t>(i)], i == range - 1);
        }
        QCOMPARE(QString::fromStdString(c.panels[1]), panel);
        QCOMPARE(c.panels[0], std::string("Rozdzielczość:"));
        const QString shown = QString(c.overlays[0] ? "k" : "-") + (c.overlays[1] ? "M" : "-") +
                              (c.overlays[2] ? "0" : "-") + (c.overlays[3] ? "0" : "-");
        QCOMPARE(shown, overlays);
        std::vector<std::string> order(7, "down");
        order.insert(order.end(), 7, "checked");
        order.insert(order.end(), {"panel", "overlay0", "overlay1", "overlay2", "overlay3"});
        QCOMPARE(c.log, order);
    }
    FakeControls unused;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter::SelectRange(unused, 0));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, meter::SelectRange(unused, 8));
}

void TestMeter::rangeChangeLeavesCountAlone() {
    FakeControls c;
    press(c, 5);
    c.labels[1] = "9";
    c.cells = {1, 5};
    meter::SelectRange(c, 6);
    QCOMPARE(c.labels[0], std::string("5"));
    QCOMPARE(c.labels[1], std::string("9"));
    QCOMPARE(c.cells[0], 1);
    QCOMPARE(c.cells[1], 5);
    QCOMPARE(c.draws, 0);
}

void TestMeter::strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("plain") << "105" << true << 105;
    QTest::newRow("signed") << "-12" << true << -12;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("max + 1") << "2147483648" << false << 0;
    QTest::newRow("min - 1") << "-2147483649" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("letters") << "qqqqq" << false << 0;
    QTest::newRow("space") << " 5" << false << 0;
    QTest::newRow("grouped") << "1,000" << false << 0;
}

void TestMeter::strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::string s = text.toStdString();
    if (valid) {
        QCOMPARE(meter::StrToInt(s), value);
        QCOMPARE(meter::IntToStr(value), s.front() == '+' ? s.substr(1) : s);
        return;
    }
    try {
        meter::StrToInt(s);
        QFAIL("no error raised");
    } catch (const meter::ConvertError& e) {
        QCOMPARE(std::string(e.what()), "'" + s + "' is not a valid integer value");
    }
}

void TestMeter::badCaptionRaisesAndKeepsState_data() {
    QTest::addColumn<int>("label");    // which label holds the bad text
    QTest::addColumn<bool>("onPulse"); // pulse or tick
    QTest::newRow("pulse, running count") << 0 << true;
    QTest::newRow("tick, running count") << 0 << false;
    QTest::newRow("tick, last count") << 1 << false;
}

void TestMeter::badCaptionRaisesAndKeepsState() {
    QFETCH(int, label);
    QFETCH(bool, onPulse);
    FakeControls c;
    c.labels = {"3", "4", "qqqqq"};
    c.labels[static_cast<std::size_t>(label)] = "abc";
    const FakeControls before = c;
    try {
        onPulse ? meter::Pulse(c) : closeGate(c);
        QFAIL("no error raised");
    } catch (const meter::ConvertError& e) {
        QCOMPARE(std::string(e.what()), std::string("'abc' is not a valid integer value"));
    }
    QCOMPARE(c.labels, before.labels);
    QCOMPARE(c.cells, before.cells);
    QVERIFY(c.log.empty());
}

void TestMeter::countSaturatesAtLimit() {
    FakeControls c;
    c.labels[0] = "2147483646";
    press(c, 3);
    QCOMPARE(c.labels[0], std::string("2147483647"));
    closeGate(c);
    QCOMPARE(c.labels[1], std::string("2147483647"));
    QCOMPARE(c.cells[0], 4);
    QCOMPARE(c.cells[1], 7);
}

void TestMeter::inputClock_data() {
    QTest::addColumn<std::vector<Stamped>>("events");
    QTest::addColumn<std::vector<Millis>>("times"); // on the gate clock
    constexpr std::uint64_t wrap = std::uint64_t(1) << 32;
    QTest::newRow("smallest lag is the offset")
        << std::vector<Stamped>{{1000, 5002}, {1500, 5501}, {2000, 6010}, {2100, 6600}}
        << std::vector<Millis>{5002, 5501, 6001, 6101};
    QTest::newRow("handled late keeps its own time")
        << std::vector<Stamped>{{70, 100}, {900, 1250}, {950, 1250}, {1300, 1300}}
        << std::vector<Millis>{100, 930, 980, 1300};
    QTest::newRow("32-bit wrap, and stamps wider than 32 bits")
        << std::vector<Stamped>{{wrap - 16, 5000}, {16, 5032}, {48, 5100}, {wrap + 80, 5200}}
        << std::vector<Millis>{5000, 5032, 5064, 5096};
    QTest::newRow("no stamp: the time of handling")
        << std::vector<Stamped>{{0, 7000}, {100, 7001}, {0, 7500}, {300, 7300}}
        << std::vector<Millis>{7000, 7001, 7500, 7201};
    QTest::newRow("base jumps back")
        << std::vector<Stamped>{{900000, 1000}, {900200, 1200}, {500, 1400}, {600, 1550}}
        << std::vector<Millis>{1000, 1200, 1400, 1500};
    // Ahead only as far as the first estimate was high: the second such stamp in a row
    // lowers it.
    QTest::newRow("first lag high, then two stamps ahead")
        << std::vector<Stamped>{{1000, 1100}, {1059, 1059}, {1118, 1119}, {1176, 1180}}
        << std::vector<Millis>{1100, 1059, 1118, 1176};
    for (const Millis ahead : {400, 900})
        QTest::addRow("one stamp %lld ms ahead moves nothing", static_cast<long long>(ahead))
            << std::vector<Stamped>{{1000, 1000},
                                    {1059, 1059},
                                    {std::uint64_t(1118 + ahead), 1118},
                                    {1176, 1176},
                                    {1235, 1236}}
            << std::vector<Millis>{1000, 1059, 1118, 1176, 1235};
    // A new clock that jumps ahead looks like a stamp from the future at first.
    QTest::newRow("base jumps ahead")
        << std::vector<Stamped>{{1000, 1000}, {1200, 1200}, {900000, 1400}, {900100, 1550}}
        << std::vector<Millis>{1000, 1200, 1400, 1500};
    // Lag of 80 to 140 ms for 30 s is load, not a moved clock.
    QTest::newRow("lag that lasts")
        << std::vector<Stamped>{{1000, 1001},   {2000, 2080},   {12000, 12140},
                                {22000, 22100}, {31000, 31080}, {32000, 32001}}
        << std::vector<Millis>{1001, 2001, 12001, 22001, 31001, 32001};
    // A first stamp from the future makes the estimate far too low; the window system's
    // own answer (asked at 1100) puts it back.
    QTest::newRow("an answer bounds the offset from below")
        << std::vector<Stamped>{{1900, 1000}, {1059, 1059}, {1100, 1101, 1100}, {1176, 1176}}
        << std::vector<Millis>{1000, 159, 1100, 1176};
    QTest::newRow("an answer bounds the offset from above")
        << std::vector<Stamped>{{1000, 1300}, {1100, 1102, 1100}, {1176, 1176}}
        << std::vector<Millis>{1300, 1102, 1176};
    // 50 days (more than 2^32 ms) with no input and no timed answers: the stamp wrapped
    // once and then some, and the time elapsed says how often.
    constexpr Millis days50 = Millis(50) * 24 * 3600 * 1000;
    const std::uint64_t after50 = (1000 + std::uint64_t(days50)) % wrap;
    QTest::newRow("50 days without input")
        << std::vector<Stamped>{{1000, 5000},
                                {after50, 5003 + days50},
                                {after50 + 100, 5100 + days50},
                                {after50 + 200, 5200 + days50, 5190 + days50}}
        << std::vector<Millis>{5000, 5000 + days50, 5100 + days50, 5200 + days50};
}

void TestMeter::inputClock() {
    QFETCH(std::vector<Stamped>, events);
    QFETCH(std::vector<Millis>, times);
    meter::InputClock clock;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Stamped& e = events[i];
        const Millis at = e.asked < 0 ? clock.timeOf(e.stamp, e.handled).at
                                      : clock.answerTime(e.stamp, e.asked, e.handled);
        QCOMPARE(at, times[i]);
    }
}

namespace {

// Runs steps through the gates as the main window does: presses, the gate timer's ticks,
// looks when the gates asked for one, and the window system's answers, each followed by a
// look. Records the counts of the closed gates as they are shown.
struct GateDriver {
    meter::Gates gates;
    FakeControls c;
    std::vector<int> closed;
    int asks = 0;
    meter::Gates::Next next;

    GateDriver() { gates.follow(Millis(0), 1000); }

    meter::Gates::Show show() {
        return [this](const std::string&) { closed.push_back(std::stoi(c.labels[1])); };
    }
    void apply(const meter::Gates::Next& n) {
        next = n;
        asks += n.ask;
    }
    void press(std::uint64_t stamp, Millis handled) { gates.press(c, stamp, handled); }
    void look(Millis now) { apply(gates.look(c, now, show())); }
    void answer(std::uint64_t stamp, Millis handled) {
        if (gates.answered(stamp, handled))
            look(handled);
    }
    void follow(Millis origin) { gates.follow(origin, 1000); }
};

} // namespace

// The schedule ticks at k * 1000 ms, and gate k runs from k * 1000 - 1000 to k * 1000.
// Stamps are the press times plus `base`, so that the window system's clock has its own
// zero; an answer's stamp is the window system's time when it handled the ask.
void TestMeter::gatesByInputTime_data() {
    QTest::addColumn<std::uint64_t>("base");
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<std::vector<int>>("closed"); // counts of the closed gates, in order
    QTest::addColumn<int>("asks");                // answers the gates asked for
    QTest::addColumn<int>("late");                // presses that came after their gate
    QTest::addColumn<int>("running");             // count of the running gate at the end
    const auto P = Step::Press;
    const auto T = Step::Tick;
    const auto L = Step::Look;
    const auto A = Step::Answer;
    const auto F = Step::Follow;
    const std::uint64_t wrap = (std::uint64_t(1) << 32) - 1500;
    for (const auto& [name, base] : {std::pair{"", std::uint64_t(0)}, {", clock wraps", wrap}}) {
        QTest::addRow("input after the end already in%s", name)
            << base << std::vector<Step>{{P, 100, 100},   {P, 500, 501}, {P, 959, 960},
                                         {P, 1000, 1000}, {T, 0, 1000},  {P, 1500, 1500},
                                         {P, 1961, 1965}, {T, 0, 2000},  {A, 2000, 2001}}
            << std::vector<int>{3, 3} << 1 << 0 << 0;
        QTest::addRow("late handler, presses straddling the end%s", name)
            << base
            << std::vector<Step>{{P, 100, 100},   {P, 900, 1250}, {P, 959, 1250}, {P, 1000, 1250},
                                 {P, 1200, 1250}, {T, 0, 1300},   {P, 1330, 1330}}
            << std::vector<int>{3} << 0 << 0 << 3;
        QTest::addRow("late handler, the input still to come%s", name)
            << base << std::vector<Step>{{P, 100, 100},  {T, 0, 1300},    {P, 900, 1310},
                                         {P, 959, 1310}, {P, 1250, 1310}, {A, 1300, 1311}}
            << std::vector<int>{3} << 1 << 0 << 1;
        // The answer closes the gate the moment it comes; no press after the end needed.
        QTest::addRow("answered at the end%s", name)
            << base
            << std::vector<Step>{{P, 100, 100}, {T, 0, 1000}, {P, 999, 1001}, {A, 1000, 1002}}
            << std::vector<int>{2} << 1 << 0 << 0;
        QTest::addRow("answered after the end%s", name) << base
                                                        << std::vector<Step>{{P, 100, 100},
                                                                             {T, 0, 1003},
                                                                             {P, 999, 1004},
                                                                             {P, 1004, 1005},
                                                                             {A, 1006, 1007}}
                                                        << std::vector<int>{2} << 1 << 0 << 1;
        // The answer to the first gate's ask comes after the second gate has ended: it
        // closes the first only, and the second waits for its own.
        QTest::addRow("answered before the end%s", name)
            << base
            << std::vector<Step>{{P, 50, 50},  {T, 0, 1000},    {P, 100, 2001}, {P, 990, 2001},
                                 {T, 0, 2001}, {A, 1000, 2002}, {A, 2001, 2003}}
            << std::vector<int>{3, 0} << 2 << 0 << 0;
    }
    // With no answer, the gate closes kPatience after the first look; a press for it that
    // comes later counts nowhere and is counted as late.
    QTest::newRow("no answer: patience, then a late press")
        << std::uint64_t(0) << std::vector<Step>{{P, 100, 100}, {T, 0, 1000},   {L, 0, 1199},
                                                 {L, 0, 1200},  {P, 950, 1250}, {P, 1100, 1260}}
        << std::vector<int>{1} << 1 << 1 << 1;
    // A window system that has answered before may answer late: it gets kAnswerPatience.
    QTest::newRow("a slow answer from an answering window system")
        << std::uint64_t(0)
        << std::vector<Step>{{P, 100, 100}, {T, 0, 1000},    {A, 1000, 1001}, {T, 0, 2000},
                             {L, 0, 2200},  {P, 1990, 2300}, {A, 2000, 2301}}
        << std::vector<int>{1, 1} << 2 << 0 << 0;
    QTest::newRow("no stamps: the time of handling")
        << std::uint64_t(0)
        << std::vector<Step>{{P, -1, 900}, {P, -1, 980}, {P, -1, 1300}, {T, 0, 1300}}
        << std::vector<int>{2} << 0 << 0 << 1;
    // A look that comes long after it was due means the program was stopped: the patience
    // starts again, and the input that was waiting comes in before the gate closes.
    QTest::newRow("no answer: a late look starts the patience again")
        << std::uint64_t(0) << std::vector<Step>{{P, 100, 100},  {T, 0, 1000}, {L, 0, 1900},
                                                 {P, 950, 1930}, {L, 0, 2099}, {L, 0, 2100}}
        << std::vector<int>{2} << 3 << 0 << 0; // asked again after the stop, and for gate 2
    // A starved program: every look comes 120 ms after it was due, each late enough to
    // give the input on its way more time. The gate still closes one period after its end.
    QTest::newRow("no answer, every look 120 ms late: closed a period after the end")
        << std::uint64_t(0)
        << std::vector<Step>{{P, 100, 100}, {T, 0, 1120}, {L, 0, 1440}, {L, 0, 1760}, {L, 0, 2080}}
        << std::vector<int>{1} << 4 << 0 << 0;
    // The window system stalls for 9 s with asks open: the gates stop asking at 8, close
    // on patience, and the answers that come at last are paired with the asks they answer.
    // Paired one ask off, the answer to the ask at 1000 would say the input up to 2000 was
    // in, and put the press at 9990 a second late, in gate 11.
    {
        std::vector<Step> steps{{P, 100, 100}};
        for (Millis end = 1000; end <= 9000; end += 1000)
            steps.insert(steps.end(), {{T, 0, end}, {L, 0, end + 200}});
        for (Millis ask = 1000; ask <= 8000; ask += 1000)
            steps.push_back({A, ask, 9300 + ask / 1000});
        steps.insert(steps.end(), {{T, 0, 10000}, {P, 9990, 10050}, {A, 10000, 10051}});
        QTest::newRow("9 s of asks unanswered")
            << std::uint64_t(0) << steps << std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 1} << 9 << 0
            << 0;
    }
    // The gate timer starts again at 1500 while the answer to the ask at 1000 is on its
    // way: it answers that ask, not the one made at the new schedule's first end.
    QTest::newRow("a new schedule with an answer on its way")
        << std::uint64_t(0)
        << std::vector<Step>{{P, 100, 100},   {T, 0, 1000},    {F, 1500, 1100}, {T, 0, 2500},
                             {A, 1000, 2510}, {P, 2490, 2530}, {A, 2500, 2531}}
        << std::vector<int>{2} << 2 << 0 << 0;
}

void TestMeter::gatesByInputTime() {
    QFETCH(std::uint64_t, base);
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::vector<int>, closed);
    QFETCH(int, asks);
    QFETCH(int, late);
    QFETCH(int, running);
    GateDriver d;
    for (const Step& s : steps) {
        const std::uint64_t stamp = s.at < 0 ? 0 : std::uint64_t(s.at) + base;
        switch (s.kind) {
        case Step::Press: d.press(stamp, s.handled); break;
        case Step::Tick:
        case Step::Look: d.look(s.handled); break;
        case Step::Answer: d.answer(stamp, s.handled); break;
        case Step::Follow: d.follow(s.at); break;
        }
    }
    QCOMPARE(d.closed, closed);
    QCOMPARE(d.asks, asks);
    QCOMPARE(d.gates.late(), late);
    QCOMPARE(std::stoi(d.c.labels[0]), running);
}

// A gate period of 0 or less is refused, and the gates keep the schedule they had.
void TestMeter::followRefusesPeriod_data() {
    QTest::addColumn<Millis>("period");
    QTest::newRow("0") << Millis(0);
    QTest::newRow("-1") << Millis(-1);
    QTest::newRow("-1000") << Millis(-1000);
}

void TestMeter::followRefusesPeriod() {
    QFETCH(Millis, period);
    meter::Gates gates;
    gates.follow(0, 1000);
    FakeControls c;
    QCOMPARE(gates.press(c, 100, 100), meter::Gates::Press::Counted);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, gates.follow(500, period));
    QCOMPARE(gates.press(c, 1100, 1100), meter::Gates::Press::Held);
    std::vector<std::string> shown;
    gates.look(c, 1101, [&](const std::string& text) { shown.push_back(text); });
    QCOMPARE(shown, std::vector<std::string>{"1"});
    QCOMPARE(c.labels[0], std::string("1"));
}

// A look from inside the drawing of a reading does nothing, and a drawing that throws
// leaves the schedule and the labels in step: the gate is latched, the next look closes
// the rest.
void TestMeter::closingIsReentrySafeAndThrowSafe() {
    meter::Gates gates;
    gates.follow(Millis(0), 1000);
    FakeControls c;
    gates.press(c, 100, 100);
    gates.press(c, 1100, 1100);
    gates.press(c, 2100, 2100);
    gates.press(c, 2200, 2200);
    gates.press(c, 3100, 3100); // every gate up to 3 known to be in
    std::vector<std::string> shown;
    int inner = 0;
    bool fail = true;
    const meter::Gates::Show show = [&](const std::string& text) {
        inner += static_cast<int>(gates.look(c, 3101, [](const std::string&) {}).ask);
        if (std::exchange(fail, false))
            throw std::runtime_error("drawing failed");
        shown.push_back(text);
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, gates.look(c, 3101, show));
    QCOMPARE(c.labels[1], std::string("1"));
    QCOMPARE(gates.running(), std::int64_t(2));
    QCOMPARE(c.labels[0], std::string("1")); // the press held for gate 2
    gates.look(c, 3102, show);
    QCOMPARE(shown, (std::vector<std::string>{"1", "2"}));
    QCOMPARE(c.labels[0], std::string("1"));
    QCOMPARE(gates.running(), std::int64_t(4));
    QCOMPARE(inner, 0);
}

namespace {

// A steady signal on a made-up machine: the handling lag, a stop of the program and
// the input that waited for it, an answering window system or not, one stamp from the
// future. The main window's part is played as GateDriver plays it, with its one timer
// for the next look, and the gate timer's ticks on their schedule (one at the end of a
// stop for all that fell due in it).
struct Signal {
    int rate = 17;
    Millis until = 8000;             // presses before this
    Millis lagFrom = 1, lagTo = 1;   // each press handled this late, varying in between
    Millis stopFrom = 0, stopTo = 0; // the program stopped
    Millis backlog = 0;              // input that waited comes in this long after the stop
    bool answers = true;             // the window system answers asks
    Millis ahead = 0;                // one press in the middle stamped this far ahead
    std::uint64_t base = 0;          // the window system's clock minus the gate clock
};

struct Outcome {
    std::vector<int> closed;
    std::int64_t late = 0;
    int wakes = 0; // ticks, looks and answers the program ran for the gates
};

Outcome runSignal(const Signal& s) {
    const auto stopped = [&](Millis t) { return t >= s.stopFrom && t < s.stopTo; };
    struct Input {
        Millis at, handled;
        std::uint64_t stamp;
    };
    std::vector<Input> presses;
    Millis last = 0;
    for (int i = 0; s.rate > 0; ++i) {
        const Millis at = 30 + Millis(i) * 1000 / s.rate;
        if (at >= s.until)
            break;
        Millis handled = at + s.lagFrom + (i * 37) % (s.lagTo - s.lagFrom + 1);
        if (stopped(handled))
            handled = s.stopTo + s.backlog;
        last = std::max(last, handled);
        const Millis ahead = at >= s.until / 2 && at < s.until / 2 + 1000 / s.rate ? s.ahead : 0;
        presses.push_back({at, last, std::uint64_t(at + ahead) + s.base});
    }
    // An ask is handled by the window system at once; its answer comes in behind the
    // input it sent before.
    const auto answerHandled = [&](Millis asked) {
        Millis h = stopped(asked + 1) ? s.stopTo + s.backlog : asked + 1;
        for (const Input& p : presses)
            if (p.at < asked)
                h = std::max(h, p.handled);
        return h;
    };
    GateDriver d;
    std::deque<std::pair<Millis, Millis>> answers; // stamp, handled
    Millis tickDue = 1000;
    std::size_t next = 0;
    Outcome out;
    const Millis end = s.until + 2000;
    for (;;) {
        const Millis press = next < presses.size() ? presses[next].handled : meter::Gates::kNever;
        const Millis answer = answers.empty() ? meter::Gates::kNever : answers.front().second;
        const Millis tick = stopped(tickDue) ? s.stopTo : tickDue;
        const Millis look = d.next.lookAt == meter::Gates::kNever ? meter::Gates::kNever
                            : stopped(d.next.lookAt)              ? s.stopTo
                                                                  : d.next.lookAt;
        const Millis now = std::min({press, answer, tick, look});
        if (now >= end)
            break;
        const std::size_t asked = static_cast<std::size_t>(d.asks);
        if (now == press) {
            d.press(presses[next].stamp, now);
            ++next;
            continue;
        }
        ++out.wakes;
        if (now == answer) {
            d.answer(std::uint64_t(answers.front().first) + s.base, now);
            answers.pop_front();
        } else if (now == tick) {
            d.look(now);
            tickDue = (now / 1000 + 1) * 1000;
        } else {
            d.look(now);
        }
        if (s.answers && static_cast<std::size_t>(d.asks) > asked)
            answers.emplace_back(now, answerHandled(now));
    }
    out.closed = d.closed;
    out.late = d.gates.late();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Signal)

// Each row: a signal whose gates, from the second to the last whole one, must all read
// `rate`, with no press lost.
void TestMeter::gatesThroughStopsAndLag_data() {
    QTest::addColumn<Signal>("signal");
    for (const bool answers : {true, false}) {
        const char* how = answers ? "answered" : "no answers";
        for (const Millis length : {700, 1100, 3650})
            for (const auto& [where, from] : {std::pair{"at a tick", 2000}, {"mid-look", 2050}}) {
                Signal s;
                s.answers = answers;
                s.stopFrom = from;
                s.stopTo = from + length;
                s.backlog = 30;
                QTest::addRow("stopped %lld ms %s, input 30 ms after, %s",
                              static_cast<long long>(length), where, how)
                    << s;
            }
        Signal s;
        s.answers = answers;
        s.stopFrom = 1100;
        s.stopTo = 3650;
        s.backlog = 30;
        QTest::addRow("stopped 1.1 to 3.65 s, input 30 ms after, %s", how) << s;
        s.rate = 4;
        s.stopFrom = 2100;
        s.stopTo = 2800;
        s.backlog = 5;
        QTest::addRow("4 Hz stopped mid-beat, input 5 ms after, %s", how) << s;
        s = Signal{};
        s.answers = answers;
        s.until = 32000;
        s.lagFrom = 80;
        s.lagTo = 140;
        QTest::addRow("80 to 140 ms of lag for 30 s, %s", how) << s;
        for (const Millis ahead : {400, 900}) {
            s = Signal{};
            s.answers = answers;
            s.until = 25000;
            s.ahead = ahead;
            s.base = (std::uint64_t(1) << 32) - 12000;
            QTest::addRow("one stamp %lld ms ahead, clock wraps, %s", static_cast<long long>(ahead),
                          how)
                << s;
        }
        s = Signal{};
        s.answers = answers;
        s.rate = 0;
        QTest::addRow("no signal, %s", how) << s;
    }
}

void TestMeter::gatesThroughStopsAndLag() {
    QFETCH(Signal, signal);
    const Outcome out = runSignal(signal);
    const auto gates = static_cast<std::size_t>(signal.until / 1000);
    QVERIFY(out.closed.size() >= gates);
    const std::vector<int> whole(out.closed.begin() + 1,
                                 out.closed.begin() + static_cast<std::ptrdiff_t>(gates));
    QCOMPARE(whole, std::vector<int>(gates - 1, signal.rate));
    QCOMPARE(out.late, std::int64_t(0));
    // Two wake-ups a gate at most: the tick, then the answer or the end of the patience.
    if (signal.stopTo == 0)
        QVERIFY2(
            out.wakes <= 2 * static_cast<int>(out.closed.size()),
            qPrintable(QString("%1 wake-ups for %2 gates").arg(out.wakes).arg(out.closed.size())));
}

QTEST_APPLESS_MAIN(TestMeter)
#include "test_meter.moc"
