// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 209 x 57 target field picture: a cyan frame and four triangles pointing inwards on
// black. Only the picture; the press handling belongs to the picture control.
#pragma once

#include <QImage>

namespace art {

inline constexpr int kTargetWidth = 209;
inline constexpr int kTargetHeight = 57;

QImage targetField();

} // namespace art
