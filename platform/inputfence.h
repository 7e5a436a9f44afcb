// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Asks the window system to confirm that every input event it had sent before the ask has
// reached the program, and reports the answer with the window system's own time at the
// ask (0 when it gives none). On X11 (inputfence_x11.cpp) a property change on a small
// window of our own makes the round trip: events and replies on one connection arrive in
// order, and the notice carries the server's time. On Wayland (inputfence_wayland.cpp)
// wl_display.sync does the same, without a time. Elsewhere (inputfence_win.cpp) there is
// no such answer and `available()` is false.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class InputFence {
public:
    // `answered` runs from the event loop, once for each ask, in order, after the input
    // events that came before the answer have been delivered.
    explicit InputFence(std::function<void(std::uint32_t time)> answered);
    ~InputFence();
    InputFence(const InputFence&) = delete;
    InputFence& operator=(const InputFence&) = delete;

    bool available() const;
    void ask();

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
