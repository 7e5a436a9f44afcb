// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The display's reading as a sentence for assistive technology, made from the nine
// characters a sighted user sees on it. It reads no controls; forms/ says what is shown.
#pragma once

#include <string>

namespace meter {

// `shown` holds one character per display position 1 to 9, overlays included: a digit,
// ',', a letter or '=', and ' ' for a cell with all dots unlit. Positions 1-2 are the
// legend, 3-6 the number (reading cells and fixed zeros), 7-9 the unit.
// "F=150 kHz" for "F=150 kHz"; "F=7 Hz" for "F= 7   Hz"; leading zeros of the number
// are dropped; when both reading cells are blank the number reads "--" ("F=-- kHz").
std::string SpokenReading(const std::string& shown);

// The same reading as a person says it, figure and unit: "150 kHz", "7 Hz". Blank
// reading cells after a gate mean the count fell below the previous gate's, and read as
// kBlankGateAloud.
std::string ReadingAloud(const std::string& shown);

// One word, said well within a gate: the count fell, so there is no figure to give.
inline constexpr const char* kBlankGateAloud = "Spadek";

} // namespace meter
