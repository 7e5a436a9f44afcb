// Drives the real program on a private X server: real pointer clicks and keys through
// XTest (xdotool), the display read back from the screen's pixels.
#include "art/patterns.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

int xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

QImage screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The target field's top-left corner: its frame's top edge is a run of 205 cyan pixels
// starting two pixels in from the corner.
QPoint findTargetField(const QImage& screen) {
    for (int y = 0; y < screen.height(); ++y) {
        int run = 0;
        for (int x = 0; x < screen.width(); ++x) {
            run = screen.pixel(x, y) == 0xFF00FFFF ? run + 1 : 0;
            if (run == 205)
                return QPoint(x - 204 - 2, y - 2);
        }
    }
    return QPoint(-1, -1);
}

// What a display cell shows: "0".."9", "," or " " from the glyph list, or the name of
// a fixed picture; "?" when it matches nothing.
QString readCell(const QImage& screen, QPoint at) {
    const QImage cell = screen.copy(QRect(at, QSize(16, 22)));
    for (int i = 0; i < art::kGlyphCount; ++i)
        if (cell == art::glyph(i).convertToFormat(QImage::Format_RGB32))
            return i < 10 ? QString::number(i) : (i == 10 ? "," : " ");
    const std::pair<art::CellPicture, const char*> pictures[] = {
        {art::CellPicture::F, "F"},     {art::CellPicture::Equals, "="}, {art::CellPicture::H, "H"},
        {art::CellPicture::z, "z"},     {art::CellPicture::k, "k"},      {art::CellPicture::M, "M"},
        {art::CellPicture::Blank, "_"}, {art::CellPicture::Zero, "o"}};
    for (const auto& [picture, name] : pictures)
        if (cell == art::cellPicture(picture).convertToFormat(QImage::Format_RGB32))
            return name;
    return "?";
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    QProcess program;
    QPoint field;   // target field's top-left on screen
    QPoint display; // first display cell's top-left on screen

    QString readDisplay() {
        const QImage screen = screenshot();
        QString out;
        for (int i = 0; i < 9; ++i)
            out += readCell(screen, display + QPoint(20 * i, 0));
        return out;
    }

    // `wanted` may hold "*" for a cell whose content does not matter.
    bool waitForDisplay(const QString& wanted, int ms) {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(wanted).replace("\\*", ".")));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (pattern.match(readDisplay()).hasMatch())
                return true;
            QTest::qWait(20);
        }
        qWarning() << "display reads" << readDisplay() << "wanted" << wanted;
        return false;
    }

    void clickField(int times) {
        const QPoint p = field + QPoint(60, 20);
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat",
                 QString::number(times), "--delay", "15", "1"});
    }

private slots:
    void initTestCase() {
        program.setProgram(qEnvironmentVariable("ZELVAN_PROGRAM"));
        program.start();
        QVERIFY(program.waitForStarted());
        QElapsedTimer t;
        t.start();
        do {
            QTest::qWait(100);
            field = findTargetField(screenshot());
        } while (field.x() < 0 && t.elapsed() < 10000);
        QVERIFY2(field.x() >= 0, "the target field never appeared");
        // The display face sits 8 px right of and 56 px above the field; cells at (8, 8).
        display = field + QPoint(8 + 8, -56 + 8);
        // The first gate had no presses: 0 in the units cell, the tens cell as it started.
        QVERIFY(waitForDisplay("F=_0___Hz", 2500));
    }

    void countsRealClicksInOneGate() {
        // One click, then wait for its gate to show: the next gate has just begun.
        clickField(1);
        QVERIFY(waitForDisplay("F=_1___Hz", 2500));
        clickField(12);
        QVERIFY(waitForDisplay("F=12___Hz", 2500));
        // A gate with no presses is a falling count: both reading cells go blank.
        QVERIFY(waitForDisplay("F=  ___Hz", 2500));
    }

    void rangeFromKeyboard() {
        QProcess search;
        search.start("xdotool", {"search", "--name", "^Zelvan$"});
        QVERIFY(search.waitForFinished());
        const QString window = QString(search.readAllStandardOutput()).split('\n').first();
        QVERIFY(!window.isEmpty());
        xdotool({"windowfocus", "--sync", window});
        QTest::qWait(200);
        xdotool({"key", "alt+z"});
        QTest::qWait(300);
        xdotool({"key", "k"});
        QVERIFY(waitForDisplay("F=**oo_Hz", 1500)); // 2 kHz: 0 over positions 5 and 6
        xdotool({"key", "alt+z"});
        QTest::qWait(300);
        xdotool({"key", "m"});
        QVERIFY(waitForDisplay("F=**ookHz", 1500)); // 2 MHz: and k over position 7
    }

    void closeFromMenuEndsWithZero() {
        xdotool({"key", "alt+p"});
        QTest::qWait(300);
        xdotool({"key", "z"});
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void cleanupTestCase() {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
