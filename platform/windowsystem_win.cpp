#include "platform/windowsystem.h"

namespace platform {

QByteArray defaultPlatformName() { return QByteArrayLiteral("windows"); }

QString displayProblem(const QByteArray&, const QStringList&) { return {}; }

void watchWindowsDestroyedOutside(std::function<void(QWidget*)>) {}

} // namespace platform
