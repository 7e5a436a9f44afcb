#include "app/startup.h"

#include "platform/windowsystem.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

QMutex heldLock;
std::vector<HeldMessage> held;
QString startProgram;
QByteArray startPlatform;
QtMessageHandler previousHandler = nullptr;

// Qt's option spellings: "-name" and "--name".
bool isOption(const char* argument, const char* name) {
    if (argument[0] != '-')
        return false;
    const char* bare = argument[1] == '-' ? argument + 2 : argument + 1;
    return std::strcmp(bare, name) == 0;
}

// The first match of `pattern`'s group 1 in a held message, or nothing.
std::optional<QString> heldMatch(const QRegularExpression& pattern) {
    const QMutexLocker lock(&heldLock);
    for (const HeldMessage& m : held)
        if (const QRegularExpressionMatch match = pattern.match(m.text); match.hasMatch())
            return match.captured(1);
    return std::nullopt;
}

// What the platform plugin itself said of its trouble: a message in its own category, or
// a critical one (some plugins log without a category).
QString pluginComplaint() {
    const QMutexLocker lock(&heldLock);
    for (const HeldMessage& m : held)
        if ((m.category.startsWith("qt.qpa.") && m.category != "qt.qpa.plugin") ||
            m.type == QtCriticalMsg)
            return m.text.simplified();
    return {};
}

// The line for Qt's fatal message at start-up, from what Qt has said by then. Qt names an
// unknown plugin and lists the installed ones, or names the plugin it found but could not
// start after the plugin's own complaint.
QString failureLine(const QString& fatal) {
    const QRegularExpressionMatch installedMatch =
        QRegularExpression(QStringLiteral("Available platform plugins are: ([^\\n]*)\\."))
            .match(fatal);
    QStringList installed =
        installedMatch.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    installed.sort();
    const std::optional<QString> found = heldMatch(QRegularExpression(QStringLiteral(
        "^Could not load the Qt platform plugin \"(.*)\" in .* even though it was found")));
    if (!found) {
        const QString unknown =
            heldMatch(QRegularExpression(
                          QStringLiteral("^Could not find the Qt platform plugin \"(.*)\" in ")))
                .value_or(QString::fromLocal8Bit(startPlatform));
        return QStringLiteral("unknown platform plugin \"%1\" (installed: %2)")
            .arg(unknown, installed.join(QStringLiteral(", ")));
    }
    const QString complaint = pluginComplaint();
    if (*found == QLatin1String("xcb")) {
        const QRegularExpressionMatch display =
            QRegularExpression(QStringLiteral("^could not connect to display ?(.*)$"))
                .match(complaint);
        if (display.hasMatch())
            return display.captured(1).isEmpty()
                       ? QStringLiteral("cannot connect to a display: DISPLAY is not set")
                       : QStringLiteral("cannot connect to display \"%1\"")
                             .arg(display.captured(1));
    }
    QString line = QStringLiteral("the platform plugin \"%1\" could not be started").arg(*found);
    if (!complaint.isEmpty())
        line += QStringLiteral(" (%1)").arg(complaint);
    return line;
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        report(startProgram, failureLine(text));
        // Qt is half way through starting: nothing it set up can be torn down safely.
        std::_Exit(1);
    }
    const QMutexLocker lock(&heldLock);
    held.push_back({type, context.file, context.function, context.category, context.line, text});
}

} // namespace

Arguments::Arguments(int argc, char** argv) {
    m_program =
        argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("zelvan");
    if (argc > 0)
        m_kept.emplace_back(argv[0]);
    for (int i = 1; i < argc && m_refusal.isEmpty(); ++i) {
        const char* a = argv[i];
        if (!isOption(a, "platform") && !isOption(a, "display") && !isOption(a, "session"))
            m_refusal = QStringLiteral("unknown argument \"%1\": the program takes none but "
                                       "-platform NAME and -display NAME")
                            .arg(QString::fromLocal8Bit(a));
        else if (i + 1 == argc)
            m_refusal = QStringLiteral("\"%1\" needs a value").arg(QString::fromLocal8Bit(a));
        else {
            if (isOption(a, "platform"))
                m_platform = QByteArray(argv[i + 1]);
            if (isOption(a, "display"))
                m_display = QByteArray(argv[i + 1]);
            m_kept.emplace_back(a);
            m_kept.emplace_back(argv[++i]);
        }
    }
    for (QByteArray& kept : m_kept)
        m_argv.push_back(kept.data());
    m_argc = static_cast<int>(m_argv.size());
    m_argv.push_back(nullptr);
}

QByteArray Arguments::requestedPlatform() const {
    return m_platform.value_or(qgetenv("QT_QPA_PLATFORM")).split(';').first().split(':').first();
}

void report(const QString& program, const QString& text) {
    const QByteArray line = (program + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void keepOffUnstartedSessionBus(const Arguments& arguments) {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray address = platform::sessionBusOnDisplay(arguments.display());
    // "disabled:" names no transport: the bus library fails to connect and launches nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.isEmpty() ? QByteArray("disabled:") : address);
}

StartupGuard::StartupGuard(const Arguments& arguments) {
    startProgram = arguments.program();
    startPlatform = arguments.requestedPlatform();
    previousHandler = qInstallMessageHandler(holdOrFail);
}

StartupGuard::~StartupGuard() { release(); }

void StartupGuard::started() {
    if (m_armed && QGuiApplication::screens().isEmpty()) {
        QString line =
            QStringLiteral("the platform plugin \"%1\" has no screen to show the windows on")
                .arg(QGuiApplication::platformName());
        if (const QString complaint = pluginComplaint(); !complaint.isEmpty())
            line += QStringLiteral(" (%1)").arg(complaint);
        report(startProgram, line);
        // As when Qt gives up: the plugin's input handlers do not let go of what they hold
        // when a platform that never started is torn down.
        std::_Exit(1);
    }
    release();
}

void StartupGuard::release() {
    if (!m_armed)
        return;
    m_armed = false;
    qInstallMessageHandler(previousHandler);
    std::vector<HeldMessage> messages;
    {
        const QMutexLocker lock(&heldLock);
        messages.swap(held);
    }
    if (!previousHandler)
        return;
    for (const HeldMessage& m : messages) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.isNull() ? nullptr : m.category.constData());
        previousHandler(m.type, context, m.text);
    }
}

} // namespace app
