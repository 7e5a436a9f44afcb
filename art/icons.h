// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The small pictures: seven toolbar icons, three menu pictures and the 32 x 32 program
// icon, all kept as XPM text under icons/, and the one rule by which any of them is made
// larger or smaller. Platform icon resources are not handled here.
#pragma once

#include <QImage>
#include <QSize>

namespace art {

inline constexpr int kRangeIconCount = 7;

// Range number over unit, black on transparent, 16 x 16.
QImage rangeIcon(int index);

enum class MenuPicture { Footprints, Book, Balloon };

// 16 x 16, 16 colours, fully opaque: the bottom-left pixel's colour is the one to drop.
QImage menuPicture(MenuPicture picture);

// Returns the picture with every pixel of its bottom-left pixel's colour made transparent.
QImage withCornerTransparent(const QImage& picture);

// The 32 x 32 program icon.
QImage programIcon();

// `picture` on a transparent canvas of `size`, centred, each pixel repeated as a square by
// the largest whole factor that fits. Where the picture itself does not fit it is halved:
// every second column from the second and every second row from the first, the phase that
// keeps the program icon's display, dial and two of its three lamps. Never smoothed.
QImage fitted(const QImage& picture, QSize size);

} // namespace art
