// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/steadypopups.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

#include <optional>

namespace kit {

namespace {

// Where the pointer was when its list or window opened with no button down, until the
// pointer leaves that spot. Presses go to the widget under the pointer, and moves with no
// button down reach only the window unless a widget tracks them, so the watch is on every
// event of the program, for the widgets inside and the window itself.
class SteadyPopup : public QObject {
public:
    explicit SteadyPopup(QWidget* top) : QObject(top), m_top(top) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // A list opened by a press under the pointer answers that pointer at once.
            if (watched == m_top && QGuiApplication::mouseButtons() == Qt::NoButton)
                m_restingAt = QCursor::pos();
            return false;
        case QEvent::Hide:
            if (watched == m_top)
                m_restingAt.reset();
            return false;
        default: break;
        }
        if (!m_restingAt || !inside(watched))
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
            if (m_restingAt && stillAt(event))
                return false;
            m_restingAt.reset();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (m_restingAt && !stillAt(event))
                m_restingAt.reset();
            return m_restingAt.has_value();
        default: return false;
        }
    }

private:
    bool inside(QObject* watched) const {
        if (auto* window = qobject_cast<QWindow*>(watched))
            return window == m_top->windowHandle();
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget && (widget == m_top || m_top->isAncestorOf(widget));
    }

    bool stillAt(QEvent* event) const {
        return static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == *m_restingAt;
    }

    QWidget* m_top;
    std::optional<QPoint> m_restingAt;
};

} // namespace

void makePopupsSteady(QMenuBar* bar) {
    for (QAction* title : bar->actions())
        if (QMenu* menu = title->menu())
            makePopupsSteady(menu);
}

void makeWindowSteady(QWidget* window) { new SteadyPopup(window); }

void makePopupsSteady(QMenu* menu) {
    new SteadyPopup(menu);
    for (QAction* item : menu->actions())
        if (QMenu* inner = item->menu())
            makePopupsSteady(inner);
}

} // namespace kit
