#include "app/startup.h"

#include "platform/windowsystem.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QMutex>
#include <QPluginLoader>

#include <cstdio>
#include <cstdlib>
#include <vector>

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
QStringList startArguments;
QtMessageHandler previousHandler = nullptr;

// The option's value, Qt's two spellings of it taken alike.
QString optionValue(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1Char('-') + name || arguments[i] == QLatin1String("--") + name)
            return arguments[i + 1];
    return {};
}

// Qt's own order: -platform, then QT_QPA_PLATFORM, then the build's default. Each entry
// of a ";" list may carry ":options"; the first is the one the user asked for.
QByteArray requestedPlatform(const QStringList& arguments) {
    QByteArray names = optionValue(arguments, QStringLiteral("platform")).toLocal8Bit();
    if (names.isEmpty())
        names = qgetenv("QT_QPA_PLATFORM");
    if (names.isEmpty())
        names = platform::defaultPlatformName();
    return names.split(';').first().split(':').first();
}

QStringList pluginFolders(const QStringList& arguments) {
    QStringList folders;
    const QString extra = optionValue(arguments, QStringLiteral("platformpluginpath"));
    folders << (extra.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH") : extra);
    const QStringList roots = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator())
                              << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& root : roots)
        if (!root.isEmpty())
            folders << root + QStringLiteral("/platforms");
    return folders;
}

// The keys of the platform plugins installed, read from their metadata without loading them.
QStringList platformKeys(const QStringList& arguments) {
    QStringList keys;
    for (const QString& folder : pluginFolders(arguments)) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            if (!meta.value(QStringLiteral("IID"))
                     .toString()
                     .startsWith(QLatin1String("org.qt-project.Qt.QPA.QPlatformIntegration")))
                continue;
            const QJsonArray names = meta.value(QStringLiteral("MetaData"))
                                         .toObject()
                                         .value(QStringLiteral("Keys"))
                                         .toArray();
            for (const auto& name : names)
                if (!keys.contains(name.toString().toLower()))
                    keys << name.toString().toLower();
        }
    }
    keys.sort();
    return keys;
}

// What the platform plugin itself said before Qt gave up, if anything.
QString pluginComplaint() {
    const QMutexLocker lock(&heldLock);
    for (const HeldMessage& m : held)
        if (m.category.startsWith("qt.qpa.") && m.category != "qt.qpa.plugin")
            return m.text;
    return {};
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        QString failure = startupFailure(startArguments);
        const QString complaint = pluginComplaint();
        if (failure.endsWith(QLatin1String("could not be started")) && !complaint.isEmpty())
            failure += QStringLiteral(" (%1)").arg(complaint.simplified());
        const QByteArray line = failure.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        // Qt is half way through starting: nothing it set up can be torn down safely.
        std::_Exit(1);
    }
    const QMutexLocker lock(&heldLock);
    held.push_back({type, context.file, context.function, context.category, context.line, text});
}

} // namespace

QString startupFailure(const QStringList& arguments) {
    const QString program =
        arguments.isEmpty() ? QStringLiteral("zelvan") : QFileInfo(arguments.first()).fileName();
    const QByteArray plugin = requestedPlatform(arguments);
    const QStringList keys = platformKeys(arguments);
    if (!keys.contains(QString::fromLocal8Bit(plugin).toLower()))
        return QStringLiteral("%1: unknown platform plugin \"%2\" (installed: %3)")
            .arg(program, QString::fromLocal8Bit(plugin), keys.join(QStringLiteral(", ")));
    const QString display = platform::displayProblem(plugin, arguments);
    if (!display.isEmpty())
        return program + QStringLiteral(": ") + display;
    return QStringLiteral("%1: the platform plugin \"%2\" could not be started")
        .arg(program, QString::fromLocal8Bit(plugin));
}

StartupGuard::StartupGuard(int argc, char** argv) {
    startArguments.clear();
    for (int i = 0; i < argc; ++i)
        startArguments << QString::fromLocal8Bit(argv[i]);
    previousHandler = qInstallMessageHandler(holdOrFail);
}

StartupGuard::~StartupGuard() { release(); }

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
