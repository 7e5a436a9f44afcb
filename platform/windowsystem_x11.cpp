#include "platform/windowsystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace platform {

QByteArray defaultPlatformName() { return QByteArrayLiteral("xcb"); }

namespace {

// The display the xcb plugin would open: its -display option, else DISPLAY.
QByteArray displayName(const QStringList& arguments) {
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("-display") || a == QLatin1String("--display"))
            return arguments[i + 1].toLocal8Bit();
    }
    return qgetenv("DISPLAY");
}

class DestroyFilter : public QAbstractNativeEventFilter {
public:
    explicit DestroyFilter(std::function<void(QWidget*)> lost) : m_lost(std::move(lost)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
        // Qt forgets a window it destroys itself before the notice comes back, so a
        // window still known here was destroyed by someone else.
        QWidget* widget = QWidget::find(destroy->window);
        if (!widget || !widget->isWindow() || widget->internalWinId() != destroy->window)
            return false;
        QMetaObject::invokeMethod(
            widget,
            [lost = m_lost, window = QPointer<QWidget>(widget)] {
                if (window)
                    lost(window);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    std::function<void(QWidget*)> m_lost;
};

} // namespace

QString displayProblem(const QByteArray& platform, const QStringList& arguments) {
    if (platform != "xcb")
        return {};
    const QByteArray display = displayName(arguments);
    if (display.isEmpty())
        return QStringLiteral("cannot connect to a display: DISPLAY is not set");
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed)
        return {};
    return QStringLiteral("cannot connect to display \"%1\"").arg(QString::fromLocal8Bit(display));
}

void watchWindowsDestroyedOutside(std::function<void(QWidget*)> lost) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* filter = new DestroyFilter(std::move(lost));
    QCoreApplication::instance()->installNativeEventFilter(filter);
    // The filter goes with the application.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                     [filter] { delete filter; });
}

} // namespace platform
