// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reading display: draws the last two characters of a text into the tens and units
// cells as dot-matrix glyphs. It never touches the legend or overlay cells.
#pragma once

#include "meter/controls.h"

#include <functional>
#include <string>

namespace meter {

inline constexpr int kCommaGlyph = 10;
inline constexpr int kBlankGlyph = 11;

// Digits map to 0..9, the comma to 10, every other character to the blank glyph.
int GlyphIndexOf(char32_t ch);
// What glyph `index` shows: '0' to '9', ',' or ' ' for the blank glyph.
char GlyphShows(int index);

// Text is UTF-8. Empty text changes nothing; one character leaves the tens cell alone.
// The tens cell is drawn before the units cell, each through `drawCellGlyph`.
using CellDrawer = std::function<void(Cell cell, char32_t ch)>;
void ShowReading(const std::string& text, const CellDrawer& drawCellGlyph);

} // namespace meter
