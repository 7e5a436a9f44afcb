// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The pulse counter and the gate's latch: a pulse adds one to the running count, closing a
// gate latches it. Which gate a press belongs to is schedule.h's; showing is the window's.
#pragma once

#include "meter/controls.h"

#include <string>

namespace meter {

// One press on the target field. A count already at the 32-bit limit stays there.
void Pulse(Controls& controls);

// Latches the running count into Label2, restarts the count, and returns the text to
// show: the new count, or the blank pattern when the count fell.
std::string LatchGate(Controls& controls);

// For controls made on the spot, as the main window's handlers do.
inline void Pulse(Controls&& controls) { Pulse(controls); }
inline std::string LatchGate(Controls&& controls) { return LatchGate(controls); }

} // namespace meter
