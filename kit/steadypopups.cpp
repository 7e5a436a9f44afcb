#include "kit/steadypopups.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <optional>

namespace kit {

namespace {

// Where the pointer was when its list opened with no button down, until the pointer
// leaves that spot.
class SteadyPopup : public QObject {
public:
    explicit SteadyPopup(QMenu* menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            // A list opened by a press under the pointer answers that pointer at once.
            if (QGuiApplication::mouseButtons() == Qt::NoButton)
                m_restingAt = QCursor::pos();
            return false;
        case QEvent::Hide: m_restingAt.reset(); return false;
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
    bool stillAt(QEvent* event) const {
        return static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == *m_restingAt;
    }

    std::optional<QPoint> m_restingAt;
};

} // namespace

void makePopupsSteady(QMenuBar* bar) {
    for (QAction* title : bar->actions())
        if (QMenu* menu = title->menu())
            makePopupsSteady(menu);
}

void makePopupsSteady(QMenu* menu) {
    new SteadyPopup(menu);
    for (QAction* item : menu->actions())
        if (QMenu* inner = item->menu())
            makePopupsSteady(inner);
}

} // namespace kit
