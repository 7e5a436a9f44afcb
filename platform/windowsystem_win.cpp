// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/windowsystem.h"

namespace platform {

DisplayConnection connectToX11Display(const QByteArray&) { return DisplayConnection::Failed; }

DisplayConnection connectToWaylandDisplay() { return DisplayConnection::Failed; }

void watchWindowsDestroyedOutside(std::function<void(QWidget*)>) {}

QByteArray sessionBusOnDisplay(const QByteArray&) { return {}; }

bool userBusInRuntimeFolder() { return false; }

} // namespace platform
