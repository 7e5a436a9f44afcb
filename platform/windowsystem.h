// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the program needs to know of the window system that Qt does not tell it: whether
// the display answers before Qt connects to it, which top-level windows another client
// destroyed, and the session buses the user has without an address set. X11 and Wayland
// on Linux (windowsystem_x11.cpp); on Windows (windowsystem_win.cpp) there is no display to
// connect to, no other program can destroy our windows and there is no session bus.
#pragma once

#include <QByteArray>

#include <functional>

class QWidget;

namespace platform {

// How a connection of the program's own to the display went.
enum class DisplayConnection {
    Answered, // the display took the connection and answered a request on it
    Unnamed,  // nothing names a display to connect to
    Failed,   // no server there, or it refused the program
};

// Connects to the X display `display` names as DISPLAY does (empty: DISPLAY), sends one
// request, and disconnects. Waits as long as the server takes to answer.
DisplayConnection connectToX11Display(const QByteArray& display);

// Connects to the Wayland compositor WAYLAND_DISPLAY names (or wayland-0), waits for one
// round trip, and disconnects. Waits as long as the compositor takes to answer.
DisplayConnection connectToWaylandDisplay();

// Calls `lost`, from the event loop, with each top-level widget whose native window
// another client destroyed; Qt itself goes on treating such a window as shown.
void watchWindowsDestroyedOutside(std::function<void(QWidget* window)> lost);

// The address of the session bus that a bus launched for the display announces there, as
// dbus-launch does for the user on this machine; empty when there is none or no display.
// `display` names it as DISPLAY does; empty means DISPLAY.
QByteArray sessionBusOnDisplay(const QByteArray& display);

// Whether $XDG_RUNTIME_DIR/bus is a socket owned by the user: the user's bus (systemd's),
// which the bus library takes by itself when no session bus address is set.
bool userBusInRuntimeFolder();

} // namespace platform
