#include "art/patterns.h"

#include <stdexcept>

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
    case CellPicture::Blank: return kGlyphPatterns[11];
    case CellPicture::Zero: return kGlyphPatterns[0];
    }
    throw std::invalid_argument("unknown cell picture");
}

QImage glyph(int index) {
    if (index < 0 || index >= kGlyphCount)
        throw std::out_of_range("glyph index " + std::to_string(index));
    return renderDotMatrix(kGlyphPatterns[static_cast<std::size_t>(index)], kUnlitGlyph);
}

QImage cellPicture(CellPicture picture) { return renderDotMatrix(patternOf(picture), kUnlitCell); }

} // namespace art
