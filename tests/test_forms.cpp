// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "app/identity.h"
#include "art/icons.h"
#include "art/patterns.h"
#include "kit/application.h"
#include "kit/format.h"
#include "kit/image.h"
#include "kit/imagelist.h"
#include "kit/label.h"
#include "kit/statusbar.h"
#include "kit/timer.h"
#include "meter/schedule.h"
#include "platform/memory.h"
#include "realgates.h"

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Saves a grab for a human to look at when ZELVAN_DUMP names a folder.
void dump(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("ZELVAN_DUMP");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

void waitDoubleClickOut() {
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
}

QImage grabbed(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Checks the one-pixel edge around `r` in `shot`: light on top and left and shadow on
// bottom and right when raised, the other way round when lowered. The top-right and
// bottom-left corners belong to the right and bottom sides.
void verifyEdge(const QImage& shot, QRect r, bool raised, const QPalette& palette) {
    const QRgb light = palette.color(QPalette::Light).rgb();
    const QRgb dark = palette.color(QPalette::Dark).rgb();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (x != r.left() && x != r.right() && y != r.top() && y != r.bottom())
                continue;
            const bool bottomOrRight = x == r.right() || y == r.bottom();
            QVERIFY2(shot.pixel(x, y) == (bottomOrRight == raised ? dark : light),
                     qPrintable(QString("pixel (%1, %2)").arg(x).arg(y)));
        }
}

// Whether a tool button is drawn pressed: its outer top-left corner is in the shadow colour.
bool looksDown(QWidget* button) {
    return grabbed(button).pixel(0, 0) == button->palette().color(QPalette::Shadow).rgb();
}

// Contrast ratio of two colours as WCAG 2 defines it.
double contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A desktop's colours as a palette: the roles given, the rest derived by Qt from the button
// and window colours.
QPalette desktopPalette(QColor window, QColor button, QColor text, std::optional<QColor> light) {
    QPalette palette(button, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        palette.setColor(role, text);
    if (light)
        palette.setColor(QPalette::Light, *light);
    return palette;
}

} // namespace

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Main window
    void mainGeometry();
    void mainStartState();
    void startDisplayPixels();
    void edges();
    void toolbarDownFollowsPresses();
    void rangeFromToolbarAndMenu_data();
    void rangeFromToolbarAndMenu();
    void menuAccessKeys_data();
    void menuAccessKeys();
    void countingThroughTheWindow();
    void lateTickCountsByInputTime();
    void readingWithRangeSix();
    void readmePicture();
    void helpTwiceIsOneWindow();
    void rangeAndHelpKeys_data();
    void rangeAndHelpKeys();
    void keysInOpenRangeList_data();
    void keysInOpenRangeList();
    void listUnderRestingPointer_data();
    void listUnderRestingPointer();
    void windowUnderRestingPointer_data();
    void windowUnderRestingPointer();
    void failingHandlerReportsAndCarriesOn();

    // All three windows
    void designFont();
    void statusBarFont();
    void buttonFaceBackground();
    void rangeLabelsReadable_data();
    void rangeLabelsReadable();
};

void TestForms::initTestCase() {
    kit::setUpLook(*qApp);
    kit::setIdentity(*qApp, app::identity());
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form3 = new TForm3;
}

void TestForms::cleanupTestCase() {
    delete Form3;
    delete Form2;
    delete Form1;
}

void TestForms::init() {
    // The gates close when the test says; a tick of their own would race the checks.
    Form1->Timer1->setEnabled(false);
}

void TestForms::mainGeometry() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    dump(Form1, "main");
    QCOMPARE(Form1->windowTitle(), QString("Zelvan"));
    QCOMPARE(Form1->centralWidget()->geometry().size(), QSize(225, 184));
    QCOMPARE(Form1->centralWidget()->y(), Form1->MainMenu1->height());
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
    QVERIFY(!(Form1->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(Form1->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!Form1->windowIcon().isNull());
    const struct {
        QWidget* w;
        QRect r;
    } places[] = {
        {Form1->ToolBar1, {0, 0, 225, 29}},     {Form1->ToolButton1, {0, 2, 8, 22}},
        {Form1->ToolButton3, {8, 2, 23, 22}},   {Form1->ToolButton4, {31, 2, 23, 22}},
        {Form1->ToolButton5, {54, 2, 23, 22}},  {Form1->ToolButton6, {77, 2, 23, 22}},
        {Form1->ToolButton7, {100, 2, 23, 22}}, {Form1->ToolButton8, {123, 2, 23, 22}},
        {Form1->ToolButton9, {146, 2, 23, 22}}, {Form1->Panel1, {8, 40, 209, 57}},
        {Form1->Panel2, {8, 8, 193, 41}},       {Form1->Image1, {8, 8, 16, 22}},
        {Form1->Image2, {28, 8, 16, 22}},       {Form1->Image3, {48, 8, 16, 22}},
        {Form1->Image4, {68, 8, 16, 22}},       {Form1->Image5, {88, 8, 16, 22}},
        {Form1->Image6, {108, 8, 16, 22}},      {Form1->Image7, {128, 8, 16, 22}},
        {Form1->Image8, {148, 8, 16, 22}},      {Form1->Image9, {168, 8, 16, 22}},
        {Form1->Image10, {128, 8, 16, 22}},     {Form1->Image11, {128, 8, 16, 22}},
        {Form1->Image12, {88, 8, 16, 22}},      {Form1->Image13, {108, 8, 16, 22}},
        {Form1->Image14, {8, 104, 209, 57}},    {Form1->StatusBar1, {0, 165, 225, 19}},
    };
    for (const auto& p : places)
        QVERIFY2(p.w->geometry() == p.r, qPrintable(p.w->objectName()));
    QCOMPARE(Form1->Label1->pos(), QPoint(112, 104));
    QCOMPARE(Form1->Label2->pos(), QPoint(112, 120));
    QCOMPARE(Form1->Label3->pos(), QPoint(112, 136));
    QCOMPARE(Form1->Image14->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!Form1->StatusBar1->isSizeGripEnabled());
    // The first panel's caption fits inside its edges.
    const QLabel* first = kit::statusPanel(Form1->StatusBar1, 0);
    QVERIFY(QFontMetrics(first->font()).horizontalAdvance(first->text()) <= first->width());
    QCOMPARE(Form1->Timer1->interval(), 1000);
}

void TestForms::mainStartState() {
    // The range buttons: icons in range order, the range as name and tip, the first Down.
    kit::ToolButton* buttons[] = {Form1->ToolButton3, Form1->ToolButton4, Form1->ToolButton5,
                                  Form1->ToolButton6, Form1->ToolButton7, Form1->ToolButton8,
                                  Form1->ToolButton9};
    const char* names[] = {"20 Hz", "200 Hz", "2 kHz", "20 kHz", "200 kHz", "2 MHz", "20 MHz"};
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(buttons[i]->isChecked(), i == 0);
        const QAccessible::State state = QAccessible::queryAccessibleInterface(buttons[i])->state();
        QVERIFY(state.checkable);
        QCOMPARE(bool(state.checked), i == 0);
        QCOMPARE(buttons[i]->accessibleName(), QString(names[i]));
        QCOMPARE(buttons[i]->toolTip(), QString(names[i]));
        QCOMPARE(buttons[i]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                 art::rangeIcon(i).convertToFormat(QImage::Format_ARGB32));
    }
    QVERIFY(Form1->N20Hz1->isChecked());
    QVERIFY(!Form1->N2MHz1->isChecked());
    QCOMPARE(kit::statusPanel(Form1->StatusBar1, 0)->text(), QString("Rozdzielczość:"));
    QCOMPARE(kit::statusPanel(Form1->StatusBar1, 1)->text(), QString("1Hz"));
    for (auto* overlay : {Form1->Image10, Form1->Image11, Form1->Image12, Form1->Image13})
        QVERIFY(overlay->isHidden());
    for (auto* label : {Form1->Label1, Form1->Label2, Form1->Label3})
        QVERIFY(label->isHidden());
    QCOMPARE(Form1->Label1->caption(), QString("0"));
    QCOMPARE(Form1->Label2->caption(), QString("0"));
    QCOMPARE(Form1->Label3->caption(), QString("qqqqq"));
    QCOMPARE(Form1->ImageList1->count(), 12);
    QCOMPARE(Form1->ImageList2->count(), 7);
}

void TestForms::startDisplayPixels() {
    // F, =, five blank cells, H, z, read back from the panel's own pixels.
    const QImage panel = grabbed(Form1->Panel2);
    using art::CellPicture;
    const CellPicture expected[] = {CellPicture::F,     CellPicture::Equals, CellPicture::Blank,
                                    CellPicture::Blank, CellPicture::Blank,  CellPicture::Blank,
                                    CellPicture::Blank, CellPicture::H,      CellPicture::z};
    for (int i = 0; i < 9; ++i) {
        const QImage cell = panel.copy(8 + 20 * i, 8, 16, 22);
        QCOMPARE(cell, art::cellPicture(expected[i]).convertToFormat(QImage::Format_RGB32));
    }
    QCOMPARE(panel.pixel(100, 4), 0xFF000000u); // black face between cells
    const QImage field = grabbed(Form1->Image14);
    QCOMPARE(field.pixel(104, 11), 0xFF00FFFFu);
    QCOMPARE(field.pixel(0, 0), 0xFF000000u);
}

void TestForms::edges() {
    const QPalette& palette = Form1->palette();
    // The toolbar's etched border: a lowered edge with a raised one inside it.
    const QImage bar = grabbed(Form1->ToolBar1);
    verifyEdge(bar, QRect(0, 0, 225, 29), false, palette);
    verifyEdge(bar, QRect(1, 1, 223, 27), true, palette);
    verifyEdge(grabbed(Form1->Panel1), QRect(0, 0, 209, 57), true, palette);
    const QImage face = grabbed(Form1->Panel2);
    verifyEdge(face, QRect(0, 0, 193, 41), false, palette);
    QCOMPARE(face.pixel(1, 1), 0xFF000000u);
    // Status panels: lowered, 2 px apart and 2 px below the bar's top, the last to the end.
    const QImage status = grabbed(Form1->StatusBar1);
    verifyEdge(status, QRect(0, 2, 78, 17), false, palette);
    verifyEdge(status, QRect(80, 2, 145, 17), false, palette);
    const QRgb face3d = palette.color(QPalette::Button).rgb();
    for (QPoint p : {QPoint(0, 0), QPoint(224, 1), QPoint(78, 10), QPoint(79, 18)})
        QCOMPARE(status.pixel(p), face3d);
}

void TestForms::toolbarDownFollowsPresses() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QWindow* window = Form1->windowHandle();
    const auto at = [](QWidget* button) { return button->mapTo(Form1, QPoint(11, 11)); };
    const auto downOnly = [](QWidget* down) {
        for (QWidget* b :
             {Form1->ToolButton3, Form1->ToolButton4, Form1->ToolButton5, Form1->ToolButton6,
              Form1->ToolButton7, Form1->ToolButton8, Form1->ToolButton9})
            if (looksDown(b) != (b == down))
                return false;
        return true;
    };
    QVERIFY(downOnly(Form1->ToolButton3));
    // Held, the pressed button looks pressed and the Down one stays Down.
    QTest::mousePress(window, Qt::LeftButton, {}, at(Form1->ToolButton5));
    QVERIFY(looksDown(Form1->ToolButton5));
    QVERIFY(looksDown(Form1->ToolButton3));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(Form1->ToolButton5));
    QVERIFY(downOnly(Form1->ToolButton5));
    waitDoubleClickOut();
    // A click on the Down button leaves it Down.
    QTest::mouseClick(window, Qt::LeftButton, {}, at(Form1->ToolButton5));
    QVERIFY(downOnly(Form1->ToolButton5));
    waitDoubleClickOut();
    QTest::mouseClick(window, Qt::LeftButton, {}, at(Form1->ToolButton3));
    QVERIFY(downOnly(Form1->ToolButton3));
    waitDoubleClickOut();
}

void TestForms::rangeFromToolbarAndMenu_data() {
    QTest::addColumn<int>("range");
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("overlays");
    const char* panels[] = {"1Hz", "10Hz", "100Hz", "1kHz", "10kHz", "100kHz", "1MHz"};
    const char* overlays[] = {"----", "--0-", "--00", "k---", "k-0-", "k-00", "-M--"};
    for (int r = 1; r <= 7; ++r)
        for (bool menu : {false, true})
            QTest::addRow("range %d from %s", r, menu ? "menu" : "toolbar")
                << r << menu << panels[r - 1] << overlays[r - 1];
}

void TestForms::rangeFromToolbarAndMenu() {
    QFETCH(int, range);
    QFETCH(bool, fromMenu);
    QFETCH(QString, panel);
    QFETCH(QString, overlays);
    kit::ToolButton* buttons[] = {Form1->ToolButton3, Form1->ToolButton4, Form1->ToolButton5,
                                  Form1->ToolButton6, Form1->ToolButton7, Form1->ToolButton8,
                                  Form1->ToolButton9};
    QAction* items[] = {Form1->N20Hz1,   Form1->N200Hz1, Form1->N2kHz1, Form1->N20kHz1,
                        Form1->N200kHz1, Form1->N2MHz1,  Form1->N20MHz1};
    Form1->Label1->setCaption("3");
    if (fromMenu)
        items[range - 1]->trigger();
    else
        QTest::mouseClick(buttons[range - 1], Qt::LeftButton);
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(buttons[i]->isChecked(), i == range - 1);
        QCOMPARE(items[i]->isChecked(), i == range - 1);
    }
    QCOMPARE(kit::statusPanel(Form1->StatusBar1, 1)->text(), panel);
    const QString shown =
        QString(Form1->Image10->isHidden() ? "-" : "k") + (Form1->Image11->isHidden() ? "-" : "M") +
        (Form1->Image12->isHidden() ? "-" : "0") + (Form1->Image13->isHidden() ? "-" : "0");
    QCOMPARE(shown, overlays);
    QCOMPARE(Form1->Label1->caption(), QString("3")); // counting untouched
    Form1->Label1->setCaption("0");
    Form1->N20Hz1Click();
}

void TestForms::menuAccessKeys_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("bar") << "MainMenu1" << QStringList{"&Plik", "&Zakres", "P&omoc"};
    QTest::newRow("Plik") << "Plik1" << QStringList{"&Zamknij"};
    QTest::newRow("Zakres") << "Zakres1" << QStringList{"&20 Hz",   "2&00 Hz", "2 &kHz", "20 k&Hz",
                                                        "200 kH&z", "2 &MHz",  "20 MHz"};
    QTest::newRow("Pomoc") << "Pomoc1" << QStringList{"&Pomoc", "", "&O Programie..."};
}

void TestForms::menuAccessKeys() {
    QFETCH(QString, menu);
    QFETCH(QStringList, texts);
    QWidget* owner = Form1->findChild<QWidget*>(menu);
    QVERIFY(owner);
    QStringList actual;
    for (QAction* a : owner->actions())
        actual << (a->isSeparator() ? QString() : a->text());
    QCOMPARE(actual, texts);
}

void TestForms::countingThroughTheWindow() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->Label2->setCaption("0");
    QWindow* window = Form1->windowHandle();
    const QPoint field = Form1->Image14->mapTo(Form1, QPoint(100, 30));
    realgates::startGate(*Form1);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        realgates::click(window, b, field);
    realgates::doubleClick(window, Qt::LeftButton, field);
    // Presses on the display, the toolbar's empty end and the status bar do not count.
    for (QWidget* w :
         {static_cast<QWidget*>(Form1->Panel2), static_cast<QWidget*>(Form1->StatusBar1)})
        realgates::click(window, Qt::LeftButton, w->mapTo(Form1, QPoint(3, 3)));
    realgates::click(window, Qt::LeftButton, Form1->ToolBar1->mapTo(Form1, QPoint(200, 10)));
    QCOMPARE(Form1->Label1->caption(), QString("5"));
    QVERIFY(realgates::closeGate(*Form1));
    QCOMPARE(Form1->Label1->caption(), QString("0"));
    QCOMPARE(Form1->Label2->caption(), QString("5"));
    QCOMPARE(grabbed(Form1->Image4), art::glyph(5).convertToFormat(QImage::Format_RGB32));
    QCOMPARE(grabbed(Form1->Image3),
             art::cellPicture(art::CellPicture::Blank).convertToFormat(QImage::Format_RGB32));
}

// With the gate timer running, the program busy past the end of the first gate while
// presses come in: each counts in the gate its input time falls in, and the late tick
// closes the first gate at its scheduled end. The presses carry times on the monotonic
// clock, as X11's do.
void TestForms::lateTickCountsByInputTime() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->Label1->setCaption("0");
    Form1->Label2->setCaption("0");
    const auto press = [](qint64 at) {
        const QPointF p(100, 30);
        QMouseEvent event(QEvent::MouseButtonPress, p, Form1->Image14->mapToGlobal(p),
                          Qt::LeftButton, Qt::LeftButton, {});
        event.setTimestamp(quint64(at));
        QApplication::sendEvent(Form1->Image14, &event);
    };
    Form1->Timer1->setEnabled(true);
    const qint64 end = Form1->Timer1->startedMs() + 1000;
    // The first press sets the input clock's offset: the time between its stamp and its
    // handling, a few ms at most. The others lie well clear of the gate's end on either
    // side, all stamped before the tick is handled, 400 ms late.
    press(meter::Now());
    while (meter::Now() < end + 400) {
    }
    for (const qint64 at : {end - 300, end - 150, end + 150, end + 300})
        press(at);
    QCOMPARE(Form1->Label1->caption(), QString("3")); // the last two wait for their gate
    QTRY_COMPARE(Form1->Label2->caption(), QString("3"));
    QCOMPARE(Form1->Label1->caption(), QString("2"));
    QCOMPARE(grabbed(Form1->Image4), art::glyph(3).convertToFormat(QImage::Format_RGB32));
    Form1->Timer1->setEnabled(false);
}

void TestForms::readingWithRangeSix() {
    Form1->Label2->setCaption("0");
    Form1->Label1->setCaption("15");
    Form1->ToolButton8Click();
    QVERIFY(realgates::closeGate(*Form1));
    const QImage panel = grabbed(Form1->Panel2);
    dump(Form1->Panel2, "range6-15");
    const QImage expected[] = {art::cellPicture(art::CellPicture::F),
                               art::cellPicture(art::CellPicture::Equals),
                               art::glyph(1),
                               art::glyph(5),
                               art::cellPicture(art::CellPicture::Zero),
                               art::cellPicture(art::CellPicture::Zero),
                               art::cellPicture(art::CellPicture::k),
                               art::cellPicture(art::CellPicture::H),
                               art::cellPicture(art::CellPicture::z)};
    for (int i = 0; i < 9; ++i)
        QCOMPARE(panel.copy(8 + 20 * i, 8, 16, 22),
                 expected[i].convertToFormat(QImage::Format_RGB32));
    Form1->N20Hz1Click();
}

// The README opens with this window, reading 150 kHz in the 200 kHz range. The picture
// there must be what the program shows: ZELVAN_UPDATE_PICTURE=1 writes it anew. The menu
// bar's titles and the status panels' texts are drawn in the system's Liberation Sans,
// whose releases draw some glyphs differently (1.07 and 2.1 do): there the picture and the
// window need only both show text; every other pixel is compared.
void TestForms::readmePicture() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->Label2->setCaption("0");
    Form1->Label1->setCaption("15");
    Form1->ToolButton7Click();
    QVERIFY(realgates::closeGate(*Form1));
    QImage now = grabbed(Form1);
    Form1->N20Hz1Click();
    if (qEnvironmentVariable("ZELVAN_UPDATE_PICTURE") == "1")
        QVERIFY(now.save(ZELVAN_README_PICTURE));
    QImage picture = QImage(ZELVAN_README_PICTURE).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), now.size());
    QList<QRect> text;
    for (QAction* title : Form1->MainMenu1->actions())
        text << Form1->MainMenu1->actionGeometry(title).translated(
            Form1->MainMenu1->mapTo(Form1, QPoint()));
    for (int i = 0; i < 2; ++i) {
        const QLabel* panel = kit::statusPanel(Form1->StatusBar1, i);
        text << panel->contentsRect().translated(panel->mapTo(Form1, QPoint()));
    }
    for (QImage* image : {&picture, &now}) {
        for (const QRect& box : text) {
            // Text: a pixel of another colour than the box's corner.
            const QRgb ground = image->pixel(box.topLeft());
            bool inked = false;
            for (int y = box.top(); y <= box.bottom() && !inked; ++y)
                for (int x = box.left(); x <= box.right() && !inked; ++x)
                    inked = image->pixel(x, y) != ground;
            QVERIFY2(inked, qPrintable(QString("no text in (%1, %2) %3 x %4 of the %5")
                                           .arg(box.x())
                                           .arg(box.y())
                                           .arg(box.width())
                                           .arg(box.height())
                                           .arg(image == &now ? "window" : "picture")));
            QPainter(image).fillRect(box, Qt::magenta);
        }
    }
    QCOMPARE(now, picture);
}

void TestForms::helpTwiceIsOneWindow() {
    const int before = QApplication::topLevelWidgets().size();
    Form1->Pomoc2->trigger();
    Form1->Pomoc2->trigger();
    QVERIFY(Form3->isVisible());
    Form1->OProgramie1->trigger();
    QVERIFY(Form2->isVisible());
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    // The meter goes on while both are open.
    Form1->Label1->setCaption("0");
    Form1->Label2->setCaption("0");
    realgates::startGate(*Form1);
    realgates::click(Form1->Image14, Qt::LeftButton);
    QVERIFY(realgates::closeGate(*Form1));
    QCOMPARE(Form1->Label2->caption(), QString("1"));
    Form3->close();
    Form2->close();
}

// The keys that reach the ranges and Help without a menu; nothing on screen names them.
void TestForms::rangeAndHelpKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("range"); // 0: none chosen, Help opens
    for (int r = 1; r <= 7; ++r)
        QTest::addRow("key %d", r) << int(Qt::Key_0 + r) << r;
    QTest::newRow("F1") << int(Qt::Key_F1) << 0;
    QTest::newRow("8 does nothing") << int(Qt::Key_8) << 0;
}

void TestForms::rangeAndHelpKeys() {
    QFETCH(int, key);
    QFETCH(int, range);
    Form1->ToolButton4Click();
    Form3->hide();
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QTest::keyClick(Form1, Qt::Key(key));
    QAction* items[] = {Form1->N20Hz1,   Form1->N200Hz1, Form1->N2kHz1, Form1->N20kHz1,
                        Form1->N200kHz1, Form1->N2MHz1,  Form1->N20MHz1};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(items[i]->isChecked(), i + 1 == (range ? range : 2));
    QCOMPARE(Form3->isVisible(), key == Qt::Key_F1);
    for (QAction* item : items)
        QVERIFY(item->shortcut().isEmpty());
    Form3->hide();
    Form1->N20Hz1Click();
}

// The keys of the "Zakres" list opened with Alt+Z: its access keys pick their ranges, 20 MHz
// has none, and the arrows and Enter reach it.
void TestForms::keysInOpenRangeList_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("range"); // 0: none chosen, the list stays open
    QTest::newRow("M") << QList<int>{Qt::Key_M} << 6;
    QTest::newRow("7 does nothing") << QList<int>{Qt::Key_7} << 0;
    QTest::newRow("arrows and Enter")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,  Qt::Key_Down,
                      Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}
        << 7;
}

void TestForms::keysInOpenRangeList() {
    QFETCH(QList<int>, keys);
    QFETCH(int, range);
    Form1->ToolButton4Click();
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    auto* list = Form1->findChild<QMenu*>("Zakres1");
    QTest::keyClick(Form1, Qt::Key_Z, Qt::AltModifier);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->activeAction(), Form1->N20Hz1);
    for (int key : keys)
        QTest::keyClick(list, Qt::Key(key));
    QAction* items[] = {Form1->N20Hz1,   Form1->N200Hz1, Form1->N2kHz1, Form1->N20kHz1,
                        Form1->N200kHz1, Form1->N2MHz1,  Form1->N20MHz1};
    for (int i = 0; i < 7; ++i)
        QCOMPARE(items[i]->isChecked(), i + 1 == (range ? range : 2));
    QCOMPARE(list->isVisible(), range == 0);
    list->hide();
    Form1->N20Hz1Click();
}

// A list opened from the keyboard under a pointer that rests takes no press there: not on
// one of its items, not outside it. Once the pointer has moved, presses work as ever.
void TestForms::listUnderRestingPointer_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("onItem"); // the pointer rests on "2 MHz"; else off the list
    QTest::addColumn<bool>("moved");
    QTest::newRow("on an item, resting") << "Zakres1" << true << false;
    QTest::newRow("on an item, moved") << "Zakres1" << true << true;
    QTest::newRow("outside, resting") << "Pomoc1" << false << false;
    QTest::newRow("outside, moved") << "Pomoc1" << false << true;
}

void TestForms::listUnderRestingPointer() {
    QFETCH(QString, menu);
    QFETCH(bool, onItem);
    QFETCH(bool, moved);
    auto* list = Form1->findChild<QMenu*>(menu);
    QVERIFY(list);
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    const auto open = [&] {
        list->popup(Form1->MainMenu1->mapToGlobal(
            Form1->MainMenu1->actionGeometry(list->menuAction()).bottomLeft()));
        QTRY_VERIFY(list->isVisible());
    };
    // Where the list lies, learnt by opening it once with the pointer elsewhere.
    QCursor::setPos(Form1->mapToGlobal(QPoint(-50, -50)));
    open();
    const QPoint rest = onItem ? list->mapToGlobal(list->actionGeometry(Form1->N2MHz1).center())
                               : Form1->Image14->mapToGlobal(QPoint(100, 30));
    list->hide();
    QCursor::setPos(rest);
    open();
    QWindow* window = list->windowHandle();
    // Moved along the item by more than Qt's own list asks before it takes a click: Qt
    // 6.8's list, opened under the pointer, closes untouched on a click the pointer reached
    // with less (Qt 6.4's takes it).
    const QPoint clicked = moved ? rest + QPoint(QApplication::startDragDistance() + 2, 0) : rest;
    if (moved)
        QTest::mouseMove(window, list->mapFromGlobal(clicked));
    QTest::mouseClick(window, Qt::LeftButton, {}, list->mapFromGlobal(clicked));
    QCOMPARE(list->isVisible(), !moved);
    QCOMPARE(Form1->N2MHz1->isChecked(), onItem && moved);
    list->hide();
    Form1->N20Hz1Click();
}

// About and Help, opened from the keyboard over a pointer that rests, take no press
// there: About's button does not close it, Help's text does not take the focus. Once the
// pointer has moved, presses work as ever: the same press after the move shows that the
// presses reach the window and only the policy held them.
void TestForms::windowUnderRestingPointer_data() {
    QTest::addColumn<bool>("help"); // else About
    QTest::addColumn<bool>("moved");
    QTest::newRow("About's button, resting") << false << false;
    QTest::newRow("About's button, moved") << false << true;
    QTest::newRow("Help's text, resting") << true << false;
    QTest::newRow("Help's text, moved") << true << true;
}

void TestForms::windowUnderRestingPointer() {
    QFETCH(bool, help);
    QFETCH(bool, moved);
    kit::Form* form = help ? static_cast<kit::Form*>(Form3) : static_cast<kit::Form*>(Form2);
    QWidget* target = help ? static_cast<QWidget*>(Form3->Memo1->viewport())
                           : static_cast<QWidget*>(Form2->Button1);
    const auto open = [&] {
        form->showInFront();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    };
    // Where the window lies, learnt by opening it once with the pointer elsewhere.
    QCursor::setPos(form->mapToGlobal(QPoint(-50, -50)));
    open();
    const QPoint rest = target->mapToGlobal(target->rect().center());
    form->hide();
    QCursor::setPos(rest);
    open();
    if (help)
        Form3->Button1->setFocus();
    QWindow* window = form->windowHandle();
    const auto taken = [&] {
        return help ? Form3->focusWidget() == Form3->Memo1 : !Form2->isVisible();
    };
    const auto move = [&] {
        QTest::mouseMove(window, window->mapFromGlobal(rest + QPoint(3, 0)));
        QTest::mouseMove(window, window->mapFromGlobal(rest));
    };
    if (moved) {
        move();
    } else {
        // The signal: pulses that fall on the resting window.
        for (int i = 0; i < 4; ++i) {
            realgates::click(window, Qt::LeftButton, window->mapFromGlobal(rest));
            QVERIFY(form->isVisible());
        }
        QTest::qWait(100);
        QVERIFY(!taken());
        move();
    }
    realgates::click(window, Qt::LeftButton, window->mapFromGlobal(rest));
    QTRY_VERIFY(taken());
    form->hide();
}

void TestForms::failingHandlerReportsAndCarriesOn() {
    QStringList boxes;
    kit::setMessageSink([&](const QString& c, const QString& t) { boxes << c + "|" + t; });
    Form1->Timer1->setEnabled(true);
    Form1->Label1->setCaption("abc");
    realgates::click(Form1->Image14, Qt::LeftButton);
    QCOMPARE(boxes, QStringList{"Zelvan|'abc' is not a valid integer value."});
    QCOMPARE(Form1->Label1->caption(), QString("abc"));
    Form1->Label1->setCaption("0");
    realgates::click(Form1->Image14, Qt::LeftButton);
    QCOMPARE(Form1->Label1->caption(), QString("1"));
    // A real gate tick that fails is reported, and the gate goes on ticking: the gate that
    // could not close closes at the next tick with what it holds then.
    boxes.clear();
    bool sevenShown = false;
    const auto shown = connect(Form1->Image4, &kit::Image::pictureChanged, [&] {
        sevenShown = sevenShown || Form1->Image4->picture() == Form1->ImageList1->bitmapOf(7);
    });
    Form1->Label2->setCaption("xyz");
    QTRY_COMPARE(boxes, QStringList{"Zelvan|'xyz' is not a valid integer value."});
    Form1->Label2->setCaption("0");
    Form1->Label1->setCaption("7");
    QTRY_VERIFY(sevenShown);
    disconnect(shown);
    kit::setMessageSink({});
}

void TestForms::designFont() {
    // Families drawn with the design font's widths, so that every caption fits as designed.
    const QStringList alike{"Liberation Sans", "Arimo"};
    const bool haveAlike = QFontDatabase::hasFamily(alike[0]) || QFontDatabase::hasFamily(alike[1]);
    for (QWidget* form : std::initializer_list<QWidget*>{Form1, Form2, Form3}) {
        QCOMPARE(form->font().family(), QString("MS Sans Serif"));
        QCOMPARE(form->font().pixelSize(), 11);
        const QFontInfo used(form->font());
        QCOMPARE(used.pixelSize(), 11);
        if (QFontDatabase::hasFamily("MS Sans Serif"))
            QCOMPARE(used.family(), QString("MS Sans Serif"));
        else if (haveAlike)
            QVERIFY2(alike.contains(used.family()), qPrintable(used.family()));
    }
}

void TestForms::statusBarFont() {
    // This platform names no status-bar font of its own: the bar keeps the form's.
    QCOMPARE(Form1->StatusBar1->font(), Form1->font());
    // One that names it draws the bar in it, and the rest of the window in the form's.
    QFont own("DejaVu Sans");
    own.setPointSize(9);
    QApplication::setFont(own, "QStatusBar");
    {
        TForm1 form;
        QCOMPARE(form.StatusBar1->font().family(), own.family());
        QCOMPARE(form.StatusBar1->font().pointSize(), 9);
        QCOMPARE(kit::statusPanel(form.StatusBar1, 0)->font().family(), own.family());
        QCOMPARE(form.Panel1->font(), form.font());
    }
    QApplication::setFont(QApplication::font()); // drops the per-class fonts
}

// A top-level window fills itself with the Window colour unless told otherwise; the forms
// show the button face even where the two differ.
void TestForms::buttonFaceBackground() {
    const QPalette before = QApplication::palette();
    QPalette palette = before;
    const QColor face(0xD4, 0xD0, 0xC8);
    palette.setColor(QPalette::Window, QColor(0x80, 0x20, 0x20));
    palette.setColor(QPalette::Button, face);
    QApplication::setPalette(palette);
    TForm1 main;
    TForm2 about;
    TForm3 help;
    const struct {
        QMainWindow* form;
        QPoint at[2]; // client points that no control covers
    } places[] = {
        {&main, {{2, 33}, {220, 120}}},
        {&about, {{100, 150}, {300, 20}}},
        {&help, {{20, 200}, {300, 210}}},
    };
    for (const auto& place : places) {
        place.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(place.form));
        const QImage image = grabbed(place.form);
        for (QPoint at : place.at)
            QCOMPARE(QColor(image.pixel(place.form->centralWidget()->pos() + at)), face);
        place.form->hide();
    }
    QApplication::setPalette(before);
}

// The range buttons' labels stand out from the face they are drawn on by at least 4.5:1,
// measured in the drawn pixels: each button drawn with its label and without it, normal
// and Down; the pixels that differ are the label's, the same pixels of the bare button
// the face under them. The labels as designed in the default look; in two dark desktops'
// colours, with the window built under them as at start-up.
void TestForms::rangeLabelsReadable_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("designed"); // the labels keep the design's black
    QTest::newRow("default") << QApplication::palette() << true;
    // GNOME's Adwaita dark as Qt's GTK 3 theme reads it: window and button in the
    // insensitive background, Light that colour at 125 %, text the entry's.
    const QColor adwaita(0x32, 0x32, 0x32);
    QTest::newRow("Adwaita dark") << desktopPalette(adwaita, adwaita, Qt::white,
                                                    adwaita.lighter(125))
                                  << false;
    // KDE's Breeze Dark colour scheme: its window and button backgrounds and foreground.
    QTest::newRow("Breeze Dark") << desktopPalette(QColor(0x2a, 0x2e, 0x32),
                                                   QColor(0x31, 0x36, 0x3b),
                                                   QColor(0xfc, 0xfc, 0xfc), std::nullopt)
                                 << false;
}

void TestForms::rangeLabelsReadable() {
    QFETCH(QPalette, palette);
    QFETCH(bool, designed);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    TForm1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    kit::ToolButton* buttons[] = {main.ToolButton3, main.ToolButton4, main.ToolButton5,
                                  main.ToolButton6, main.ToolButton7, main.ToolButton8,
                                  main.ToolButton9};
    QCOMPARE(buttons[0]->palette().color(QPalette::Button), palette.color(QPalette::Button));
    // A window made before the colours changed follows them.
    QCOMPARE(grabbed(Form1->ToolButton4), grabbed(main.ToolButton4));
    // Each button normal (the next one Down) and Down, with its label, then bare.
    QImage shots[2][7][2];
    for (int bare = 0; bare < 2; ++bare) {
        for (int i = 0; i < 7; ++i)
            for (int down = 0; down < 2; ++down) {
                QTest::mouseClick(buttons[down ? i : (i + 1) % 7], Qt::LeftButton);
                QCOMPARE(looksDown(buttons[i]), bool(down));
                shots[bare][i][down] = grabbed(buttons[i]);
            }
        dump(main.ToolBar1, QString("toolbar-%1-%2").arg(QTest::currentDataTag()).arg(bare));
        for (kit::ToolButton* button : buttons)
            button->setIcon(QIcon());
    }
    for (int i = 0; i < 7; ++i) {
        const QImage picture = art::rangeIcon(i);
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) != 0;
        for (int down = 0; down < 2; ++down) {
            const QImage& label = shots[0][i][down];
            const QImage& bare = shots[1][i][down];
            int drawn = 0;
            double weakest = 21;
            for (int y = 0; y < label.height(); ++y)
                for (int x = 0; x < label.width(); ++x) {
                    if (label.pixel(x, y) == bare.pixel(x, y))
                        continue;
                    ++drawn;
                    weakest = std::min(weakest, contrast(label.pixel(x, y), bare.pixel(x, y)));
                    if (designed)
                        QCOMPARE(label.pixel(x, y), 0xFF000000u);
                }
            const QString where = QString("button %1, %2").arg(i + 1).arg(down ? "Down" : "normal");
            QVERIFY2(
                drawn == ink,
                qPrintable(
                    QString("%1: %2 label pixels drawn of %3").arg(where).arg(drawn).arg(ink)));
            QVERIFY2(weakest >= 4.5,
                     qPrintable(QString("%1: contrast %2:1").arg(where).arg(weakest, 0, 'f', 2)));
        }
    }
    QApplication::setPalette(before);
}

QTEST_MAIN(TestForms)
#include "test_forms.moc"
