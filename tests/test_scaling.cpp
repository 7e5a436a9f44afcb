// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real program at several scale factors on a private X server, read back from the
// screen's pixels: the window is scaled by a whole number, every display cell is its
// picture with each pixel an n x n square of one pure colour, cells stay 20 px apart,
// and the status bar's texts end inside their panels. A factor the windows cannot take
// (not a number, not above 0, above 8 once rounded) is ignored with one warning.
#include "art/patterns.h"
#include "displaycell.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QtTest>

namespace {

// The target field's frame: its top edge is the longest cyan run on screen, 205 px at
// factor 1, starting two pixels in from the field's corner. Returns the corner and the
// factor; a factor of 0 when there is no such run or its length is no whole multiple.
std::pair<QPoint, int> findScaledTargetField(const QImage& screen) {
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            int run = 0;
            while (x + run < screen.width() && screen.pixel(x + run, y) == art::kLit)
                ++run;
            if (run >= 205) {
                const int n = run % 205 == 0 ? run / 205 : 0;
                return {QPoint(x - 2 * n, y - 2 * n), n};
            }
            x += run;
        }
    return {QPoint(), 0};
}

// `block` scaled down by n, or a null image when some n x n square is not one colour.
QImage unscaled(const QImage& block, int n) {
    QImage out(block.width() / n, block.height() / n, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = block.pixel(x * n, y * n);
            for (int dy = 0; dy < n; ++dy)
                for (int dx = 0; dx < n; ++dx)
                    if (block.pixel(x * n + dx, y * n + dy) != c)
                        return QImage();
            out.setPixel(x, y, c);
        }
    return out;
}

// The rightmost column in `r` holding a pixel of the text colour, or r.left() - 1.
int inkRight(const QImage& screen, const QRect& r) {
    for (int x = r.right(); x >= r.left(); --x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            if (qGray(screen.pixel(x, y)) < 64)
                return x;
    return r.left() - 1;
}

} // namespace

class TestScaling : public QObject {
    Q_OBJECT
    QProcess program;

private slots:
    void cleanup() {
        program.kill();
        program.waitForFinished();
    }

    void dotMatrixStaysSquare_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("whole");
        QTest::addColumn<bool>("ignored");
        for (const auto& [factor, whole] : {std::pair{"1", 1}, {"1.25", 1}, {"1.5", 2}, {"2", 2}})
            QTest::addRow("%s", factor) << "QT_SCALE_FACTOR" << factor << whole << false;
        QTest::newRow("screen 1.5") << "QT_SCREEN_SCALE_FACTORS"
                                    << "1.5" << 2 << false;
        for (const char* factor : {"0", "-1", "inf", "1e9", "8.5"})
            QTest::addRow("%s", factor) << "QT_SCALE_FACTOR" << factor << 1 << true;
        QTest::newRow("screen 1e9") << "QT_SCREEN_SCALE_FACTORS"
                                    << "1.5;1e9" << 1 << true;
    }
    void dotMatrixStaysSquare() {
        QFETCH(QString, variable);
        QFETCH(QString, factor);
        QFETCH(int, whole);
        QFETCH(bool, ignored);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(variable, factor);
        program.setProcessEnvironment(env);
        program.setProgram(qEnvironmentVariable("ZELVAN_PROGRAM"));
        program.start();
        QVERIFY(program.waitForStarted());
        QImage screen;
        std::pair<QPoint, int> field;
        QElapsedTimer t;
        t.start();
        do {
            QTest::qWait(100);
            screen = screenshot();
            field = findScaledTargetField(screen);
        } while (field.second == 0 && t.elapsed() < 10000);
        const auto [corner, n] = field;
        QCOMPARE(n, whole);

        // Display cells at (16, -48) from the field's corner, 20 px apart, times n.
        const QPoint display = corner + QPoint(16, -48) * n;
        QString shown;
        for (int i = 0; i < 9; ++i) {
            const QImage cell =
                unscaled(screen.copy(QRect(display + QPoint(20 * i, 0) * n, QSize(16, 22) * n)), n);
            QVERIFY2(
                !cell.isNull(),
                qPrintable(QString("cell %1 is not made of %2 x %2 squares").arg(i + 1).arg(n)));
            shown += readCell(cell);
        }
        QVERIFY2(QRegularExpression("^F=[_ 0-9]{2}___Hz$").match(shown).hasMatch(),
                 qPrintable(shown));
        QCOMPARE(screen.pixel(display - QPoint(2, 2) * n), art::kBlack); // face around the cells

        // Status panels: (0, 165) in the client, which is (-8, -104) from the field.
        // Each text must end a pixel short of its panel's clip edge, at x 76 and 224.
        const QPoint bar = corner + QPoint(-8, 61) * n;
        for (const int right : {76, 224}) {
            const int left = right == 76 ? 2 : 82;
            const QRect text(bar + QPoint(left, 5) * n, bar + QPoint(right + 1, 16) * n);
            const int ink = inkRight(screen, text.adjusted(0, 0, -1, -1));
            QVERIFY2(ink >= text.left(), "no text in the status panel");
            QVERIFY2(ink < bar.x() + right * n - n, qPrintable(QString("text reaches x %1 of %2")
                                                                   .arg((ink - bar.x()) / double(n))
                                                                   .arg(right)));
        }

        const QStringList said = QString::fromLocal8Bit(program.readAllStandardError())
                                     .split('\n')
                                     .filter(QRegularExpression("^zelvan: "));
        QStringList warned;
        if (ignored)
            warned << QString(
                          "zelvan: %1=%2 ignored: the windows scale by a whole number from 1 to 8")
                          .arg(variable, factor);
        QCOMPARE(said, warned);
    }
};

QTEST_MAIN(TestScaling)
#include "test_scaling.moc"
