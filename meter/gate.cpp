// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/gate.h"

#include "meter/convert.h"

#include <limits>

namespace meter {

void Pulse(Controls& controls) {
    const std::int32_t n = StrToInt(controls.caption(Label::Label1));
    const std::int32_t next = n == std::numeric_limits<std::int32_t>::max() ? n : n + 1;
    controls.setCaption(Label::Label1, IntToStr(next));
}

std::string LatchGate(Controls& controls) {
    const std::int32_t previous = StrToInt(controls.caption(Label::Label2));
    const std::string latched = controls.caption(Label::Label1);
    const std::int32_t current = StrToInt(latched);
    controls.setCaption(Label::Label2, latched);
    controls.setCaption(Label::Label1, "0");
    return current < previous ? controls.caption(Label::Label3) : latched;
}

} // namespace meter
