// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a desktop application: one application id across the session, the
// desktop entry, the metainfo and the icons; the version from the build; the program
// icon on every window; the icon files the build made, read back pixel by pixel.
#include "app/identity.h"
#include "art/icons.h"
#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"
#include "kit/application.h"

#include <QFile>
#include <QImageReader>
#include <QWindow>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// The values of the desktop entry's keys, for the keys asked for.
QMap<QString, QString> desktopEntry(const QString& path, const QStringList& keys) {
    QFile file(path);
    QMap<QString, QString> values;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && keys.contains(line.left(eq)))
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

// The texts of the metainfo's elements, for the element names asked for.
QMap<QString, QString> metainfo(const QString& path, const QStringList& names) {
    QFile file(path);
    QMap<QString, QString> values;
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && names.contains(xml.name()))
            values.insert(xml.name().toString(), xml.readElementText());
    return values;
}

QImage programIcon() { return art::programIcon().convertToFormat(QImage::Format_ARGB32); }

// The hicolor sizes: each is the 32 x 32 art at a whole factor (0: half size, every second
// column from the second and every second row from the first), at `offset` on a
// transparent square.
struct IconRow {
    int side, factor, offset;
};
constexpr IconRow kIconRows[] = {{16, 0, 0}, {22, 0, 3}, {24, 0, 4},  {32, 1, 0},
                                 {48, 1, 8}, {64, 2, 0}, {128, 4, 0}, {256, 8, 0}};

} // namespace

class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void oneApplicationId();
    void versionFromBuild();
    void everyWindowCarriesProgramIcon();
    void hicolorIcons_data();
    void hicolorIcons();
    void windowsIcon();
};

void TestDesktop::oneApplicationId() {
    const QString id = QGuiApplication::desktopFileName();
    QVERIFY(QRegularExpression("^[a-z]+(\\.[a-z0-9]+)+\\.[A-Za-z0-9]+$").match(id).hasMatch());
    const auto entry =
        desktopEntry(ZELVAN_DIST_SOURCE "/" + id + ".desktop",
                     {"Name", "Exec", "Icon", "GenericName[pl]", "Comment[pl]", "StartupWMClass"});
    QCOMPARE(entry.value("Name"), QString("Zelvan"));
    QCOMPARE(entry.value("Exec"), QString("zelvan"));
    QCOMPARE(entry.value("Icon"), id);
    // The class the X11 window carries in WM_CLASS, which docks match to the entry.
    QCOMPARE(entry.value("StartupWMClass"), kit::applicationTitle());
    QVERIFY(!entry.value("GenericName[pl]").isEmpty());
    QVERIFY(!entry.value("Comment[pl]").isEmpty());
    const auto meta =
        metainfo(ZELVAN_DIST_SOURCE "/" + id + ".metainfo.xml", {"id", "launchable", "name"});
    QCOMPARE(meta.value("id"), id);
    QCOMPARE(meta.value("launchable"), id + ".desktop");
    QCOMPARE(meta.value("name"), QString("Zelvan"));
    for (const IconRow& row : kIconRows)
        QVERIFY(QFile::exists(QString(ZELVAN_ICONS "/%1x%1/apps/%2.png").arg(row.side).arg(id)));
}

// The program, the metainfo's newest release and the changelog's newest entry.
void TestDesktop::versionFromBuild() {
    QCOMPARE(QCoreApplication::applicationVersion(), QString(ZELVAN_VERSION));
    QFile meta(ZELVAN_DIST_SOURCE "/" + QGuiApplication::desktopFileName() + ".metainfo.xml");
    QVERIFY(meta.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&meta);
    while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::StartElement &&
                             xml.name() == QLatin1String("release")))
        ;
    QCOMPARE(xml.attributes().value("version").toString(), QString(ZELVAN_VERSION));
    QVERIFY(QDate::fromString(xml.attributes().value("date").toString(), Qt::ISODate).isValid());
    QFile changelog(ZELVAN_DIST_SOURCE "/changelog");
    QVERIFY(changelog.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(changelog.readLine()).section(' ', 1, 1),
             QString("(" ZELVAN_VERSION ")"));
}

void TestDesktop::everyWindowCarriesProgramIcon() {
    TForm1 form1;
    TForm2 form2;
    TForm3 form3;
    for (QWidget* form : std::initializer_list<QWidget*>{&form1, &form2, &form3}) {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QIcon icon = form->windowHandle()->icon();
        QCOMPARE(icon.pixmap(32).toImage().convertToFormat(QImage::Format_ARGB32), programIcon());
        form->hide();
    }
}

void TestDesktop::hicolorIcons_data() {
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("factor");
    QTest::addColumn<int>("offset");
    for (const IconRow& r : kIconRows)
        QTest::addRow("%dx%d", r.side, r.side) << r.side << r.factor << r.offset;
}

void TestDesktop::hicolorIcons() {
    QFETCH(int, side);
    QFETCH(int, factor);
    QFETCH(int, offset);
    const QString path = QString(ZELVAN_ICONS "/%1x%1/apps/%2.png")
                             .arg(side)
                             .arg(QGuiApplication::desktopFileName());
    const QImage icon = QImage(path).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(side, side));
    const QImage art = programIcon();
    const int picture = factor ? 32 * factor : 16;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int px = x - offset, py = y - offset;
            QRgb want = 0;
            if (px >= 0 && py >= 0 && px < picture && py < picture)
                want = factor ? art.pixel(px / factor, py / factor) : art.pixel(2 * px + 1, 2 * py);
            if (icon.pixel(x, y) != want)
                QFAIL(qPrintable(QString("pixel %1,%2 is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(icon.pixel(x, y), 8, 16)
                                     .arg(want, 8, 16)));
        }
}

void TestDesktop::windowsIcon() {
    QImageReader reader(ZELVAN_ICO);
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.read().convertToFormat(QImage::Format_ARGB32), programIcon());
}

int main(int argc, char** argv) {
    kit::Application application(argc, argv, app::identity());
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_desktop.moc"
