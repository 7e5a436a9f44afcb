// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "art/icons.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

// clang-format off
#include "art/icons/range0.xpm"
#include "art/icons/range1.xpm"
#include "art/icons/range2.xpm"
#include "art/icons/range3.xpm"
#include "art/icons/range4.xpm"
#include "art/icons/range5.xpm"
#include "art/icons/range6.xpm"
#include "art/icons/footprints.xpm"
#include "art/icons/book.xpm"
#include "art/icons/balloon.xpm"
#include "art/icons/mainicon.xpm"
// clang-format on

namespace art {

namespace {
// An XPM may load as a palette image, whose pixels are table indices; ARGB32 gives every picture
// one colour value with alpha per pixel.
QImage fromXpm(const char* const* xpm) {
    return QImage(xpm).convertToFormat(QImage::Format_ARGB32);
}
} // namespace

QImage rangeIcon(int index) {
    static const std::array<const char* const*, kRangeIconCount> xpms{
        range0, range1, range2, range3, range4, range5, range6};
    // Checked before the cast below, which would turn a negative index into a huge one.
    if (index < 0 || index >= kRangeIconCount)
        throw std::out_of_range("range icon " + std::to_string(index));
    return fromXpm(xpms[static_cast<std::size_t>(index)]);
}

QImage menuPicture(MenuPicture picture) {
    switch (picture) {
    case MenuPicture::Footprints: return fromXpm(footprints);
    case MenuPicture::Book: return fromXpm(book);
    case MenuPicture::Balloon: return fromXpm(balloon);
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    throw std::invalid_argument("unknown menu picture");
}

QImage withCornerTransparent(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // A null picture has no corner pixel to read.
    if (out.isNull())
        return out;
    // Taken before the loop, which clears this corner pixel too; the rest of the bottom row must
    // still be compared with the original colour.
    const QRgb key = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) == key)
                out.setPixel(x, y, 0);
    return out;
}

QImage programIcon() { return fromXpm(mainicon); }

QImage fitted(const QImage& picture, QSize size) {
    QImage out(size, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    // An empty picture would make the divisions below divide by zero.
    if (picture.isNull() || out.isNull())
        return out;
    // Whole division: a 16 x 16 picture in 40 x 40 gets factor 2 and a margin of 4. A 32 x 32 one
    // in 24 x 24 gets factor 0, which selects halving to 16 x 16, again with a margin of 4.
    const int factor = std::min(size.width() / picture.width(), size.height() / picture.height());
    const bool half = factor == 0;
    const QSize shown = half ? picture.size() / 2 : picture.size() * factor;
    // Negative when even the halved picture is too large: 32 x 32 into 10 x 10 gives -3, so the
    // target rectangle starts at 0 and the first column drawn is the halved picture's column 3.
    const QPoint offset((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2);
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    // Row by row: the window icon alone is asked for at every size the window system takes.
    // What falls outside `size` is left out.
    const QRect target = QRect(offset, shown) & out.rect();
    for (int y = target.top(); y <= target.bottom(); ++y) {
        const int v = y - offset.y();
        const auto* from =
            reinterpret_cast<const QRgb*>(source.constScanLine(half ? 2 * v : v / factor));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = target.left(); x <= target.right(); ++x) {
            const int u = x - offset.x();
            // The last halved column, u = width / 2 - 1, reads at most column width - 1, so the
            // added 1 stays inside the row.
            to[x] = from[half ? 2 * u + 1 : u / factor];
        }
    }
    return out;
}

} // namespace art
