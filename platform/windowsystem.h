// What the program needs to know of the windowing system that Qt does not tell it: why
// a display cannot be reached, and which top-level windows another client destroyed.
// X11 on Linux; on Windows no other program can destroy our windows and there is no display.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform {

// The platform plugin Qt picks when neither QT_QPA_PLATFORM nor -platform names one.
QByteArray defaultPlatformName();

// Why `platform` cannot reach its display, in words for the user ("cannot connect to
// display \":99\""); empty when it can, or when the platform needs no display.
// `arguments` are the program's, for a -display option.
QString displayProblem(const QByteArray& platform, const QStringList& arguments);

// Calls `lost`, from the event loop, with each top-level widget whose native window
// another client destroyed; Qt itself goes on treating such a window as shown.
void watchWindowsDestroyedOutside(std::function<void(QWidget* window)> lost);

} // namespace platform
