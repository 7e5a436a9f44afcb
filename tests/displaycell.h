// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the program back from screen pixels, for the tests that watch the real program
// from outside: a 16 x 22 display cell, and where the target field is on the screen.
#pragma once

#include "art/patterns.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <QString>

// "0".."9", "," or " " from the glyph list, or a fixed picture: "F", "=", "H", "z", "k",
// "M", "_" (blank) or "o" (overlay zero); "?" when it matches nothing.
inline QString readCell(const QImage& cell) {
    const art::CellReading* reading = art::readCellPicture(cell);
    if (!reading)
        return "?";
    if (reading->fixed && reading->shows == ' ')
        return "_";
    if (reading->fixed && reading->shows == '0')
        return "o";
    return QString(QChar(reading->shows));
}

// The whole screen as the X server shows it.
inline QImage screenshot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The target field's top-left corner on the screen, or (-1, -1): its frame's top edge is a
// run of 205 cyan pixels starting two pixels in from the corner.
inline QPoint findTargetField(const QImage& screen) {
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

// The middle of two toolbar buttons, from the target field's top-left corner: a click
// whose effect is known, to check that input reaches the program at all.
constexpr QPoint kRangeButton20Hz(11, -91);
constexpr QPoint kRangeButton200Hz(34, -91);
