// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/speech.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <optional>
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

// speech-dispatcher's message priority: words of this priority wait for one another,
// whichever client sent them, and a client's cancel reaches only its own.
constexpr const char* kPriority = "message";
// Words not reported done by then are taken as lost, so that the voice never stalls.
constexpr int kLongestWordsMs = 15000;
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

    ScreenReaderQuery(QObject* parent, bool before, const QString& reader, Answer answer)
        : QObject(parent), m_before(before), m_reader(reader), m_answer(std::move(answer)) {
        const QDBusConnection session = QDBusConnection::sessionBus();
        QDBusMessage status = QDBusMessage::createMethodCall(kBusService, kBusPath, kProperties,
                                                             QStringLiteral("Get"));
        status << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled");
        then(session.asyncCall(status), [this](const QDBusMessage& reply) {
            if (!reply.arguments().isEmpty() &&
                reply.arguments().first().value<QDBusVariant>().variant().toBool())
                return finish(true, QString());
            askTheBus();
        });
    }

    ~ScreenReaderQuery() override {
        if (m_connected)
            QDBusConnection::disconnectFromBus(m_name);
    }

private:
    void then(const QDBusPendingCall& call, std::function<void(const QDBusMessage&)> next) {
        ++m_open;
        auto* watcher = new QDBusPendingCallWatcher(call, this);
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

    void askTheBus() {
        const QDBusMessage address = QDBusMessage::createMethodCall(
            kBusService, kBusPath, kBusService, QStringLiteral("GetAddress"));
        then(QDBusConnection::sessionBus().asyncCall(address), [this](const QDBusMessage& reply) {
            const QString bus = reply.arguments().value(0).toString();
            if (bus.isEmpty())
                return;
            m_name = QStringLiteral("zelvan-screen-reader-query-%1")
                         .arg(reinterpret_cast<quintptr>(this));
            m_connected = true;
            const QDBusConnection a11y = QDBusConnection::connectToBus(bus, m_name);
            if (m_reader.isEmpty())
                return askEveryApplication();
            QDBusMessage owned = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
            owned << m_reader;
            then(a11y.asyncCall(owned), [this](const QDBusMessage& reply) {
                if (reply.arguments().value(0).toBool())
                    return finish(true, m_reader);
                m_reader.clear();
                askEveryApplication();
            });
        });
    }

    void askEveryApplication() {
        const QDBusConnection a11y(m_name);
        then(a11y.asyncCall(QDBusMessage::createMethodCall(kRegistry, kRoot, kAccessible,
                                                           QStringLiteral("GetChildren"))),
             [this](const QDBusMessage& children) { askEachApplication(children); });
    }

    void askEachApplication(const QDBusMessage& children) {
        if (children.arguments().isEmpty())
            return;
        const QDBusArgument list = children.arguments().first().value<QDBusArgument>();
        const QDBusConnection a11y(m_name);
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            // Our own application is asked nothing: it would answer only once this is done.
            if (a11y.interface()->servicePid(service).value() == QCoreApplication::applicationPid())
                continue;
            QDBusMessage name = QDBusMessage::createMethodCall(service, path.path(), kProperties,
                                                               QStringLiteral("Get"));
            name << QString::fromLatin1(kAccessible) << QStringLiteral("Name");
            then(a11y.asyncCall(name, kAnswerMs), [this, service](const QDBusMessage& reply) {
                const QString app =
                    reply.arguments().value(0).value<QDBusVariant>().variant().toString();
                for (const char* reader : kScreenReaders)
                    if (app.compare(QLatin1String(reader), Qt::CaseInsensitive) == 0)
                        finish(true, service);
            });
        }
        list.endArray();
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
    Answer m_answer;
    bool m_unsure = false;
    QString m_name;
    bool m_connected = false;
    bool m_done = false;
    int m_open = 0;
};

QString socketPath() {
    const QByteArray address = qgetenv("SPEECHD_ADDRESS");
    if (address.startsWith("unix_socket:"))
        return QString::fromLocal8Bit(address.mid(12));
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString base = runtime.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache")
                                           : QString::fromLocal8Bit(runtime);
    return base + QStringLiteral("/speech-dispatcher/speechd.sock");
}

// A text as SSIP data: one line, a leading dot doubled, ended by a line with a dot.
QByteArray asData(const QString& text) {
    QString line = text.simplified();
    if (line.startsWith(QLatin1Char('.')))
        line.prepend(QLatin1Char('.'));
    return line.toUtf8() + "\r\n.\r\n";
}

} // namespace

struct Voice::Impl {
    QLocalSocket socket;
    QByteArray received;
    // Commands not yet sent; each goes once the reply to the one before has come.
    std::deque<QByteArray> outbox;
    bool awaitingReply = false;
    // The words of ours the server is saying, by its id, or that are on their way.
    std::optional<QByteArray> saying;
    bool sending = false;
    QTimer lost;
    struct Waiting {
        int kind;
        QString text;
        QDeadlineTimer fresh;
    };
    std::deque<Waiting> waiting;
    std::map<int, QString> lastSaid;
    std::map<int, QString> unsaid;
    bool readerOn = false;
    QString reader;
    bool asking = false;
    QElapsedTimer askedAt;
};

Voice::Voice(QObject* parent) : QObject(parent), m(std::make_unique<Impl>()) {
    m->lost.setSingleShot(true);
    connect(&m->lost, &QTimer::timeout, this, [this] {
        m->saying.reset();
        m->sending = false;
        say({}, -1);
    });
    connect(&m->socket, &QLocalSocket::readyRead, this, [this] {
        m->received += m->socket.readAll();
        QByteArray reply;
        for (qsizetype end; (end = m->received.indexOf("\r\n")) >= 0;) {
            const QByteArray line = m->received.left(end);
            m->received.remove(0, end + 2);
            reply += line + '\n';
            if (line.size() >= 4 && line[3] == '-')
                continue;
            // A complete reply or event: "NNN-value" lines, then "NNN text".
            const QList<QByteArray> lines = reply.trimmed().split('\n');
            reply.clear();
            const int code = lines.last().left(3).toInt();
            if (code >= 700 && code < 800) {
                const QByteArray id = lines.first().mid(4);
                if ((code == 702 || code == 703) && m->saying == id) {
                    m->saying.reset();
                    m->lost.stop();
                    say({}, -1);
                }
                continue;
            }
            m->awaitingReply = false;
            if (code == 225 && m->sending) {
                m->sending = false;
                m->saying = lines.first().mid(4);
            } else if (code >= 300 && m->sending) {
                m->sending = false;
                m->lost.stop();
                m->outbox.clear(); // the text, which must not go as a command
            }
            if (!m->outbox.empty()) {
                m->socket.write(m->outbox.front());
                m->outbox.pop_front();
                m->awaitingReply = true;
            }
        }
    });
    connect(&m->socket, &QLocalSocket::disconnected, this, [this] {
        m->outbox.clear();
        m->awaitingReply = false;
        m->saying.reset();
        m->sending = false;
        m->lost.stop();
    });
}

Voice::~Voice() {
    // The socket reports its end as it goes, when nothing it would touch is left.
    m->socket.disconnect(this);
}

bool Voice::screenReaderOn() {
    if (!QAccessible::isActive())
        return false;
    if (!m->asking && (!m->askedAt.isValid() || m->askedAt.elapsed() > kAskAgainMs)) {
        m->asking = true;
        new ScreenReaderQuery(this, m->readerOn, m->reader, [this](bool on, const QString& reader) {
            m->readerOn = on;
            m->reader = reader;
            m->asking = false;
            m->askedAt.start();
        });
    }
    return m->readerOn;
}

void Voice::drop(int kind) {
    m->waiting.erase(std::remove_if(m->waiting.begin(), m->waiting.end(),
                                    [kind](const auto& w) { return w.kind == kind; }),
                     m->waiting.end());
    m->unsaid.erase(kind);
}

QString Voice::unsaid(int kind) const {
    const auto it = m->unsaid.find(kind);
    return it == m->unsaid.end() ? QString() : it->second;
}

bool Voice::say(const QString& text, int kind, int freshForMs) {
    if (!text.isEmpty()) {
        m->unsaid.erase(kind);
        const auto stale = std::remove_if(m->waiting.begin(), m->waiting.end(),
                                          [kind](const auto& w) { return w.kind == kind; });
        const bool replaced = stale != m->waiting.end();
        m->waiting.erase(stale, m->waiting.end());
        // A change that came and went unheard leaves nothing new to say.
        if (!(replaced && m->lastSaid[kind] == text))
            m->waiting.push_back({kind, text,
                                  freshForMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                 : QDeadlineTimer(freshForMs)});
    }
    while (!m->saying && !m->sending && !m->waiting.empty() &&
           m->waiting.front().fresh.hasExpired()) {
        m->unsaid[m->waiting.front().kind] = m->waiting.front().text;
        m->waiting.pop_front();
    }
    if (m->socket.state() != QLocalSocket::ConnectedState) {
        m->socket.connectToServer(socketPath());
        if (!m->socket.waitForConnected(500)) {
            m->waiting.clear();
            return false;
        }
        const QByteArray user = qgetenv("USER").isEmpty() ? "user" : qgetenv("USER");
        m->outbox = {"SET SELF CLIENT_NAME " + user + ":zelvan:main\r\n",
                     QByteArray("SET SELF PRIORITY ") + kPriority + "\r\n",
                     "SET SELF LANGUAGE pl\r\n", "SET SELF NOTIFICATION end on\r\n",
                     "SET SELF NOTIFICATION cancel on\r\n"};
        m->awaitingReply = false;
    }
    if (!m->saying && !m->sending && !m->waiting.empty()) {
        m->sending = true;
        m->outbox.push_back("SPEAK\r\n");
        m->outbox.push_back(asData(m->waiting.front().text));
        m->lastSaid[m->waiting.front().kind] = m->waiting.front().text;
        m->waiting.pop_front();
        m->lost.start(kLongestWordsMs);
    }
    if (!m->awaitingReply && !m->outbox.empty()) {
        m->socket.write(m->outbox.front());
        m->outbox.pop_front();
        m->awaitingReply = true;
    }
    return true;
}

} // namespace platform
