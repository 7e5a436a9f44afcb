// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The input fence on Linux: one implementation per window system Qt may be using, chosen
// when the fence is made (inputfence_unix.cpp). Each makes its own round trip on the
// connection Qt reads input from, so that the answer comes after the input sent before it.
#pragma once

#include "platform/inputfence.h"

namespace platform {

struct InputFence::Impl {
    virtual ~Impl() = default;
    virtual void ask() = 0;
};

// Null when the window system is not the one asked for, or its connection cannot be had.
std::unique_ptr<InputFence::Impl> makeX11Fence(std::function<void(std::uint32_t)> answered);
std::unique_ptr<InputFence::Impl> makeWaylandFence(std::function<void(std::uint32_t)> answered);

} // namespace platform
