// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program body in one process: with each failure while the windows are
// created, and once normally until the main window is closed from its menu. Each run makes and ends
// its own application object, so the suite runs without one of its own. And the deadline
// that bounds the program's end, in a process of its own, and a teardown that never ends by
// itself. And the manual page against the
// program: the options it takes, the exit codes it ends with, the changelog's date.
#include "app/deadline.h"
#include "app/project1.h"
#include "app/startup.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "kit/application.h"
#include "kit/timer.h"
#include "platform/memory.h"
#include "platform/waiting.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(platform::MemoryQuery)

namespace {

QStringList creationOrder;

// The About window takes its figures while it is created: after the main window, before Help.
std::optional<platform::MemoryStatus> recordingQuery() {
    creationOrder << QString("memory taken: Form1 %1, Form3 %2")
                         .arg(Form1 ? "exists" : "missing", Form3 ? "exists" : "missing");
    return platform::MemoryStatus{1024 * 1024, 50};
}

std::optional<platform::MemoryStatus> throwingStandard() {
    throw std::runtime_error("Brak danych");
}
std::optional<platform::MemoryStatus> throwingOther() { throw 42; }

char programName[] = "test_startup";

#ifdef ZELVAN_MANUAL
// The lines of the manual page's section `name`, up to the next section.
QStringList manualSection(const QString& page, const QString& name) {
    QStringList lines;
    bool in = false;
    for (const QString& line : page.split('\n')) {
        if (line.startsWith(".SH "))
            in = line == ".SH " + name;
        else if (in)
            lines << line;
    }
    return lines;
}

// The options set in bold in `lines`, as they are typed: "-name" or "--name".
QSet<QString> boldOptions(const QStringList& lines) {
    QSet<QString> options;
    const QRegularExpression option(R"((?<![\w-])--?[a-z][a-z-]*)");
    for (QString line : lines)
        if (line.startsWith(".B"))
            for (auto i = option.globalMatch(line.replace("\\-", "-")); i.hasNext();)
                options << i.next().captured();
    return options;
}

// Whether the program hands `argument`, and a value after it, on to Qt.
bool takes(const QByteArray& argument) {
    QByteArray program("zelvan"), option(argument), value("x");
    char* argv[] = {program.data(), option.data(), value.data(), nullptr};
    QByteArray display;
    return app::refusal(3, argv, display).isEmpty();
}
#endif
// The program body, closed as soon as its loop runs, with an object of the application's
// that never finishes going: it prints the steady clock's time, in ms, as it starts to go.
constexpr const char* kWedgedTeardown = "--wedged-teardown";

int wedgedRun(char* self) {
    struct Wedge : QObject {
        using QObject::QObject;
        ~Wedge() override {
            std::printf("%lld\n", static_cast<long long>(
                                      std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count()));
            std::fflush(stdout);
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }
    };
    prctl(PR_SET_PDEATHSIG, SIGKILL); // gone with whoever started it, however that ends
    int argc = 1;
    char* argv[] = {self, nullptr};
    return app::Project1(argc, argv, [] {
        new Wedge(qApp);
        QTimer::singleShot(0, [] { Form1->Wyj1->trigger(); });
    });
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    int argc = 1;
    char* argv[2] = {programName, nullptr};
    QStringList boxes;

private slots:
    void init() {
        boxes.clear();
        kit::setMessageSink([this](const QString& c, const QString& t) { boxes << c + "|" + t; });
    }
    void cleanup() { kit::setMessageSink({}); }

    void creationFailureEndsTheProgram_data() {
        QTest::addColumn<platform::MemoryQuery>("aboutFigures");
        QTest::addColumn<QString>("box");
        QTest::newRow("std::exception") << &throwingStandard << "Application Error|Brak danych";
        QTest::newRow("not a std::exception")
            << &throwingOther << "Application Error|Unknown failure";
    }

    void creationFailureEndsTheProgram() {
        QFETCH(platform::MemoryQuery, aboutFigures);
        QFETCH(QString, box);
        platform::setMemoryQuery(aboutFigures);
        bool ranLoop = false;
        const int code = app::Project1(argc, argv, [&] { ranLoop = true; });
        platform::setMemoryQuery(nullptr);
        QCOMPARE(code, 1);
        QVERIFY(!ranLoop); // the message loop never runs after a failed creation
        QCOMPARE(boxes, QStringList{box});
    }

    void normalRunUntilClosedFromMenu() {
        creationOrder.clear();
        platform::setMemoryQuery(recordingQuery);
        bool hiddenAtStart = false, mainNotYetShown = false, mainCentred = false, ticking = false;
        const int code = app::Project1(argc, argv, [&] {
            hiddenAtStart = Form2 && Form3 && Form2->isHidden() && Form3->isHidden();
            mainNotYetShown = Form1 && Form1->isHidden();
            ticking = Form1->Timer1->isActive() && Form1->Timer1->interval() == 1000;
            QTimer::singleShot(0, [&] {
                const QRect area = Form1->screen()->availableGeometry();
                mainCentred =
                    Form1->isVisible() &&
                    (Form1->frameGeometry().center() - area.center()).manhattanLength() <= 2;
                Form2->showInFront(); // an open About window does not keep the program alive
                Form1->Wyj1->trigger();
            });
        });
        platform::setMemoryQuery(nullptr);
        QCOMPARE(code, 0);
        // Windows are created in order, the About figures taken once at creation.
        QCOMPARE(creationOrder, QStringList{"memory taken: Form1 exists, Form3 missing"});
        QVERIFY(hiddenAtStart);
        QVERIFY(mainNotYetShown); // the main window shows only when the loop runs
        QVERIFY(mainCentred);
        QVERIFY(ticking); // the gate timer runs from creation, every 1000 ms
        QVERIFY(boxes.isEmpty());
    }

    // Whatever holds up the application object's teardown, the process ends within a
    // second or so of the teardown's start, with the exit code the loop gave, under every
    // platform plugin; under X11 on a private X server (xserver.sh).
    void teardownBounded_data() {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << "offscreen";
        QTest::newRow("X11") << "xcb";
    }

    void teardownBounded() {
        QFETCH(QString, platform);
        const QString self = QFileInfo("/proc/self/exe").canonicalFilePath();
        QStringList command{self, kWedgedTeardown};
        if (platform == "xcb") {
            if (QStandardPaths::findExecutable("Xvfb").isEmpty())
                QSKIP("needs Xvfb");
            command = QStringList{"sh", ZELVAN_XSERVER, "--"} + command;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", platform);
        child.setProcessEnvironment(env);
        child.start(command.first(), command.mid(1));
        const bool ended = child.waitForFinished(20000);
        const auto endedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
        if (!ended) {
            child.terminate(); // xserver.sh stops its server
            if (!child.waitForFinished(5000))
                child.kill();
            child.waitForFinished();
        }
        const QString out = QString::fromLatin1(child.readAllStandardOutput());
        QVERIFY2(ended, qPrintable("the process did not end; it said: " + out));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        bool teardownSeen = false;
        const qint64 teardownAt = out.trimmed().toLongLong(&teardownSeen);
        QVERIFY2(teardownSeen, qPrintable(out)); // the wedge was reached
        // The bound is 1 s; the rest is room for a loaded machine to end the process.
        QVERIFY2(endedAt - teardownAt < 4000, qPrintable(QString::number(endedAt - teardownAt)));
    }

    // --help and --version alone are answered with no window system at all (on a console,
    // over ssh), in the same words as with one; anything more waits for the window system.
    void answersWithoutWindowSystem_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("answered");
        for (const char* a : {"--help", "-h", "--version", "-v"})
            QTest::newRow(a) << a << true;
        QTest::newRow("--help-all") << "--help-all" << false;
        QTest::newRow("an unknown option") << "--frequency" << false;
    }
    void answersWithoutWindowSystem() {
        QFETCH(QString, argument);
        QFETCH(bool, answered);
        const auto run = [&](bool windowSystem) {
            QProcess program;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
                env.remove(name);
            env.insert("QT_QPA_PLATFORM", windowSystem ? "offscreen" : "xcb");
            program.setProcessEnvironment(env);
            program.start(ZELVAN_PROGRAM, {argument});
            program.waitForFinished(20000);
            return std::make_pair(program.exitCode(),
                                  QString::fromLocal8Bit(program.readAllStandardOutput()));
        };
        const auto [code, text] = run(false);
        if (!answered) {
            QCOMPARE(code, app::kExitFailed);
            return;
        }
        QCOMPARE(code, 0);
        QVERIFY2(text.startsWith("Usage: ") || text.startsWith("Zelvan "), qPrintable(text));
        QCOMPARE(text, run(true).second);
    }

#ifdef ZELVAN_MANUAL
    // The manual lists under OPTIONS each option --help prints, Qt's options that get
    // through, and then those the program refuses; every exit code the program ends with
    // under EXIT STATUS; its date is the newest changelog entry's; groff finds nothing to
    // warn of.
    void manualMatchesTheProgram() {
        QFile file(ZELVAN_MANUAL);
        QVERIFY2(file.open(QIODevice::ReadOnly), ZELVAN_MANUAL);
        const QString page = QString::fromUtf8(file.readAll());

        const QStringList options = manualSection(page, "OPTIONS");
        const qsizetype refusedFrom = options.indexOf(QRegularExpression("^It refuses .*:$"));
        QVERIFY(refusedFrom > 0);
        const QSet<QString> taken = boldOptions(options.mid(0, refusedFrom));
        const QSet<QString> refused = boldOptions(options.mid(refusedFrom));
        QProcess help;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        help.setProcessEnvironment(env);
        help.start(ZELVAN_PROGRAM, {"--help"});
        QVERIFY(help.waitForFinished(20000));
        QCOMPARE(help.exitCode(), 0);
        const QString helpText = QString::fromLocal8Bit(help.readAllStandardOutput());
        QSet<QString> offered;
        for (auto i =
                 QRegularExpression(R"(^  (-\S*(, -\S*)*)  )", QRegularExpression::MultilineOption)
                     .globalMatch(helpText);
             i.hasNext();)
            for (const QString& option : i.next().captured(1).split(", "))
                offered << option;
        QVERIFY2(offered.contains("--version"), qPrintable(helpText));
        QVERIFY2(taken.contains(offered), qPrintable((offered - taken).values().join(' ')));
        for (const QString& option : taken)
            QVERIFY2(takes(option.toLatin1()), qPrintable(option));
        QSet<QString> refusedByProgram;
        for (const app::RefusedOption& o : app::kRefusedOptions) {
            refusedByProgram << QString("-") + o.name;
            for (const QByteArray& spelling : {QByteArray("-") + o.name, QByteArray("--") + o.name,
                                               QByteArray("--") + o.name + "=x"})
                QVERIFY2(!takes(spelling), spelling.constData());
        }
        QCOMPARE(refused, refusedByProgram);

        QList<int> codes(std::begin(app::kExitCodes), std::end(app::kExitCodes));
        QList<int> statuses;
        const QStringList exit = manualSection(page, "EXIT STATUS");
        for (qsizetype i = 0; i + 1 < exit.size(); ++i)
            if (exit[i] == ".TP" && exit[i + 1].startsWith(".B "))
                statuses << exit[i + 1].mid(3).toInt();
        std::sort(codes.begin(), codes.end());
        QCOMPARE(statuses, codes);

        QFile changelog(ZELVAN_CHANGELOG);
        QVERIFY(changelog.open(QIODevice::ReadOnly));
        const QString newest =
            QRegularExpression(R"(^ -- .*>  (.*)$)", QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(changelog.readAll()))
                .captured(1);
        const QDateTime date = QDateTime::fromString(newest, Qt::RFC2822Date);
        QVERIFY2(date.isValid(), qPrintable(newest));
        QVERIFY2(page.contains(QString(".TH ZELVAN 1 \"%1\" ").arg(date.toString("yyyy-MM-dd"))),
                 qPrintable(page.section('\n', 2, 2)));

        QProcess groff;
        groff.start("groff", {"-man", "-ww", "-z", ZELVAN_MANUAL});
        QVERIFY(groff.waitForFinished(20000));
        QCOMPARE(QString::fromLocal8Bit(groff.readAllStandardError()), QString());
        QCOMPARE(groff.exitCode(), 0);
    }
#endif

    // A stretch that outlasts its deadline ends the process with the code it was given,
    // whatever the stretch is waiting for; one that ends in time goes on as it meant to.
    // A deadline on waiting counts only the time the stretch spends asleep, as on a socket,
    // not the time it runs or is ready to run, as a process starved of the processor is.
    void deadlineEndsAStretchThatDoesNotEnd_data() {
        QTest::addColumn<int>("stretchMs");
        QTest::addColumn<bool>("onWaiting"); // the deadline counts waiting only
        QTest::addColumn<bool>("busy");      // the stretch runs rather than sleeps
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said"); // what the process wrote, the deadline's last word
        QTest::newRow("stretch outlasts it") << 60000 << false << false << 7 << "deadline\n";
        QTest::newRow("stretch ends in time") << 0 << false << false << 0 << "";
        QTest::newRow("waiting outlasts it") << 60000 << true << false << 7 << "deadline\n";
        QTest::newRow("running outlasts it, no waiting") << 1500 << true << true << 0 << "";
    }

    void deadlineEndsAStretchThatDoesNotEnd() {
        QFETCH(int, stretchMs);
        QFETCH(bool, onWaiting);
        QFETCH(bool, busy);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        int out[2];
        QCOMPARE(pipe(out), 0);
        QElapsedTimer clock;
        clock.start();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(out[0]);
            {
                app::Deadline deadline;
                deadline.arm(
                    7, std::chrono::milliseconds(300),
                    [fd = out[1]] { (void)!write(fd, "deadline\n", 9); },
                    onWaiting ? platform::waitingTest() : std::function<bool()>());
                const auto end =
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(stretchMs);
                if (!busy)
                    std::this_thread::sleep_until(end);
                while (std::chrono::steady_clock::now() < end) {
                }
            }
            _exit(0);
        }
        close(out[1]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        char buffer[64] = {};
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        close(out[0]);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), exitCode);
        QCOMPARE(QString::fromLatin1(buffer, qMax<ssize_t>(0, n)), said);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    }
};

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], kWedgedTeardown) == 0)
        return wedgedRun(argv[0]);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_startup.moc"
