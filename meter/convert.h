// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Integer <-> decimal text conversion with the behaviour the meter's captions rely on:
// signed 32-bit decimal only, and an English error for anything else.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace meter {

class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Optional sign then decimal digits, within the signed 32-bit range; otherwise throws
// ConvertError("'TEXT' is not a valid integer value").
std::int32_t StrToInt(const std::string& text);
std::string IntToStr(std::int32_t value);

} // namespace meter
