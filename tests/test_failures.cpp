// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real program where it cannot open its windows or is given what it cannot
// use: no display, a display that nobody serves, that never answers or that refuses it, a
// platform plugin that does not exist, a platform with no screen, too few open files,
// arguments. Each must end with exit code 1 and one line on standard error naming the
// cause, and nothing else there, never a signal, within 10 s and bounded memory. Without a
// session bus or a runtime folder the program runs, writes nothing and leaves nothing
// running. Run by xserver.sh, whose X server the session bus cases need.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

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
int runWithoutSessionBus(const QString& home, const std::function<void(qint64)>& shown = {},
                         const QStringList& environment = {}) {
    QProcess program;
    program.setProcessEnvironment(
        environmentWith(QStringList{"DBUS_SESSION_BUS_ADDRESS", "HOME=" + home,
                                    "QT_QPA_PLATFORM=xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"} +
                        environment));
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

// A display that takes connections and never answers: a socket where X clients look
// first, in the abstract namespace, that nobody reads.
class SilentDisplay {
public:
    SilentDisplay() {
        m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        const QString name = unservedDisplay();
        if (m_server.listen("/tmp/.X11-unix/X" + name.mid(1)))
            m_name = name;
    }
    QString name() const { return m_name; }

private:
    QLocalServer m_server;
    QString m_name;
};

// An X server of its own that refuses every client: its only authorisation is in a file
// that no client is given.
class RefusingServer {
public:
    RefusingServer() {
        // One record for every display: FamilyWild, no address, no number, a random
        // MIT-MAGIC-COOKIE-1 (each field a big-endian length and its bytes).
        QByteArray record;
        const auto field = [&](const QByteArray& bytes) {
            record += char(bytes.size() >> 8);
            record += char(bytes.size() & 0xff);
            record += bytes;
        };
        record += "\xff\xff";
        field({});
        field({});
        field("MIT-MAGIC-COOKIE-1");
        QByteArray cookie(16, '\0');
        for (char& c : cookie)
            c = char(QRandomGenerator::global()->bounded(256));
        field(cookie);
        QFile cookies(m_dir.filePath("cookies"));
        if (!cookies.open(QIODevice::WriteOnly) || cookies.write(record) != record.size())
            return;
        cookies.close();
        m_server.start("Xvfb",
                       {"-displayfd", "1", "-auth", cookies.fileName(), "-nolisten", "tcp"});
        QElapsedTimer t;
        t.start();
        while (m_name.isEmpty() && t.elapsed() < 10000 && m_server.waitForReadyRead(10000)) {
            const QByteArray number = m_server.readAllStandardOutput().trimmed();
            if (!number.isEmpty())
                m_name = ":" + QString::fromLatin1(number);
        }
    }
    ~RefusingServer() {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QString name() const { return m_name; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_name;
};

// Runs the program and checks that it ended as a start that could not succeed must end.
void checkFailedStart(QProcess& program, const QString& line) {
    QElapsedTimer clock;
    clock.start();
    QVERIFY(program.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(
        QRegularExpression(QRegularExpression::anchoredPattern(line + "\n")).match(err).hasMatch(),
        qPrintable(err));
    QVERIFY2(!err.contains("einstall"), qPrintable(err));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    rusage children;
    QCOMPARE(getrusage(RUSAGE_CHILDREN, &children), 0);
    QVERIFY2(children.ru_maxrss < kMemoryLimitKb, qPrintable(QString::number(children.ru_maxrss)));
}

} // namespace

class TestFailures : public QObject {
    Q_OBJECT
private slots:
    void startupFailure_data();
    void startupFailure();
    void startupWithoutWhatItNeeds_data();
    void startupWithoutWhatItNeeds();
    void noSessionBusLaunched();
    void noRuntimeFolderLeft();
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
    checkFailedStart(program, line);
}

// What the start needs from outside the program: a display that answers and lets it in,
// and files enough for the window system. Standard error holds the program's line alone,
// whatever the libraries below it would have said.
void TestFailures::startupWithoutWhatItNeeds_data() {
    QTest::addColumn<QString>("display"); // "silent" or "refusing"; empty: the test's own
    QTest::addColumn<int>("openFiles");   // the limit set on the program; 0: unchanged
    QTest::addColumn<QString>("line");    // a pattern; %1 is the display's name
    QTest::newRow("display that never answers")
        << "silent" << 0 << R"(zelvan: display "%1" does not answer \(waited 6 s\))";
    QTest::newRow("display that refuses the program")
        << "refusing" << 0 << R"(zelvan: cannot connect to display "%1")";
    QTest::newRow("8 open files") << "" << 8
                                  << R"(zelvan: too few open files allowed \(8\) for the window )"
                                     R"(system: the program needs 64)";
}

void TestFailures::startupWithoutWhatItNeeds() {
    QFETCH(QString, display);
    QFETCH(int, openFiles);
    QFETCH(QString, line);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the X server xserver.sh starts");
    std::optional<SilentDisplay> silent;
    std::optional<RefusingServer> refusing;
    QString name = qEnvironmentVariable("DISPLAY");
    if (display == "silent")
        name = silent.emplace().name();
    else if (display == "refusing")
        name = refusing.emplace().name();
    QVERIFY2(!name.isEmpty(), qPrintable("could not set up the " + display + " display"));
    QProcess program;
    program.setProcessEnvironment(environmentWith({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + name}));
    if (openFiles > 0)
        program.setChildProcessModifier([openFiles] {
            const rlimit limit{static_cast<rlim_t>(openFiles), static_cast<rlim_t>(openFiles)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
                _exit(99);
        });
    program.start(qEnvironmentVariable("ZELVAN_PROGRAM"), {});
    checkFailedStart(program,
                     line.contains("%1") ? line.arg(QRegularExpression::escape(name)) : line);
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

// Without XDG_RUNTIME_DIR, Qt makes a runtime folder in the temporary folder as it
// starts; the program needs none, and none is left.
void TestFailures::noRuntimeFolderLeft() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the X server xserver.sh starts");
    QTemporaryDir home, temporary;
    QCOMPARE(
        runWithoutSessionBus(home.path(), {}, {"XDG_RUNTIME_DIR", "TMPDIR=" + temporary.path()}),
        0);
    QCOMPARE(
        QDir(temporary.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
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
