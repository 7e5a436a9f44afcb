// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The glyph list's twelve glyphs and the display's fixed cell pictures, as dot patterns
// and as rendered images. Which cell shows what is decided by the main window.
#pragma once

#include "art/dotmatrix.h"

#include <QImage>

#include <vector>

namespace art {

inline constexpr int kGlyphCount = 12; // digits 0-9, comma, blank

extern const std::array<Pattern, kGlyphCount> kGlyphPatterns;

enum class CellPicture { F, Equals, H, z, k, M, Blank, Zero };
extern const Pattern& patternOf(CellPicture picture);

// Glyph i of the glyph list, unlit dots in the list's grey.
QImage glyph(int index);
// A fixed cell picture, unlit dots in mid-grey.
QImage cellPicture(CellPicture picture);

// Every picture a display cell can hold and the character a reader sees in it: the
// glyphs first ('0'-'9', ',', ' ' for blank), then the fixed pictures ('F', '=', 'H', 'z',
// 'k', 'M', ' ' for blank, '0'). Pictures are compared as drawn, whatever their format.
struct CellReading {
    QImage picture; // in QImage::Format_RGB32
    char shows;
    bool fixed; // one of the fixed pictures, not a glyph of the list
};
const std::vector<CellReading>& cellReadings();
// The reading of `picture`, or nullptr for a picture that is none of the display's.
const CellReading* readCellPicture(const QImage& picture);

} // namespace art
