// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/inputfence_unix.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>

#include <xcb/xcb.h>

namespace platform {

namespace {

struct X11Fence : InputFence::Impl, QAbstractNativeEventFilter {
    X11Fence(xcb_connection_t* c, std::function<void(std::uint32_t)> answered)
        : connection(c), answered(std::move(answered)) {
        window = xcb_generate_id(connection);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    // Without the application the connection has gone with it.
    ~X11Fence() override {
        if (!QCoreApplication::instance())
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(connection, window);
        xcb_flush(connection);
    }

    // The notice is handled while Qt still holds the input events read before it, which it
    // delivers at the end of the same pass; the answer is passed on after them.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window != window)
            return false;
        QMetaObject::invokeMethod(
            &context, [this, time = notify->time] { answered(time); }, Qt::QueuedConnection);
        return true;
    }

    void ask() override;

    xcb_connection_t* connection;
    xcb_window_t window = 0;
    std::function<void(std::uint32_t)> answered;
    QObject context; // queued answers go with the fence
};

// An empty append changes nothing but still makes the server send the notice.
void X11Fence::ask() {
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                        8, 0, nullptr);
    xcb_flush(connection);
}

} // namespace

std::unique_ptr<InputFence::Impl> makeX11Fence(std::function<void(std::uint32_t)> answered) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11Fence>(x11->connection(), std::move(answered));
}

} // namespace platform
