// The glyph list's twelve glyphs and the display's fixed cell pictures, as dot patterns
// and as rendered images. Which cell shows what is decided by the main window.
#pragma once

#include "art/dotmatrix.h"

#include <QImage>

namespace art {

inline constexpr int kGlyphCount = 12; // digits 0-9, comma, blank

extern const std::array<Pattern, kGlyphCount> kGlyphPatterns;

enum class CellPicture { F, Equals, H, z, k, M, Blank, Zero };
extern const Pattern& patternOf(CellPicture picture);

// Glyph i of the glyph list, unlit dots in the list's grey.
QImage glyph(int index);
// A fixed cell picture, unlit dots in mid-grey.
QImage cellPicture(CellPicture picture);

} // namespace art
