// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Work that runs once the event being handled is done: asked for any number of times
// while that event is handled, it runs once, through the event loop, in the thread of
// its context object, and not at all when the context is gone by then. No delay and no
// timer: the work sees everything the event changed.
#pragma once

#include <QObject>

#include <functional>
#include <utility>

namespace kit {

class AfterEvent {
public:
    AfterEvent(QObject* context, std::function<void()> work)
        : m_context(context), m_work(std::move(work)) {}
    AfterEvent(const AfterEvent&) = delete;
    AfterEvent& operator=(const AfterEvent&) = delete;

    void request() {
        if (std::exchange(m_pending, true))
            return;
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                m_pending = false;
                m_work();
            },
            Qt::QueuedConnection);
    }

private:
    QObject* m_context;
    std::function<void()> m_work;
    bool m_pending = false;
};

} // namespace kit
