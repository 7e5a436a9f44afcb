// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/reading.h"

#include <vector>

namespace meter {

namespace {

// Splits UTF-8 into characters. A byte that does not start a well-formed sequence is
// taken as a character of its own; it shows as blank like any other non-digit.
std::vector<char32_t> characters(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
        bool ok = i + extra < text.size() || extra == 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            ch = (ch << 6) | (next & 0x3F);
        }
        out.push_back(ok ? ch : lead);
        i += ok ? extra + 1 : 1;
    }
    return out;
}

} // namespace

int GlyphIndexOf(char32_t ch) {
    if (ch >= U'0' && ch <= U'9')
        return static_cast<int>(ch - U'0');
    return ch == U',' ? kCommaGlyph : kBlankGlyph;
}

char GlyphShows(int index) {
    if (index >= 0 && index <= 9)
        return static_cast<char>('0' + index);
    return index == kCommaGlyph ? ',' : ' ';
}

void ShowReading(const std::string& text, const CellDrawer& drawCellGlyph) {
    const std::vector<char32_t> chars = characters(text);
    const std::size_t n = chars.size();
    if (n == 0)
        return;
    if (n >= 2)
        drawCellGlyph(Cell::Image3, chars[n - 2]);
    drawCellGlyph(Cell::Image4, chars[n - 1]);
}

} // namespace meter
