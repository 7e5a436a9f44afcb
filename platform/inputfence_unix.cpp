// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputfence_unix.h"

#include <QGuiApplication>

namespace platform {

InputFence::InputFence(std::function<void(std::uint32_t)> answered) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        m_impl = makeX11Fence(std::move(answered));
    else if (platform.startsWith(QLatin1String("wayland")))
        m_impl = makeWaylandFence(std::move(answered));
}

InputFence::~InputFence() = default;

bool InputFence::available() const { return m_impl != nullptr; }

void InputFence::ask() {
    if (m_impl)
        m_impl->ask();
}

} // namespace platform
