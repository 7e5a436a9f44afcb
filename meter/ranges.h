// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The seven measuring ranges as one table, and SelectRange, which applies a row to the
// toolbar, the range menu, the status panel and the overlays. Counting is not touched.
#pragma once

#include "meter/controls.h"

#include <array>

namespace meter {

struct RangeSpec {
    RangeButton button;
    int icon; // index in the toolbar's image list
    RangeItem item;
    const char* caption;     // menu item caption
    const char* resolution;  // status panel 1
    bool k, M, zero5, zero6; // Image10, Image11, Image12, Image13
};

inline constexpr int kRangeCount = 7;

// clang-format off
inline constexpr std::array<RangeSpec, kRangeCount> kRanges{{
    {RangeButton::ToolButton3, 0, RangeItem::N20Hz1,   "20 Hz",   "1Hz",    false, false, false, false},
    {RangeButton::ToolButton4, 1, RangeItem::N200Hz1,  "200 Hz",  "10Hz",   false, false, true,  false},
    {RangeButton::ToolButton5, 2, RangeItem::N2kHz1,   "2 kHz",   "100Hz",  false, false, true,  true },
    {RangeButton::ToolButton6, 3, RangeItem::N20kHz1,  "20 kHz",  "1kHz",   true,  false, false, false},
    {RangeButton::ToolButton7, 4, RangeItem::N200kHz1, "200 kHz", "10kHz",  true,  false, true,  false},
    {RangeButton::ToolButton8, 5, RangeItem::N2MHz1,   "2 MHz",   "100kHz", true,  false, true,  true },
    {RangeButton::ToolButton9, 6, RangeItem::N20MHz1,  "20 MHz",  "1MHz",   false, true,  false, false},
}};
// clang-format on

// Applies range k (1 to 7), setting every value whatever the current range.
// Throws std::out_of_range for any other k.
void SelectRange(Controls& controls, int k);
inline void SelectRange(Controls&& controls, int k) { SelectRange(controls, k); }

} // namespace meter
