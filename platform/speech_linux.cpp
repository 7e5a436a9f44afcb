#include "platform/speech.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <deque>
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

bool switchedOn() {
    QDBusInterface status(kBusService, kBusPath, kProperties, QDBusConnection::sessionBus());
    const QDBusReply<QDBusVariant> reply =
        status.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"),
                    QStringLiteral("ScreenReaderEnabled"));
    return reply.isValid() && reply.value().variant().toBool();
}

bool screenReaderOnBus() {
    QDBusInterface bus(kBusService, kBusPath, kBusService, QDBusConnection::sessionBus());
    const QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
    if (!address.isValid() || address.value().isEmpty())
        return false;
    const QString name = QStringLiteral("zelvan-screen-reader-query");
    bool found = false;
    {
        QDBusConnection a11y = QDBusConnection::connectToBus(address.value(), name);
        QDBusInterface root(kRegistry, kRoot, kAccessible, a11y);
        const QDBusMessage children = root.call(QStringLiteral("GetChildren"));
        if (children.type() == QDBusMessage::ReplyMessage && !children.arguments().isEmpty()) {
            const QDBusArgument list = children.arguments().first().value<QDBusArgument>();
            std::vector<std::pair<QString, QString>> apps;
            list.beginArray();
            while (!list.atEnd()) {
                QString service;
                QDBusObjectPath path;
                list.beginStructure();
                list >> service >> path;
                list.endStructure();
                apps.emplace_back(service, path.path());
            }
            list.endArray();
            for (const auto& [service, path] : apps) {
                QDBusInterface app(service, path, kProperties, a11y);
                app.setTimeout(500);
                const QDBusReply<QDBusVariant> reply =
                    app.call(QStringLiteral("Get"), QString::fromLatin1(kAccessible),
                             QStringLiteral("Name"));
                const QString appName = reply.isValid() ? reply.value().variant().toString() : "";
                for (const char* reader : kScreenReaders)
                    found =
                        found || appName.compare(QLatin1String(reader), Qt::CaseInsensitive) == 0;
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return found;
}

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
    std::deque<std::pair<int, QString>> waiting;
    std::optional<bool> readerOn;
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

Voice::~Voice() = default;

bool Voice::screenReaderOn() {
    if (!QAccessible::isActive())
        return false;
    if (!m->readerOn || m->askedAt.elapsed() > kAskAgainMs) {
        m->readerOn = switchedOn() || screenReaderOnBus();
        m->askedAt.start();
    }
    return *m->readerOn;
}

bool Voice::say(const QString& text, int kind) {
    if (!text.isEmpty()) {
        m->waiting.erase(std::remove_if(m->waiting.begin(), m->waiting.end(),
                                        [kind](const auto& w) { return w.first == kind; }),
                         m->waiting.end());
        m->waiting.emplace_back(kind, text);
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
        m->outbox.push_back(asData(m->waiting.front().second));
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
