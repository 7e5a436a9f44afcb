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
QtMessageHandler previousHandler = nullptr;

// Far above the dozen files and sockets the program holds open, with room for the fonts
// and plugins it opens on the way.
constexpr int kFilesNeeded = 64;

// The window system Qt will start: the one asked for, else the one it takes by default.
QByteArray platformToStart(const QByteArray& requested) {
    if (!requested.isEmpty())
        return requested;
    return qgetenv("XDG_SESSION_TYPE") == "wayland" ? QByteArray("wayland") : QByteArray("xcb");
}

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
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray address = platform::sessionBusOnDisplay(arguments.display());
    // "disabled:" names no transport: the bus library fails to connect and launches nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.isEmpty() ? QByteArray("disabled:") : address);
}

StartupGuard::StartupGuard(const Arguments& arguments)
    : m_errorOutput(std::make_unique<platform::ErrorOutputHold>()) {
    startProgram = arguments.program();
    startPlatform = arguments.requestedPlatform();
    previousHandler = qInstallMessageHandler(holdOrFail);
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        m_runtimeFoldersBefore = runtimeFolders();
    // A display that takes the connection and never answers holds the first connection to
    // it, the session bus lookup's or Qt's, without end.
    const QByteArray platform = platformToStart(startPlatform);
    const QByteArray display =
        arguments.display().isEmpty() ? qgetenv("DISPLAY") : arguments.display();
    const QString seconds = QString::number(kStartTime.count() / 1000);
    const QString line =
        platform == "xcb" && !display.isEmpty()
            ? QStringLiteral("display \"%1\" does not answer (waited %2 s)")
                  .arg(QString::fromLocal8Bit(display), seconds)
            : QStringLiteral("the platform plugin \"%1\" did not start within %2 s")
                  .arg(QString::fromLocal8Bit(platform), seconds);
    m_deadline.arm(1, kStartTime, [line, program = startProgram] { report(program, line); });
}

StartupGuard::~StartupGuard() { release(); }

void StartupGuard::started() {
    m_deadline.callOff();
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
    m_deadline.callOff();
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
