#include "platform/windowsystem.h"

namespace platform {

void watchWindowsDestroyedOutside(std::function<void(QWidget*)>) {}

QByteArray sessionBusOnDisplay(const QByteArray&) { return {}; }

} // namespace platform
