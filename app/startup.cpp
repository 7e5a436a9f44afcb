// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "platform/process.h"
#include "platform/windowsystem.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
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
bool startPlatformOnly = true;
QtMessageHandler previousHandler = nullptr;

// Far above the dozen files and sockets the program holds open, with room for the fonts
// and plugins it opens on the way.
constexpr int kFilesNeeded = 64;

// The temporary folder's runtime folders: where Qt makes one when XDG_RUNTIME_DIR is not set.
QStringList runtimeFolders() {
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral("runtime-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Qt's option spellings: "-name" and "--name".
bool isOption(const char* argument, const char* name) {
    if (argument[0] != '-')
        return false;
    const char* bare = argument[1] == '-' ? argument + 2 : argument + 1;
    return std::strcmp(bare, name) == 0;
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

// The line for Qt's fatal message at start-up: the plugin asked for is not installed, or
// it is and could not start. Qt has no call that lists the platform plugins it can load
// before the application object exists (its plugin factory is private), and gives up with
// this message alone, so the installed ones are read from the list the message ends with.
QString failureLine(const QString& fatal) {
    const QRegularExpressionMatch installedMatch =
        QRegularExpression(QStringLiteral("Available platform plugins are: ([^\\n]*)\\."))
            .match(fatal);
    QStringList installed =
        installedMatch.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts);
    installed.sort();
    const QString platform = QString::fromLocal8Bit(startPlatform);
    if (!installed.contains(platform))
        return QStringLiteral("unknown platform plugin \"%1\" (installed: %2)")
            .arg(platform, installed.join(QStringLiteral(", ")));
    QString line = QStringLiteral("the platform plugin \"%1\" could not be started").arg(platform);
    if (const QString complaint = pluginComplaint(); !complaint.isEmpty())
        line += QStringLiteral(" (%1)").arg(complaint);
    return line;
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        report(startProgram, failureLine(text));
        // Qt is half way through starting: nothing it set up can be torn down safely.
        std::_Exit(kExitFailed);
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
        if (std::none_of(std::begin(kOptions), std::end(kOptions),
                         [a](const Option& o) { return isOption(a, o.name); }))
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

QByteArray Arguments::platformRequest() const {
    if (m_platform)
        return *m_platform;
    return qgetenv("QT_QPA_PLATFORM");
}

QByteArray Arguments::platform() const {
    if (!m_platform && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
#ifdef Q_OS_WIN
        return QByteArrayLiteral("windows");
#else
        return qgetenv("XDG_SESSION_TYPE") == "wayland" ? QByteArray("wayland") : QByteArray("xcb");
#endif
    }
    return platformRequest().split(';').first().split(':').first();
}

bool Arguments::platformOnly() const {
    // Qt may follow its Wayland default for the session with the X11 plugin.
    if (!m_platform && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return platform() == "xcb";
    return !platformRequest().contains(';');
}

void report(const QString& program, const QString& text) {
    const QByteArray line = (program + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fflush(stderr);
    platform::writeToTerminal(line);
}

QString shortOfResources() {
    const int files = platform::openFileLimit(kFilesNeeded);
    if (files < kFilesNeeded)
        return QStringLiteral("too few open files allowed (%1) for the window system: the "
                              "program needs %2")
            .arg(files)
            .arg(kFilesNeeded);
    return {};
}

void keepOffUnstartedSessionBus(const Arguments& arguments) {
    // The bus library's own order: the address set, else the user's bus in the runtime
    // folder, which it finds by itself, else a bus it launches for the display.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        platform::userBusInRuntimeFolder())
        return;
    const QByteArray address = platform::sessionBusOnDisplay(arguments.display());
    // "disabled:" names no transport: the bus library fails to connect and launches nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.isEmpty() ? QByteArray("disabled:") : address);
}

StartupGuard::StartupGuard(const Arguments& arguments)
    : m_errorOutput(std::make_unique<platform::ErrorOutputHold>()) {
    startProgram = arguments.program();
    startPlatform = arguments.platform();
    startPlatformOnly = arguments.platformOnly();
    previousHandler = qInstallMessageHandler(holdOrFail);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        m_runtimeFoldersBefore = runtimeFolders();
}

QString StartupGuard::connectToDisplay(const Arguments& arguments) {
    const bool x11 = startPlatform == "xcb";
    if (!x11 && startPlatform != "wayland")
        return {};
    const QByteArray display = !x11                            ? qgetenv("WAYLAND_DISPLAY")
                               : arguments.display().isEmpty() ? qgetenv("DISPLAY")
                                                               : arguments.display();
    const QString name =
        QString::fromLocal8Bit(display.isEmpty() && !x11 ? QByteArray("wayland-0") : display);
    // Only the wait for the display is bounded: a display that takes the connection and
    // never answers would hold Qt's connection, and everything after it, without end, while
    // the program's own work up to its windows may take long on a loaded machine. And only
    // the time spent waiting counts: starved of the processor, the program is slow to
    // send and to read, which says nothing of the display.
    Deadline deadline;
    deadline.arm(
        kExitFailed, kStartTime,
        [line = QStringLiteral("%1display \"%2\" does not answer (waited %3 s)")
                    .arg(x11 ? QString() : QStringLiteral("Wayland "), name)
                    .arg(kStartTime.count() / 1000),
         program = startProgram] { report(program, line); },
        platform::waitingTest());
    const platform::DisplayConnection connection =
        x11 ? platform::connectToX11Display(arguments.display())
            : platform::connectToWaylandDisplay();
    deadline.callOff();
    // With more plugins to try, Qt goes on to the next.
    if (connection == platform::DisplayConnection::Answered || !startPlatformOnly)
        return {};
    // The line the caller prints is all there is to say: not what the X library wrote of
    // the server's refusal, nor Qt's messages so far.
    m_errorOutput->drop();
    {
        const QMutexLocker lock(&heldLock);
        held.clear();
    }
    if (connection == platform::DisplayConnection::Unnamed)
        return QStringLiteral("cannot connect to a display: DISPLAY is not set");
    return QStringLiteral("cannot connect to %1display \"%2\"")
        .arg(x11 ? QString() : QStringLiteral("Wayland "), name);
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
        std::_Exit(kExitFailed);
    }
    release();
}

void StartupGuard::release() {
    if (!m_armed)
        return;
    m_armed = false;
    if (m_runtimeFoldersBefore) {
        // Only an empty folder goes, and only one that Qt made during this start; and with
        // it Qt's word that it made one.
        const QDir temporary(QDir::tempPath());
        for (const QString& made : runtimeFolders())
            if (!m_runtimeFoldersBefore->contains(made) && temporary.rmdir(made)) {
                const QMutexLocker lock(&heldLock);
                held.erase(std::remove_if(held.begin(), held.end(),
                                          [](const HeldMessage& m) {
                                              return m.text.startsWith(QLatin1String(
                                                  "QStandardPaths: XDG_RUNTIME_DIR not set"));
                                          }),
                           held.end());
            }
    }
    m_errorOutput.reset();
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
