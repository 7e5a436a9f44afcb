// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/icons.h"
#include "art/patterns.h"
#include "art/targetfield.h"

#include <QSet>
#include <QtTest>

using art::CellPicture;

namespace {

using Rows = QStringList;

// Checks every pixel of a 16 x 22 cell against a 5 x 7 pattern: 2 x 2 dots 3 pixels
// apart starting at (1, 1), lit cyan or unlit `unlit`, black everywhere else.
QString mismatch(const QImage& cell, const Rows& rows, QRgb unlit) {
    if (cell.size() != QSize(16, 22))
        return QStringLiteral("size %1x%2").arg(cell.width()).arg(cell.height());
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inDot = x % 3 != 0 && y % 3 != 0 && x < 15 && y < 21;
            QRgb want = 0xFF000000;
            if (inDot)
                want = rows[y / 3][x / 3] == QLatin1Char('#') ? 0xFF00FFFF : unlit;
            if (cell.pixel(x, y) != want)
                return QStringLiteral("pixel (%1, %2) is %3, want %4")
                    .arg(x)
                    .arg(y)
                    .arg(cell.pixel(x, y), 8, 16)
                    .arg(want, 8, 16);
        }
    }
    return {};
}

QSet<QRgb> colours(const QImage& image) {
    QSet<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.insert(image.pixel(x, y));
    return out;
}

} // namespace

class TestArt : public QObject {
    Q_OBJECT
private slots:
    void cells_data();
    void cells();
    void glyphIndexRange();
    void targetField();
    void rangeIcons();
    void menuPictures_data();
    void menuPictures();
    void programIcon();
    void fitted_data();
    void fitted();
};

void TestArt::cells_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<uint>("unlit");
    const uint glyphGrey = 0xFF7B7B7B, cellGrey = 0xFF808080;
    const QList<Rows> glyphs{
        {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
        {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."},
        {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
        {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."},
        {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
        {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
        {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."},
        {"#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."},
        {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."},
        {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."},
        {".....", ".....", ".....", ".....", "..##.", "...#.", "..#.."},
        {".....", ".....", ".....", ".....", ".....", ".....", "....."},
    };
    for (int i = 0; i < glyphs.size(); ++i)
        QTest::addRow("glyph %d", i) << art::glyph(i) << glyphs[i] << glyphGrey;
    const struct {
        const char* name;
        CellPicture picture;
        Rows rows;
    } pictures[] = {
        {"F", CellPicture::F, {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
        {"=", CellPicture::Equals, {".....", ".....", ".###.", ".....", ".###.", ".....", "....."}},
        {"H", CellPicture::H, {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {"z", CellPicture::z, {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
        {"k", CellPicture::k, {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
        {"M", CellPicture::M, {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {"blank", CellPicture::Blank, glyphs[11]},
        {"0 overlay", CellPicture::Zero, glyphs[0]},
    };
    for (const auto& p : pictures)
        QTest::addRow("picture %s", p.name) << art::cellPicture(p.picture) << p.rows << cellGrey;
}

void TestArt::cells() {
    QFETCH(QImage, image);
    QFETCH(Rows, rows);
    QFETCH(uint, unlit);
    QCOMPARE(mismatch(image, rows, unlit), QString());
    for (QRgb c : colours(image))
        QCOMPARE(qAlpha(c), 255);
}

void TestArt::glyphIndexRange() {
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, art::glyph(12));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, art::glyph(-1));
}

void TestArt::targetField() {
    const QImage field = art::targetField();
    QCOMPARE(field.size(), QSize(209, 57));
    const QRgb cyan = 0xFF00FFFF, black = 0xFF000000;
    const struct {
        int x, y;
        QRgb colour;
    } probes[] = {
        {2, 2, cyan},     {206, 2, cyan},   {2, 54, cyan},    {206, 54, cyan},  {1, 2, black},
        {3, 3, black},    {207, 54, black}, {205, 53, black}, {0, 0, black},    {208, 56, black},
        {99, 6, cyan},    {109, 6, cyan},   {98, 6, black},   {110, 6, black},  {104, 11, cyan},
        {103, 11, black}, {104, 12, black}, {100, 7, cyan},   {99, 7, black},   {104, 5, black},
        {99, 50, cyan},   {109, 50, cyan},  {104, 45, cyan},  {104, 44, black}, {6, 24, cyan},
        {6, 34, cyan},    {6, 23, black},   {11, 29, cyan},   {12, 29, black},  {202, 24, cyan},
        {202, 34, cyan},  {197, 29, cyan},  {196, 29, black}, {203, 29, black},
    };
    for (const auto& p : probes)
        QVERIFY2(field.pixel(p.x, p.y) == p.colour,
                 qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
    int lit = 0;
    for (int y = 0; y < field.height(); ++y)
        for (int x = 0; x < field.width(); ++x)
            lit += field.pixel(x, y) == cyan ? 1 : (field.pixel(x, y) == black ? 0 : 1000);
    // The frame's 512 pixels and four triangles of 11 + 9 + 7 + 5 + 3 + 1 pixels.
    QCOMPARE(lit, 512 + 4 * 36);
}

void TestArt::rangeIcons() {
    QSet<QByteArray> seen;
    for (int i = 0; i < art::kRangeIconCount; ++i) {
        const QImage icon = art::rangeIcon(i);
        QCOMPARE(icon.size(), QSize(16, 16));
        QSet<QRgb> c = colours(icon);
        QCOMPARE(c, (QSet<QRgb>{0u, 0xFF000000}));
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(icon.constBits()), icon.sizeInBytes()));
    }
    QCOMPARE(seen.size(), art::kRangeIconCount);
}

void TestArt::menuPictures_data() {
    QTest::addColumn<int>("picture");
    QTest::addColumn<uint>("key");
    QTest::newRow("footprints") << int(art::MenuPicture::Footprints) << 0xFFFFFFFFu;
    QTest::newRow("book") << int(art::MenuPicture::Book) << 0xFF00FF00u;
    QTest::newRow("balloon") << int(art::MenuPicture::Balloon) << 0xFF00FF00u;
}

void TestArt::menuPictures() {
    QFETCH(int, picture);
    QFETCH(uint, key);
    const QImage raw = art::menuPicture(static_cast<art::MenuPicture>(picture));
    QCOMPARE(raw.size(), QSize(16, 16));
    QCOMPARE(raw.pixel(0, 15), key);
    QVERIFY(colours(raw).size() <= 16);
    const QImage shown = art::withCornerTransparent(raw);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(qAlpha(shown.pixel(x, y)), raw.pixel(x, y) == key ? 0 : 255);
}

void TestArt::programIcon() {
    const QImage icon = art::programIcon();
    QCOMPARE(icon.size(), QSize(32, 32));
    const QSet<QRgb> c = colours(icon);
    QVERIFY(c.size() <= 16);
    for (QRgb needed : {0xFFFFFF00u, 0xFF808080u, 0xFF0000FFu, 0xFF008000u, 0xFFFF0000u})
        QVERIFY(c.contains(needed));
}

// Every picture made larger or smaller: the largest whole factor that fits, centred on
// transparent; halved, from the second column and the first row, below its own size.
void TestArt::fitted_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("factor"); // 0: halved
    QTest::addColumn<QPoint>("offset");
    const QImage range = art::rangeIcon(6), program = art::programIcon();
    QTest::newRow("range icon at scale 1") << range << QSize(16, 16) << 1 << QPoint(0, 0);
    QTest::newRow("range icon at scale 2") << range << QSize(32, 32) << 2 << QPoint(0, 0);
    QTest::newRow("range icon at scale 3") << range << QSize(48, 48) << 3 << QPoint(0, 0);
    QTest::newRow("range icon at scale 4") << range << QSize(64, 64) << 4 << QPoint(0, 0);
    QTest::newRow("range icon, 47: twice") << range << QSize(47, 47) << 2 << QPoint(7, 7);
    QTest::newRow("range icon, wide") << range << QSize(40, 20) << 1 << QPoint(12, 2);
    QTest::newRow("program icon, title bar 22") << program << QSize(22, 22) << 0 << QPoint(3, 3);
    QTest::newRow("program icon, title bar 44") << program << QSize(44, 44) << 1 << QPoint(6, 6);
    QTest::newRow("program icon, 16") << program << QSize(16, 16) << 0 << QPoint(0, 0);
    QTest::newRow("program icon, 256") << program << QSize(256, 256) << 8 << QPoint(0, 0);
}

void TestArt::fitted() {
    QFETCH(QImage, picture);
    QFETCH(QSize, size);
    QFETCH(int, factor);
    QFETCH(QPoint, offset);
    const QImage out = art::fitted(picture, size);
    QCOMPARE(out.size(), size);
    const QSize shown = factor ? picture.size() * factor : picture.size() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QPoint p = QPoint(x, y) - offset;
            QRgb want = 0;
            if (QRect(QPoint(), shown).contains(p))
                want = factor ? picture.pixel(p.x() / factor, p.y() / factor)
                              : picture.pixel(2 * p.x() + 1, 2 * p.y());
            if (out.pixel(x, y) != want)
                QFAIL(qPrintable(QString("(%1, %2) is %3, want %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(out.pixel(x, y), 8, 16)
                                     .arg(want, 8, 16)));
        }
}

QTEST_APPLESS_MAIN(TestArt)
#include "test_art.moc"
