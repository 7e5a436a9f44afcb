// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/spoken.h"

#include <algorithm>

namespace meter {

namespace {

std::string withoutBlanks(const std::string& s) {
    std::string out;
    std::copy_if(s.begin(), s.end(), std::back_inserter(out), [](char c) { return c != ' '; });
    return out;
}

} // namespace

std::string SpokenReading(const std::string& shown) {
    const std::string cells = (shown + std::string(9, ' ')).substr(0, 9);
    const std::string legend = withoutBlanks(cells.substr(0, 2));
    std::string number = withoutBlanks(cells.substr(2, 4));
    const std::string unit = withoutBlanks(cells.substr(6, 3));
    if (cells[2] == ' ' && cells[3] == ' ')
        number = "--";
    else if (std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    return legend + number + (unit.empty() ? "" : " " + unit);
}

std::string ReadingAloud(const std::string& shown) {
    const std::string spoken = SpokenReading(shown);
    const std::size_t number = spoken.find('=') == std::string::npos ? 0 : spoken.find('=') + 1;
    if (spoken.compare(number, 2, "--") == 0)
        return kBlankGateAloud;
    return spoken.substr(number);
}

} // namespace meter
