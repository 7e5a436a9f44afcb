#include "fakecontrols.h"

#include "meter/convert.h"
#include "meter/gate.h"
#include "meter/ranges.h"
#include "meter/reading.h"
#include "meter/schedule.h"

#include <QtTest>

using meter::Label;
using meter::Millis;

// One event for the gate schedule: a press that happened at `at` (no stamp when `at` is
// negative) and was handled at `handled`, or a tick handler running at `handled`.
struct Step {
    enum Kind { Press, Tick } kind;
    Millis at;
    Millis handled;
};
// An input event for the input clock: its stamp as given and when it was handled.
struct Stamped {
    std::uint64_t stamp;
    Millis handled;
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
    QTest::newRow("base jumps ahead")
        << std::vector<Stamped>{{1000, 1000}, {1200, 1200}, {900000, 1400}, {900100, 1550}}
        << std::vector<Millis>{1000, 1200, 1400, 1500};
    QTest::newRow("base jumps back")
        << std::vector<Stamped>{{900000, 1000}, {900200, 1200}, {500, 1400}, {600, 1550}}
        << std::vector<Millis>{1000, 1200, 1400, 1500};
    // Back by 300 ms across a quiet gap: times come out early until the lags of a whole
    // stretch have stayed above the estimate.
    QTest::newRow("base moves back a little")
        << std::vector<Stamped>{{1000, 1000},
                                {5700, 6000},
                                {10700, 11000},
                                {20700, 21000},
                                {20800, 21100}}
        << std::vector<Millis>{1000, 5700, 10700, 21000, 21100};
}

void TestMeter::inputClock() {
    QFETCH(std::vector<Stamped>, events);
    QFETCH(std::vector<Millis>, times);
    meter::InputClock clock;
    for (std::size_t i = 0; i < events.size(); ++i)
        QCOMPARE(clock.timeOf(events[i].stamp, events[i].handled), times[i]);
}

// The schedule ticks at k * 1000 ms: gate k runs from k * 1000 - 1040 to k * 1000 - 40.
// Stamps are the press times plus `base`, so that the window system's clock has its own
// zero. The driver does what the main window does: a press for the running gate adds to
// its count, a tick closes the gates it is told to and starts the next with what was held.
void TestMeter::gatesByInputTime_data() {
    QTest::addColumn<std::uint64_t>("base");
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<std::vector<int>>("closed"); // counts of the closed gates, in order
    QTest::addColumn<int>("waits");               // times a handler looked again later
    QTest::addColumn<int>("running");             // count of the running gate at the end
    const auto P = Step::Press;
    const auto T = Step::Tick;
    const std::uint64_t wrap = (std::uint64_t(1) << 32) - 1500;
    for (const auto& [name, base] : {std::pair{"", std::uint64_t(0)}, {", clock wraps", wrap}}) {
        QTest::addRow("on time, input after the end already in%s", name)
            << base
            << std::vector<Step>{{P, 100, 100}, {P, 500, 501},   {P, 959, 960},   {P, 1000, 1000},
                                 {T, 0, 1000},  {P, 1500, 1500}, {P, 1961, 1965}, {T, 0, 2000}}
            << std::vector<int>{3, 2} << 0 << 1;
        QTest::addRow("late handler, presses straddling the end%s", name)
            << base
            << std::vector<Step>{{P, 100, 100},   {P, 900, 1250}, {P, 959, 1250}, {P, 960, 1250},
                                 {P, 1200, 1250}, {T, 0, 1300},   {P, 1330, 1330}}
            << std::vector<int>{3} << 0 << 3;
        QTest::addRow("late handler, the input still to come%s", name)
            << base << std::vector<Step>{{P, 100, 100},  {T, 0, 1300},    {P, 900, 1310},
                                         {P, 959, 1310}, {P, 1250, 1310}, {T, 0, 1320}}
            << std::vector<int>{3} << 1 << 1;
        // Stopped from 600 to 3650: the presses queued meanwhile come in before the tick
        // handler looks again, and the gates that passed close in order with their counts.
        QTest::addRow("stopped for three seconds%s", name)
            << base << std::vector<Step>{{P, 100, 100},   {P, 500, 500},   {P, 700, 3650},
                                         {P, 1700, 3650}, {P, 1800, 3650}, {T, 0, 3651},
                                         {P, 2500, 3660}, {P, 3600, 3660}, {T, 0, 3671}}
            << std::vector<int>{3, 2, 1} << 1 << 1;
    }
    QTest::newRow("a press that comes in after its gate closed counts nowhere")
        << std::uint64_t(0)
        << std::vector<Step>{{P, 100, 100},
                             {P, 1000, 1000},
                             {T, 0, 1000},
                             {P, 950, 1005},
                             {P, 1100, 1100}}
        << std::vector<int>{1} << 0 << 2;
    QTest::newRow("no stamps: the time of handling")
        << std::uint64_t(0)
        << std::vector<Step>{{P, -1, 900}, {P, -1, 980}, {P, -1, 1300}, {T, 0, 1300}}
        << std::vector<int>{1} << 0 << 2;
    // Nothing tells that input has come in: a gate closes kPatience after the tick is due,
    // and a look that comes late waits a beat before anything closes.
    QTest::newRow("no presses") << std::uint64_t(0)
                                << std::vector<Step>{{T, 0, 500},  {T, 0, 1000}, {T, 0, 1020},
                                                     {T, 0, 1200}, {T, 0, 2000}, {T, 0, 2200},
                                                     {T, 0, 5000}, {T, 0, 5200}}
                                << std::vector<int>{0, 0, 0, 0, 0} << 4 << 0;
}

void TestMeter::gatesByInputTime() {
    QFETCH(std::uint64_t, base);
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::vector<int>, closed);
    QFETCH(int, waits);
    QFETCH(int, running);
    meter::Gates gates;
    gates.follow(Millis(0), 1000);
    std::vector<int> got;
    int waited = 0;
    int count = 0;
    for (const Step& s : steps) {
        if (s.kind == Step::Press) {
            const std::uint64_t stamp = s.at < 0 ? 0 : std::uint64_t(s.at) + base;
            count += gates.press(stamp, s.handled) ? 1 : 0;
            continue;
        }
        const meter::Gates::Tick tick = gates.tick(s.handled);
        waited += tick.wait > 0;
        QCOMPARE(tick.wait > 0, tick.close == 0 && tick.wait == meter::Gates::kBeat);
        for (std::int64_t i = 0; i < tick.close; ++i) {
            got.push_back(count);
            count = gates.next();
        }
    }
    QCOMPARE(got, closed);
    QCOMPARE(waited, waits);
    QCOMPARE(count, running);
    // Without a schedule every press counts and each tick closes the running gate.
    gates.follow(std::nullopt, 1000);
    QVERIFY(gates.press(1, 5000));
    QCOMPARE(gates.tick(5001).close, 1);
}

QTEST_APPLESS_MAIN(TestMeter)
#include "test_meter.moc"
