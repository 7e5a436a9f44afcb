// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the real program on a private X server under a real window manager: real pointer
// clicks and keys through XTest (xdotool), the display read back from the screen's pixels,
// window frames measured with xwininfo and xprop.
#include "art/patterns.h"
#include "displaycell.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

int xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); }

// What an X client prints when run against `display`.
QString xOutput(const QString& display, const QString& tool, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    p.setProcessEnvironment(env);
    p.start(tool, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString visibleWindow(const QString& display, const QString& namePattern) {
    // xdotool looks on every screen of the server unless told one.
    const QString screen = display.section('.', 1, 1, QString::SectionSkipEmpty);
    return xOutput(display, "xdotool",
                   {"search", "--screen", screen.isEmpty() ? "0" : screen, "--onlyvisible",
                    "--name", namePattern})
        .section('\n', 0, 0);
}

// The window manager's frame around a visible window, title bar included; null when the
// window is not shown or not framed yet.
QRect frameOf(const QString& display, const QString& namePattern) {
    const QString id = visibleWindow(display, namePattern);
    if (id.isEmpty())
        return {};
    const QString info = xOutput(display, "xwininfo", {"-id", id});
    const auto field = [&](const QString& name) {
        return QRegularExpression(name + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
    };
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                       field("Width"), field("Height"));
    // left, right, top, bottom
    const QStringList edges =
        xOutput(display, "xprop", {"-id", id, "_NET_FRAME_EXTENTS"}).section('=', 1).split(',');
    if (edges.size() != 4)
        return {};
    return client.adjusted(-edges[0].toInt(), -edges[2].toInt(), edges[1].toInt(),
                           edges[3].toInt());
}

// The frame once placement has settled: the same on two looks a moment apart.
QRect settledFrame(const QString& display, const QString& namePattern) {
    QRect last;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const QRect now = frameOf(display, namePattern);
        if (!now.isNull() && now == last)
            return now;
        last = now;
        QTest::qWait(200);
    }
    return {};
}

// The screen less what panels take, as the window manager reports it.
QRect workArea(const QString& display) {
    const QStringList v =
        xOutput(display, "xprop", {"-root", "_NET_WORKAREA"}).section('=', 1).split(',');
    return v.size() >= 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt()) : QRect();
}

QString describe(const QRect& r) {
    return QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    QProcess program;
    QPoint field;   // target field's top-left on screen
    QPoint display; // first display cell's top-left on screen

    // Finds the field again on every read: the window manager may still move the window
    // once after it first appears.
    QString readDisplay() {
        const QImage screen = screenshot();
        locate(screen);
        QString out;
        for (int i = 0; i < 9; ++i)
            out += readCell(screen.copy(QRect(display + QPoint(20 * i, 0), QSize(16, 22))));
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

    void click(QPoint p) {
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }

    void clickField(int times) {
        const QPoint p = field + QPoint(60, 20);
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "--repeat",
                 QString::number(times), "--delay", "15", "1"});
    }

    void focusMainWindow() {
        const QString window = visibleWindow(qEnvironmentVariable("DISPLAY"), "^Zelvan$");
        QVERIFY(!window.isEmpty());
        xdotool({"windowactivate", "--sync", window});
        QTest::qWait(200);
    }

    void locate(const QImage& screen) {
        const QPoint found = findTargetField(screen);
        if (found.x() < 0)
            return;
        field = found;
        // The display face sits 8 px right of and 56 px above the field; cells at (8, 8).
        display = field + QPoint(8 + 8, -56 + 8);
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
        // The first gate had no presses: 0 in the units cell, the tens cell as it started.
        QVERIFY(waitForDisplay("F=_0___Hz", 2500));
        // Before anything is concluded from the display, a click whose effect is known must
        // reach the program: the toolbar's 200 Hz button moves the unit, 20 Hz moves it back.
        click(field + kRangeButton200Hz);
        if (!waitForDisplay("F=**o__Hz", 2500))
            QFAIL("input does not reach the program");
        click(field + kRangeButton20Hz);
        QVERIFY(waitForDisplay("F=**___Hz", 2500));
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
        focusMainWindow();
        xdotool({"key", "alt+z"});
        QTest::qWait(300);
        xdotool({"key", "k"});
        QVERIFY(waitForDisplay("F=**oo_Hz", 1500)); // 2 kHz: 0 over positions 5 and 6
        xdotool({"key", "alt+z"});
        QTest::qWait(300);
        xdotool({"key", "m"});
        QVERIFY(waitForDisplay("F=**ookHz", 1500)); // 2 MHz: and k over position 7
    }

    void firstShowCentresFrame_data() {
        QTest::addColumn<QString>("window");  // title pattern
        QTest::addColumn<QString>("menuKey"); // item of "P&omoc" that shows it; none: at start
        QTest::newRow("main") << "^Zelvan$"
                              << "";
        QTest::newRow("Help") << "^Pomoc$"
                              << "p";
        QTest::newRow("About") << "^O Programie \\.\\.\\.$"
                               << "o";
    }

    void firstShowCentresFrame() {
        QFETCH(QString, window);
        QFETCH(QString, menuKey);
        const QString display = qEnvironmentVariable("DISPLAY");
        if (!menuKey.isEmpty()) {
            focusMainWindow();
            xdotool({"key", "alt+o"});
            QTest::qWait(300);
            xdotool({"key", menuKey});
        }
        const QRect frame = settledFrame(display, window);
        const QRect area = workArea(display);
        QVERIFY2(frame.isValid() && area.isValid(), "no frame or no work area");
        const QPoint off = frame.center() - area.center();
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(describe(frame) + " in " + describe(area)));
        if (!menuKey.isEmpty()) {
            xdotool({"key", "Return"}); // "&OK" has the focus
            QTRY_VERIFY(frameOf(display, window).isNull());
        }
    }

    // A screen lower than the window: the title bar stays on it, the frame still centred
    // across.
    void smallScreenKeepsTitleBarOn() {
        const QString small = qEnvironmentVariable("DISPLAY") + ".1"; // the 320 x 200 screen
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", small);
        other.setProcessEnvironment(env);
        other.start(qEnvironmentVariable("ZELVAN_PROGRAM"));
        QVERIFY(other.waitForStarted());
        const QRect frame = settledFrame(small, "^Zelvan$");
        const QRect area = workArea(small);
        other.kill();
        other.waitForFinished();
        QVERIFY2(frame.isValid() && area.isValid(), "no frame or no work area");
        QVERIFY(frame.height() > area.height());
        const QString where = describe(frame) + " in " + describe(area);
        QVERIFY2(frame.top() == area.top(), qPrintable(where));
        QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= 2, qPrintable(where));
    }

    void closeFromMenuEndsWithZero() {
        focusMainWindow();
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
