// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/dotmatrix.h"

namespace art {

// Each dot is a 2 x 2 block on a 3-pixel pitch inside a one-pixel black border: column 4 covers x
// 13 and 14, row 6 covers y 19 and 20.
QImage renderDotMatrix(const Pattern& rows, QRgb unlit) {
    QImage image(kCellWidth, kCellHeight, QImage::Format_RGB32);
    image.fill(kBlack);
    for (int r = 0; r < 7; ++r) {
        for (int c = 0; c < 5; ++c) {
            const QRgb colour = rows[static_cast<std::size_t>(r)][c] == '#' ? kLit : unlit;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    image.setPixel(1 + 3 * c + dx, 1 + 3 * r + dy, colour);
        }
    }
    return image;
}

} // namespace art
