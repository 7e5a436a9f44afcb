// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An in-memory stand-in for the main window's controls, recording what the meter sets.
#pragma once

#include "meter/controls.h"
#include "meter/reading.h"

#include <array>
#include <string>
#include <vector>

struct FakeControls : meter::Controls {
    static constexpr int kUntouched = -1; // a cell still showing its start picture

    std::array<std::string, 3> labels{"0", "0", "qqqqq"};
    std::array<int, 2> cells{kUntouched, kUntouched};
    int draws = 0;
    std::array<bool, 7> down{true, false, false, false, false, false, false};
    std::array<bool, 7> checked{true, false, false, false, false, false, false};
    std::array<std::string, 2> panels{"Rozdzielczość:", "1Hz"};
    std::array<bool, 4> overlays{};
    std::vector<std::string> log; // order of control writes, for ordering checks

    std::string caption(meter::Label l) const override { return labels[meter::toIndex(l)]; }
    void setCaption(meter::Label l, const std::string& text) override {
        labels[meter::toIndex(l)] = text;
        log.push_back("caption" + std::to_string(meter::toIndex(l) + 1));
    }
    // Draws into `cells` as the main window's DrawCellGlyph draws into its display cells.
    meter::CellDrawer drawer() {
        return [this](meter::Cell c, char32_t ch) {
            cells[meter::toIndex(c)] = meter::GlyphIndexOf(ch);
            ++draws;
        };
    }
    void setButtonDown(meter::RangeButton b, bool d) override {
        down[meter::toIndex(b)] = d;
        log.push_back("down");
    }
    void setItemChecked(meter::RangeItem i, bool c) override {
        checked[meter::toIndex(i)] = c;
        log.push_back("checked");
    }
    void setPanelText(int panel, const std::string& text) override {
        panels.at(static_cast<std::size_t>(panel)) = text;
        log.push_back("panel");
    }
    void setOverlayVisible(meter::Overlay o, bool v) override {
        overlays[meter::toIndex(o)] = v;
        log.push_back("overlay" + std::to_string(meter::toIndex(o)));
    }
};
