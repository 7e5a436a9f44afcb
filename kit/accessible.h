// What assistive technology sees of our controls: containers that leave their hidden
// children out, and read-outs (a widget shown as one object whose name is computed from
// what it shows). Nothing here changes what is drawn.
#pragma once

#include <QAccessible>
#include <QString>

#include <functional>

class QWidget;

namespace kit {

// Installs our interface factory; every kit::Form calls it before its controls exist.
// Calling it again does nothing.
void installAccessibleInterfaces();

// `widget` and everything inside it become one accessible object with `role`, no
// children, and the name `text` returns. After a picture or the visibility of anything
// inside it changes, the name is computed again once the current event is handled, so
// that several changes make one NameChanged event, and none when the name stays.
void setAccessibleReadout(QWidget* widget, QAccessible::Role role, std::function<QString()> text);

} // namespace kit
