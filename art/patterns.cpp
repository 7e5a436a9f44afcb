// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/patterns.h"

#include <stdexcept>
#include <utility>

namespace art {

// clang-format off
const std::array<Pattern, kGlyphCount> kGlyphPatterns{{
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}, // 0
    {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}, // 1
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}, // 2
    {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}, // 3
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}, // 4
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}, // 5
    {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}, // 6
    {"#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."}, // 7
    {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}, // 8
    {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}, // 9
    {".....", ".....", ".....", ".....", "..##.", "...#.", "..#.."}, // comma
    {".....", ".....", ".....", ".....", ".....", ".....", "....."}, // blank
}};

namespace {
// These six letters and signs are not in the glyph list, so no glyph index reaches them; they are
// drawn through patternOf. Like the glyphs, each needs seven rows of five characters, because the
// renderer reads exactly that many.
const Pattern kF      {"#####", "#....", "#....", "####.", "#....", "#....", "#...."};
const Pattern kEquals {".....", ".....", ".###.", ".....", ".###.", ".....", "....."};
const Pattern kH      {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};
const Pattern kZ      {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"};
const Pattern kK      {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."};
const Pattern kM      {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"};
} // namespace
// clang-format on

const Pattern& patternOf(CellPicture picture) {
    switch (picture) {
    case CellPicture::F: return kF;
    case CellPicture::Equals: return kEquals;
    case CellPicture::H: return kH;
    case CellPicture::z: return kZ;
    case CellPicture::k: return kK;
    case CellPicture::M: return kM;
    // Blank and Zero share their dots with glyphs 11 and 0, so reordering the glyph list would
    // change them here as well. Their images still differ from those glyphs, as cellPicture draws
    // the unlit dots in another grey.
    case CellPicture::Blank: return kGlyphPatterns[11];
    case CellPicture::Zero: return kGlyphPatterns[0];
    }
    // With no default case above, a compiler can warn of an enumerator left out of the switch; a
    // value outside the enumeration ends here.
    throw std::invalid_argument("unknown cell picture");
}

QImage glyph(int index) {
    // kGlyphCount itself is already out of range: the last valid index is 11, the blank.
    if (index < 0 || index >= kGlyphCount)
        throw std::out_of_range("glyph index " + std::to_string(index));
    return renderDotMatrix(kGlyphPatterns[static_cast<std::size_t>(index)], kUnlitGlyph);
}

QImage cellPicture(CellPicture picture) { return renderDotMatrix(patternOf(picture), kUnlitCell); }

const std::vector<CellReading>& cellReadings() {
    // Built on the first call and not changed afterwards, so the pointers that readCellPicture
    // hands out stay valid until the program's static objects are destroyed.
    static const std::vector<CellReading> readings = [] {
        std::vector<CellReading> out;
        // The character follows from the position in the glyph list: 7 gives '7', 10 the comma and
        // 11 a space.
        for (int i = 0; i < kGlyphCount; ++i)
            out.push_back({glyph(i),
                           i < 10    ? static_cast<char>('0' + i)
                           : i == 10 ? ','
                                     : ' ',
                           false});
        const std::pair<CellPicture, char> fixed[] = {
            {CellPicture::F, 'F'},     {CellPicture::Equals, '='}, {CellPicture::H, 'H'},
            {CellPicture::z, 'z'},     {CellPicture::k, 'k'},      {CellPicture::M, 'M'},
            {CellPicture::Blank, ' '}, {CellPicture::Zero, '0'}};
        // Marked as fixed, which is what tells the two readings of '0', and the two of a blank,
        // apart: the character is the same in both.
        for (const auto& [picture, ch] : fixed)
            out.push_back({cellPicture(picture).convertToFormat(QImage::Format_RGB32), ch, true});
        return out;
    }();
    return readings;
}

const CellReading* readCellPicture(const QImage& picture) {
    // QImage's comparison finds images of different formats unequal, so the picture is first
    // brought to the format the readings are kept in.
    const QImage drawn = picture.convertToFormat(QImage::Format_RGB32);
    // The order does not affect the result, since no two readings have the same pixels: the fixed
    // zero differs from glyph 0 in its unlit dots. A null picture equals none of them and gives
    // nullptr.
    for (const CellReading& reading : cellReadings())
        if (reading.picture == drawn)
            return &reading;
    return nullptr;
}

} // namespace art
