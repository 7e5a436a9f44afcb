// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputfence.h"

namespace platform {

struct InputFence::Impl {};

InputFence::InputFence(std::function<void(std::uint32_t)>) {}
InputFence::~InputFence() = default;
bool InputFence::available() const { return false; }
void InputFence::ask() {}

} // namespace platform
