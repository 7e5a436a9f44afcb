#include "fakecontrols.h"

#include "meter/convert.h"
#include "meter/gate.h"
#include "meter/ranges.h"
#include "meter/reading.h"

#include <QtTest>

using meter::Label;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {
constexpr int U = FakeControls::kUntouched;
constexpr int B = meter::kBlankGlyph;

void press(FakeControls& c, int times) {
    for (int i = 0; i < times; ++i)
        meter::Pulse(c);
}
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
        meter::GateTick(c);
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
    meter::ShowReading(c, text.toStdString());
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
        onPulse ? meter::Pulse(c) : meter::GateTick(c);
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
    meter::GateTick(c);
    QCOMPARE(c.labels[1], std::string("2147483647"));
    QCOMPARE(c.cells[0], 4);
    QCOMPARE(c.cells[1], 7);
}

QTEST_APPLESS_MAIN(TestMeter)
#include "test_meter.moc"
