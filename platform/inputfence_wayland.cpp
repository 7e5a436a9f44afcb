// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputfence_unix.h"

#include <QGuiApplication>
#include <QObject>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <algorithm>
#include <deque>

namespace platform {

namespace {

// wl_display.sync on Qt's own connection: the compositor answers once it has handled the
// request, after every event it had sent before, and the answer is dispatched in the same
// queue as the pointer's events: the default queue, which Qt dispatches on the main
// thread. The compositor gives no time with it: the answer says
// "everything up to the ask", which is what a time of 0 means to the caller.
struct WaylandFence : InputFence::Impl {
    WaylandFence(wl_display* d, std::function<void(std::uint32_t)> answered)
        : display(d), answered(std::move(answered)) {}
    ~WaylandFence() override {
        // Without the application the connection has gone with it.
        if (QCoreApplication::instance())
            for (wl_callback* callback : open)
                wl_callback_destroy(callback);
    }

    void ask() override {
        wl_callback* callback = wl_display_sync(display);
        if (!callback)
            return;
        static const wl_callback_listener listener = {&WaylandFence::done};
        wl_callback_add_listener(callback, &listener, this);
        open.push_back(callback);
        wl_display_flush(display);
    }

    static void done(void* data, wl_callback* callback, std::uint32_t) {
        auto* fence = static_cast<WaylandFence*>(data);
        fence->open.erase(std::find(fence->open.begin(), fence->open.end(), callback));
        wl_callback_destroy(callback);
        QMetaObject::invokeMethod(
            &fence->context, [fence] { fence->answered(0); }, Qt::QueuedConnection);
    }

    wl_display* display;
    std::function<void(std::uint32_t)> answered;
    std::deque<wl_callback*> open;
    QObject context; // queued answers go with the fence
};

} // namespace

std::unique_ptr<InputFence::Impl> makeWaylandFence(std::function<void(std::uint32_t)> answered) {
    QPlatformNativeInterface* native = qGuiApp->platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration(
                                 QByteArrayLiteral("wl_display")))
                           : nullptr;
    if (!display)
        return nullptr;
    return std::make_unique<WaylandFence>(display, std::move(answered));
}

} // namespace platform
