// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/leavingthread.h"
#include "platform/screenreader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <utility>

namespace platform {

namespace {

// Screen readers known by the name they give the accessibility bus.
const char* const kScreenReaders[] = {"orca"};

// The desktop's screen-reader switch, and the bus a screen reader started by hand joins.
constexpr const char* kBusService = "org.a11y.Bus";
constexpr const char* kBusPath = "/org/a11y/bus";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr int kAskAgainMs = 3000;
constexpr int kAnswerMs = 1000;
// Asks, without waiting, whether a screen reader is on, and calls `answer` with it and the
// screen reader's name on the accessibility bus, from the event loop. Nothing blocks the
// program meanwhile: presses keep being counted. A screen reader found before is only
// looked for by that name, which the bus answers, not the screen reader: one busy with
// presses may be slow to answer. When one that may be it does not answer in time, the
// answer is the one before.
class ScreenReaderQuery : public QObject {
public:
    using Answer = std::function<void(bool on, const QString& reader)>;

    // `a11y` names the connection to the accessibility bus, empty while there is none.
    ScreenReaderQuery(QObject* parent, bool before, const QString& reader, const QString& a11y,
                      Answer answer)
        : QObject(parent), m_before(before), m_reader(reader), m_a11y(a11y),
          m_answer(std::move(answer)) {
        QDBusMessage status = QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties,
                                                             QStringLiteral("Get"));
        status << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
        then(QDBusConnection::sessionBus(), status, [this](const QDBusMessage& reply) {
            if (!reply.arguments().isEmpty() &&
                reply.arguments().first().value<QDBusVariant>().variant().toBool())
                return finish(true, QString());
            if (m_a11y.isEmpty())
                m_unsure = true;
            else if (m_reader.isEmpty())
                askEveryApplication();
            else
                askTheReader();
        });
    }

private:
    void then(const QDBusConnection& bus, const QDBusMessage& call,
              std::function<void(const QDBusMessage&)> next, int timeoutMs = -1) {
        ++m_open;
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, next = std::move(next)](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    --m_open;
                    const QDBusMessage reply = w->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage)
                        next(reply);
                    else
                        m_unsure = true;
                    if (m_open == 0)
                        finish(m_unsure && m_before, m_unsure ? m_reader : QString());
                });
    }

    QDBusMessage busCall(const char* method) {
        return QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QLatin1String(method));
    }

    void askTheReader() {
        QDBusMessage owned = busCall("NameHasOwner");
        owned << m_reader;
        then(QDBusConnection(m_a11y), owned, [this](const QDBusMessage& reply) {
            if (reply.arguments().value(0).toBool())
                return finish(true, m_reader);
            m_reader.clear();
            askEveryApplication();
        });
    }

    void askEveryApplication() {
        then(QDBusConnection(m_a11y),
             QDBusMessage::createMethodCall(kRegistry, kRoot, kAccessible,
                                            QStringLiteral("GetChildren")),
             [this](const QDBusMessage& children) { askEachApplication(children); });
    }

    void askEachApplication(const QDBusMessage& children) {
        if (children.arguments().isEmpty())
            return;
        const QDBusArgument list = children.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            QDBusMessage pid = busCall("GetConnectionUnixProcessID");
            pid << service;
            then(QDBusConnection(m_a11y), pid, [this, service, path](const QDBusMessage& reply) {
                // Our own application is asked nothing: it would answer only once this
                // is done.
                if (reply.arguments().value(0).toLongLong() != QCoreApplication::applicationPid())
                    askName(service, path.path());
            });
        }
        list.endArray();
    }

    void askName(const QString& service, const QString& path) {
        QDBusMessage name =
            QDBusMessage::createMethodCall(service, path, kProperties, QStringLiteral("Get"));
        name << QString::fromLatin1(kAccessible) << QStringLiteral("Name");
        then(
            QDBusConnection(m_a11y), name,
            [this, service](const QDBusMessage& reply) {
                const QString app =
                    reply.arguments().value(0).value<QDBusVariant>().variant().toString();
                for (const char* reader : kScreenReaders)
                    if (app.compare(QLatin1String(reader), Qt::CaseInsensitive) == 0)
                        finish(true, service);
            },
            kAnswerMs);
    }

    void finish(bool on, const QString& reader) {
        if (m_done)
            return;
        m_done = true;
        m_answer(on, reader);
        deleteLater();
    }

    const bool m_before;
    QString m_reader;
    const QString m_a11y;
    Answer m_answer;
    bool m_unsure = false;
    bool m_done = false;
    int m_open = 0;
};

} // namespace

struct ScreenReader::Impl {
    bool readerOn = false;
    QString reader;
    bool asking = false;
    QElapsedTimer askedAt;
    // The one connection to the accessibility bus, joined on a thread of its own once the
    // session bus gave its address.
    QString a11yName;
    bool a11yJoined = false;
    bool joining = false;
    QThread* joinThread = nullptr;
    // What the accessibility bus's registry offers, asked once it has been joined.
    bool registryAsked = false;
    bool editableOnly = false;
    std::function<void()> editableOnlyChanged;

    void askRegistry(QObject* context) {
        if (registryAsked || !a11yJoined)
            return;
        registryAsked = true;
        auto* watcher = new QDBusPendingCallWatcher(
            QDBusConnection(a11yName).asyncCall(QDBusMessage::createMethodCall(
                kRegistry, kRoot, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                QStringLiteral("Introspect"))),
            context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [this](QDBusPendingCallWatcher* w) {
                             w->deleteLater();
                             const QString xml = w->reply().arguments().value(0).toString();
                             const bool only = xml.contains(QLatin1String("\"HelpText\""));
                             if (std::exchange(editableOnly, only) != only && editableOnlyChanged)
                                 editableOnlyChanged();
                         });
    }

    void join(QObject* context) {
        joining = true;
        auto* address = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
                kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"))),
            context);
        QObject::connect(
            address, &QDBusPendingCallWatcher::finished, context,
            [this, context](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QString bus = w->reply().arguments().value(0).toString();
                if (bus.isEmpty())
                    return void(joining = false);
                joinThread = QThread::create(
                    [bus, name = a11yName] { QDBusConnection::connectToBus(bus, name); });
                QObject::connect(joinThread, &QThread::finished, context, [this, context] {
                    delete std::exchange(joinThread, nullptr);
                    a11yJoined = QDBusConnection(a11yName).isConnected();
                    joining = false;
                    // An answer given before the join could not ask the screen
                    // reader itself; the next question is not held back by it.
                    if (a11yJoined)
                        askedAt.invalidate();
                    askRegistry(context);
                });
                joinThread->start();
            });
    }
};

ScreenReader::ScreenReader(QObject* parent) : QObject(parent), m(std::make_unique<Impl>()) {
    m->a11yName =
        QStringLiteral("zelvan-screen-reader-probe-%1").arg(reinterpret_cast<quintptr>(this));
}

ScreenReader::~ScreenReader() {
    // A join still under way is given a moment; one that takes longer is left to end with
    // the process, as the voice's thread is.
    if (m->joinThread) {
        disconnect(m->joinThread, nullptr, this, nullptr);
        joinOrLeave(m->joinThread);
    }
    QDBusConnection::disconnectFromBus(m->a11yName);
}

bool ScreenReader::on() {
    if (!QAccessible::isActive())
        return false;
    if (m->a11yJoined && !QDBusConnection(m->a11yName).isConnected()) {
        QDBusConnection::disconnectFromBus(m->a11yName);
        m->a11yJoined = false;
    }
    if (!m->a11yJoined && !m->joining)
        m->join(this);
    if (!m->asking && (!m->askedAt.isValid() || m->askedAt.elapsed() > kAskAgainMs)) {
        m->asking = true;
        new ScreenReaderQuery(this, m->readerOn, m->reader, m->a11yJoined ? m->a11yName : QString(),
                              [this](bool on, const QString& reader) {
                                  m->readerOn = on;
                                  m->reader = reader;
                                  m->asking = false;
                                  m->askedAt.start();
                              });
    }
    return m->readerOn;
}

bool ScreenReader::editableTextOnly() const { return m->editableOnly; }

void ScreenReader::onEditableTextOnlyChanged(std::function<void()> changed) {
    m->editableOnlyChanged = std::move(changed);
}

} // namespace platform
