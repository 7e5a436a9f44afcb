// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Renders a 5 x 7 dot pattern, given as "#"/"." rows, into a 16 x 22 display cell.
// It knows the cell format only; the patterns themselves live in patterns.cpp.
#pragma once

#include <QImage>

#include <array>

namespace art {

using Pattern = std::array<const char*, 7>;

inline constexpr int kCellWidth = 16;
inline constexpr int kCellHeight = 22;

inline constexpr QRgb kBlack = 0xFF000000;
inline constexpr QRgb kLit = 0xFF00FFFF;
// Unlit dots: mid-grey in the fixed cell pictures, its 5-bit-per-channel form in the glyph list.
inline constexpr QRgb kUnlitCell = 0xFF808080;
inline constexpr QRgb kUnlitGlyph = 0xFF7B7B7B;

// Every pixel of the result is opaque.
QImage renderDotMatrix(const Pattern& rows, QRgb unlit);

} // namespace art
