// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/ranges.h"

#include <stdexcept>
#include <string>

namespace meter {

void SelectRange(Controls& controls, int k) {
    if (k < 1 || k > kRangeCount)
        throw std::out_of_range("range " + std::to_string(k) + " does not exist");
    const RangeSpec& row = kRanges[static_cast<std::size_t>(k - 1)];
    for (const RangeSpec& r : kRanges)
        controls.setButtonDown(r.button, r.button == row.button);
    for (const RangeSpec& r : kRanges)
        controls.setItemChecked(r.item, r.item == row.item);
    controls.setPanelText(1, row.resolution);
    controls.setOverlayVisible(Overlay::Image10, row.k);
    controls.setOverlayVisible(Overlay::Image11, row.M);
    controls.setOverlayVisible(Overlay::Image12, row.zero5);
    controls.setOverlayVisible(Overlay::Image13, row.zero6);
}

} // namespace meter
