// Reads a 16 x 22 display cell back from screen pixels, for the tests that watch the real
// program from outside. It knows only the art, not where a window puts its cells.
#pragma once

#include "art/patterns.h"

#include <QImage>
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
