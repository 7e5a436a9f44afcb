// Starts the real program where it cannot open its windows or is given what it cannot
// use: no display, a display that nobody serves, a platform plugin that does not exist, a
// platform with no screen, arguments. Each must end with exit code 1 and one line on
// standard error naming the cause, never a signal, in bounded time and memory. Without a
// session bus the program runs, writes nothing and leaves nothing running. Run by xserver.sh,
// whose X server the session bus case needs.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// Far above what the program takes, far below what reading without end takes.
constexpr long kMemoryLimitKb = 512 * 1024;

QProcessEnvironment environmentWith(const QStringList& changes) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : changes) {
        const qsizetype eq = e.indexOf('=');
        if (eq < 0)
            env.remove(e);
        else
            env.insert(e.left(eq), e.mid(eq + 1));
    }
    return env;
}

// The processes that still run with `home` as their home: anything the program left.
QStringList runningWithHome(const QString& home) {
    QStringList found;
    const QByteArray wanted = "HOME=" + home.toLocal8Bit();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ("/proc/" + pid + "/environ");
        if (pid.toInt() > 0 && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

void stopAll(const QStringList& pids) {
    for (const QString& pid : pids)
        QProcess::execute("kill", {pid});
}

// Starts the program on the test's display with no session bus, waits for its main window,
// calls `shown` with its process id and closes the window as another client may; returns
// the exit code, or -1 when it did not end by itself.
int runWithoutSessionBus(const QString& home, const std::function<void(qint64)>& shown = {}) {
    QProcess program;
    program.setProcessEnvironment(
        environmentWith({"DBUS_SESSION_BUS_ADDRESS", "HOME=" + home, "QT_QPA_PLATFORM=xcb",
                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"}));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(qEnvironmentVariable("ZELVAN_PROGRAM"), {});
    if (!program.waitForStarted())
        return -1;
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Zelvan$"});
    search.waitForFinished(20000);
    const QString window = QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    if (shown)
        shown(program.processId());
    QProcess::execute("xdotool", {"windowclose", window});
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}

// A display number no X server holds: neither its socket nor its lock file exists.
QString unservedDisplay() {
    for (int n = 99;; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

} // namespace

class TestFailures : public QObject {
    Q_OBJECT
private slots:
    void startupFailure_data();
    void startupFailure();
    void noSessionBusLaunched();
    void sessionBusAnnouncedOnDisplayTaken();
};

void TestFailures::startupFailure_data() {
    QTest::addColumn<QStringList>("environment"); // "NAME=value" sets, "NAME" unsets
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("line"); // a pattern for the whole of standard error
    const QString display = unservedDisplay();
    const QString plugins = R"(\(installed: [a-z0-9, -]*\boffscreen\b[a-z0-9, -]*\))";
    QTest::newRow("no display") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY"} << QStringList{}
                                << "zelvan: cannot connect to a display: DISPLAY is not set";
    QTest::newRow("display nobody serves")
        << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display} << QStringList{}
        << QRegularExpression::escape(
               QString("zelvan: cannot connect to display \"%1\"").arg(display));
    QTest::newRow("default platform, display nobody serves")
        << QStringList{"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "DISPLAY=" + display} << QStringList{}
        << QRegularExpression::escape(
               QString("zelvan: cannot connect to display \"%1\"").arg(display));
    QTest::newRow("unknown plugin in QT_QPA_PLATFORM")
        << QStringList{"QT_QPA_PLATFORM=nosuch"} << QStringList{}
        << R"(zelvan: unknown platform plugin "nosuch" )" + plugins;
    QTest::newRow("unknown plugin given by -platform")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform", "nosuch:opt=1"}
        << R"(zelvan: unknown platform plugin "nosuch" )" + plugins;
    QTest::newRow("empty -platform")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-platform", ""}
        << R"(zelvan: unknown platform plugin "" )" + plugins;
    QTest::newRow("platform with no screen")
        << QStringList{"QT_QPA_PLATFORM=linuxfb:fb=/dev/zelvan-no-fb"} << QStringList{}
        << QRegularExpression::escape(
               R"(zelvan: the platform plugin "linuxfb" has no screen to show the windows on )"
               R"((Failed to open framebuffer /dev/zelvan-no-fb (No such file or directory)))");
    const QString noArguments = R"(": the program takes none but -platform NAME and -display NAME)";
    QTest::newRow("Qt option that reads a file")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-stylesheet", "/dev/zero"}
        << R"(zelvan: unknown argument "-stylesheet)" + noArguments;
    QTest::newRow("a file name") << QStringList{"QT_QPA_PLATFORM=offscreen"}
                                 << QStringList{"-platform", "offscreen", "pomiar.txt"}
                                 << R"(zelvan: unknown argument "pomiar\.txt)" + noArguments;
    QTest::newRow("-display without its value")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{"-display"}
        << R"(zelvan: "-display" needs a value)";
}

void TestFailures::startupFailure() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QProcess program;
    program.setProcessEnvironment(environmentWith(environment));
    program.start(qEnvironmentVariable("ZELVAN_PROGRAM"), arguments);
    QVERIFY(program.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(
        QRegularExpression(QRegularExpression::anchoredPattern(line + "\n")).match(err).hasMatch(),
        qPrintable(err));
    QVERIFY2(!err.contains("einstall"), qPrintable(err));
    rusage children;
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &children), 0);
    QVERIFY2(children.ru_maxrss < kMemoryLimitKb, qPrintable(QString::number(children.ru_maxrss)));
}

// With no session bus address the bus library would launch a bus for the display
// (dbus-launch --autolaunch), which writes under ~/.dbus and outlives the program.
void TestFailures::noSessionBusLaunched() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the X server xserver.sh starts");
    QVERIFY2(!QStandardPaths::findExecutable("dbus-launch").isEmpty(),
             "dbus-launch is missing, so the test would prove nothing");
    QTemporaryDir home;
    QCOMPARE(runWithoutSessionBus(home.path()), 0);
    const QStringList left = runningWithHome(home.path());
    stopAll(left);
    QCOMPARE(left, QStringList{});
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{});
}

// A bus already announced on the display, as that launcher announces the one it starts,
// is the one the program joins: a screen reader on it still reaches the program.
void TestFailures::sessionBusAnnouncedOnDisplayTaken() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the X server xserver.sh starts");
    QTemporaryDir launcherHome, home;
    QFile machine("/var/lib/dbus/machine-id"); // the bus library's order
    if (!machine.open(QIODevice::ReadOnly)) {
        machine.setFileName("/etc/machine-id");
        QVERIFY(machine.open(QIODevice::ReadOnly));
    }
    QProcess launcher;
    launcher.setProcessEnvironment(
        environmentWith({"DBUS_SESSION_BUS_ADDRESS", "HOME=" + launcherHome.path()}));
    launcher.start("dbus-launch", {"--autolaunch=" + machine.readAll().trimmed(), "--sh-syntax"});
    QVERIFY(launcher.waitForFinished(20000));
    const QString announced = QRegularExpression("DBUS_SESSION_BUS_ADDRESS='([^']*)'")
                                  .match(QString::fromLocal8Bit(launcher.readAllStandardOutput()))
                                  .captured(1);
    const auto stopLauncher = qScopeGuard([&] { stopAll(runningWithHome(launcherHome.path())); });
    QVERIFY(!announced.isEmpty());

    bool joined = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(announced, "announced");
        QVERIFY(bus.isConnected());
        QCOMPARE(runWithoutSessionBus(home.path(),
                                      [&](qint64 pid) {
                                          for (const QString& name :
                                               bus.interface()->registeredServiceNames().value())
                                              if (bus.interface()->servicePid(name).value() ==
                                                  static_cast<uint>(pid))
                                                  joined = true;
                                      }),
                 0);
    }
    QDBusConnection::disconnectFromBus("announced");
    QVERIFY2(joined, "the program did not join the bus announced on its display");
    QCOMPARE(runningWithHome(home.path()), QStringList{});
}

QTEST_GUILESS_MAIN(TestFailures)
#include "test_failures.moc"
