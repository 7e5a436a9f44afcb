// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The control operations the meter logic needs from the main window, named after the
// window's own controls. No widget types appear here; forms/ adapts these to real widgets.
#pragma once

#include <cstddef>
#include <string>

namespace meter {

// The position of an enumerator in its enumeration, for indexing tables in the same order.
template <class E> constexpr std::size_t toIndex(E e) { return static_cast<std::size_t>(e); }

// The hidden labels that hold the meter's state as decimal text.
enum class Label { Label1, Label2, Label3 };

// The two reading cells of the display: tens and units.
enum class Cell { Image3, Image4 };

// The overlay cells: k and M over position 7, 0 over positions 5 and 6.
enum class Overlay { Image10, Image11, Image12, Image13 };

// Range buttons and range menu items, in range order.
enum class RangeButton {
    ToolButton3,
    ToolButton4,
    ToolButton5,
    ToolButton6,
    ToolButton7,
    ToolButton8,
    ToolButton9
};
enum class RangeItem { N20Hz1, N200Hz1, N2kHz1, N20kHz1, N200kHz1, N2MHz1, N20MHz1 };

class Controls {
public:
    virtual ~Controls() = default;

    virtual std::string caption(Label label) const = 0;
    virtual void setCaption(Label label, const std::string& text) = 0;

    virtual void setButtonDown(RangeButton button, bool down) = 0;
    virtual void setItemChecked(RangeItem item, bool checked) = 0;
    virtual void setPanelText(int panel, const std::string& text) = 0;
    virtual void setOverlayVisible(Overlay overlay, bool visible) = 0;
};

} // namespace meter
