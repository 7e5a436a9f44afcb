// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/targetfield.h"

#include "art/dotmatrix.h"

namespace art {

QImage targetField() {
    QImage image(kTargetWidth, kTargetHeight, QImage::Format_RGB32);
    image.fill(kBlack);
    for (int x = 2; x <= 206; ++x) {
        image.setPixel(x, 2, kLit);
        image.setPixel(x, 54, kLit);
    }
    for (int y = 2; y <= 54; ++y) {
        image.setPixel(2, y, kLit);
        image.setPixel(206, y, kLit);
    }
    // Each triangle: a base 11 pixels long, one pixel narrower per side per step, 6 steps.
    for (int step = 0; step <= 5; ++step) {
        for (int d = -5 + step; d <= 5 - step; ++d) {
            image.setPixel(104 + d, 6 + step, kLit);  // top, tip (104, 11)
            image.setPixel(104 + d, 50 - step, kLit); // bottom, tip (104, 45)
            image.setPixel(6 + step, 29 + d, kLit);   // left, tip (11, 29)
            image.setPixel(202 - step, 29 + d, kLit); // right, tip (197, 29)
        }
    }
    return image;
}

} // namespace art
