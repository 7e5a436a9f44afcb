// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/accessible.h"

#include "kit/afterevent.h"
#include "kit/image.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kit {

namespace {

// The children a container offers: widgets inside it that are not explicitly hidden.
QList<QWidget*> offeredChildren(const QWidget* parent) {
    QList<QWidget*> out;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && !w->isHidden() && !qobject_cast<QMenu*>(w))
            out.push_back(w);
    }
    return out;
}

class Container : public QAccessibleWidget {
public:
    Container(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    int childCount() const override { return static_cast<int>(offeredChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = offeredChildren(widget());
        return index >= 0 && index < children.size()
                   ? QAccessible::queryAccessibleInterface(children[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        return static_cast<int>(
            offeredChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

// Keeps a read-out's name function and its last announced name, and watches what is
// inside the widget for changes of picture and visibility.
class ReadoutWatcher : public QObject {
    Q_OBJECT
public:
    ReadoutWatcher(QWidget* widget, QAccessible::Role role, std::function<QString()> text)
        : QObject(widget), m_widget(widget), m_role(role), m_text(std::move(text)) {
        if (QAccessible::isActive())
            m_last = m_text();
        for (QWidget* w : widget->findChildren<QWidget*>()) {
            w->installEventFilter(this);
            if (auto* image = qobject_cast<Image*>(w))
                connect(image, &Image::pictureChanged, this, &ReadoutWatcher::schedule);
        }
        if (auto* image = qobject_cast<Image*>(widget))
            connect(image, &Image::pictureChanged, this, &ReadoutWatcher::schedule);
    }

    QAccessible::Role role() const { return m_role; }
    QString text() const { return m_text(); }

    void schedule() { m_refresh.request(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            schedule();
        return false;
    }

private:
    // Nobody listens while accessibility is off, so the name is not worked out then;
    // the first one after it comes on is the start for the next change.
    void refresh() {
        if (!QAccessible::isActive()) {
            m_last.reset();
            return;
        }
        const QString now = m_text();
        const bool changed = m_last && now != *m_last;
        m_last = now;
        if (changed) {
            QAccessibleEvent event(m_widget, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }

    QWidget* m_widget;
    QAccessible::Role m_role;
    std::function<QString()> m_text;
    std::optional<QString> m_last;
    AfterEvent m_refresh{this, [this] { refresh(); }};
};

ReadoutWatcher* watcherOf(const QWidget* w) {
    return w->findChild<ReadoutWatcher*>(QString(), Qt::FindDirectChildrenOnly);
}

// The role and description given to a widget in place of its own.
class RoleGiven : public QObject {
    Q_OBJECT
public:
    RoleGiven(QWidget* widget, QAccessible::Role role, std::function<QString()> description)
        : QObject(widget), role(role), description(std::move(description)) {}

    const QAccessible::Role role;
    const std::function<QString()> description;
};

class WithRole : public Container {
public:
    WithRole(QWidget* w, const RoleGiven* given) : Container(w, given->role), m_given(given) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description && m_given && m_given->description)
            return m_given->description();
        return Container::text(t);
    }

private:
    QPointer<const RoleGiven> m_given;
};

class NoticeInterface : public QAccessibleWidget {
public:
    explicit NoticeInterface(Notice* notice)
        : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->isVisible() ? static_cast<const Notice*>(widget())->text() : QString();
        return QAccessibleWidget::text(t);
    }
};

// Tells everyone who asked whenever assistive technology comes or goes. It lives as
// long as the process, since the platform may report to it until the very end.
class ActivationWatch : public QAccessible::ActivationObserver {
public:
    void add(QObject* context, std::function<void(bool)> changed) {
        m_entries.emplace_back(context, std::move(changed));
    }
    void accessibilityActiveChanged(bool active) override {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const auto& e) { return e.first.isNull(); }),
                        m_entries.end());
        const auto entries = m_entries; // a call may add more
        for (const auto& [context, changed] : entries)
            if (context)
                changed(active);
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> m_entries;
};

ActivationWatch& activationWatch() {
    static ActivationWatch* const watch = [] {
        auto* w = new ActivationWatch;
        QAccessible::installActivationObserver(w);
        return w;
    }();
    return *watch;
}

class Readout : public QAccessibleWidget {
public:
    Readout(QWidget* w, const ReadoutWatcher* watcher)
        : QAccessibleWidget(w, watcher->role()), m_watcher(watcher) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        return m_watcher ? m_watcher->text() : QString();
    }

private:
    // The widget deletes its children before its interface goes.
    QPointer<const ReadoutWatcher> m_watcher;
};

QAccessibleInterface* createInterface(const QString& key, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w)
        return nullptr;
    if (const ReadoutWatcher* watcher = watcherOf(w))
        return new Readout(w, watcher);
    if (auto* notice = qobject_cast<Notice*>(w))
        return new NoticeInterface(notice);
    if (const auto* given = w->findChild<RoleGiven*>(QString(), Qt::FindDirectChildrenOnly))
        return new WithRole(w, given);
    // Reached only when no class more derived than QWidget has an interface of its own.
    if (key == QLatin1String("QWidget"))
        return new Container(w, QAccessible::Client);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces() {
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(createInterface);
    installed = true;
}

void setAccessibleReadout(QWidget* widget, QAccessible::Role role, std::function<QString()> text) {
    installAccessibleInterfaces();
    new ReadoutWatcher(widget, role, std::move(text));
    // An interface made for the widget before it became a read-out is dropped.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role,
                       std::function<QString()> description) {
    installAccessibleInterfaces();
    new RoleGiven(widget, role, std::move(description));
    // An interface made for the widget before it had the role is dropped, also one made
    // while nobody listened: on Qt 6.8 a window otherwise keeps the role of one made so.
    QAccessible::deleteAccessibleInterface(
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)));
}

void whileAssistiveTechnology(QObject* context, std::function<void(bool)> changed) {
    changed(QAccessible::isActive());
    activationWatch().add(context, std::move(changed));
}

Notice::Notice(QWidget* parent) : QWidget(parent) {
    installAccessibleInterfaces();
    setGeometry(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void Notice::say(const QString& text) {
    m_text = text;
    if (!QAccessible::isActive())
        return;
    hide();
    show();
}

} // namespace kit

#include "accessible.moc"
