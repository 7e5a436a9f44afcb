// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Menus and windows that a button press cannot reach by accident: a list or window that
// opens under a pointer that rests takes no press until the pointer moves. Presses from a
// device wired into the mouse keep coming while the user works the menus and windows from
// the keyboard; without this they would pick the item under the pointer, close the list,
// or click whatever of a window came to lie under the pointer. A list opened by a press
// is not held. Nothing is drawn.
#pragma once

class QMenu;
class QMenuBar;
class QWidget;

namespace kit {

// For every list of the bar, and the lists inside them.
void makePopupsSteady(QMenuBar* bar);
void makePopupsSteady(QMenu* menu);
// For a window and every widget in it at the time.
void makeWindowSteady(QWidget* window);

} // namespace kit
