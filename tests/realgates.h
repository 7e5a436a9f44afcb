// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the main window's gates the way the running program does: by its own gate timer
// in real time, with presses stamped on the gate clock as the window system stamps them.
// The timer stays stopped between the steps, so no gate closes while a test looks.
#pragma once

#include "forms/unit1.h"

#include "kit/image.h"
#include "kit/timer.h"
#include "meter/schedule.h"

#include <QSignalSpy>
#include <QtTest>

namespace realgates {

// A fresh gate starts now and runs for the timer's interval; presses stamped within it
// count in Label1.
inline void startGate(TForm1& form) {
    form.Timer1->setEnabled(true);
    form.Timer1->setEnabled(false);
}

// Runs the gate timer until a gate has closed and its reading is drawn. The schedule
// starts afresh, so what closes is what Label1 holds now.
[[nodiscard]] inline bool closeGate(TForm1& form) {
    QSignalSpy drawn(form.Image4, &kit::Image::pictureChanged);
    form.Timer1->setEnabled(true);
    const bool closed = drawn.wait(5000);
    form.Timer1->setEnabled(false);
    return closed;
}

// QTest stamps its mouse events from a clock of its own, a double-click interval further
// on for every click; the gates place presses by their stamps. This puts the next QTest
// event on the gate clock, a long way ahead of QTest's own.
inline void stampNow() {
    static const meter::Millis base = meter::Now() - (1 << 28);
    QTest::lastMouseTimestamp = static_cast<int>(meter::Now() - base);
}

inline void click(QWidget* widget, Qt::MouseButton button, QPoint at = {}) {
    stampNow();
    QTest::mouseClick(widget, button, {}, at);
}

inline void click(QWindow* window, Qt::MouseButton button, QPoint at) {
    stampNow();
    QTest::mouseClick(window, button, {}, at);
}

inline void doubleClick(QWindow* window, Qt::MouseButton button, QPoint at) {
    stampNow();
    QTest::mouseDClick(window, button, {}, at);
}

} // namespace realgates
