// Menus that a button press cannot reach by accident: a list that opens under a pointer
// that rests takes no press until the pointer moves. Presses from a device wired into
// the mouse keep coming while the user works the menus from the keyboard; without this
// they would pick the item under the pointer or close the list. A list opened by a press
// is not held. Nothing is drawn.
#pragma once

class QMenu;
class QMenuBar;

namespace kit {

// For every list of the bar, and the lists inside them.
void makePopupsSteady(QMenuBar* bar);
void makePopupsSteady(QMenu* menu);

} // namespace kit
