// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a private X server of its own, under what other X clients and
// the server itself can do to it: destroy its windows, or go away.
#include <QProcess>
#include <QtTest>

namespace {

constexpr int kPatience = 5000; // ms for anything the program or the server should do
constexpr int kStartUp = 30000; // ms for the program's first window, sanitizers and all

} // namespace

class TestX11 : public QObject {
    Q_OBJECT
    QProcess server;
    QProcess program;
    QProcessEnvironment env;

    // Runs an X client (xdotool, xwininfo) against the private server; its output.
    QString x(const QString& tool, const QStringList& args, int* code = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.waitForFinished();
        if (code)
            *code = p.exitCode();
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // The id of the mapped top-level window titled exactly `title`; empty if none
    // shows up in time.
    QString mappedWindow(const QString& title, int ms = kPatience) {
        QDeadlineTimer deadline(ms);
        do {
            const QString ids =
                x("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
            if (!ids.isEmpty())
                return ids.split('\n').first();
            QTest::qWait(50);
        } while (!deadline.hasExpired());
        return {};
    }

    bool windowExists(const QString& id) {
        int code = 0;
        x("xwininfo", {"-id", id}, &code);
        return code == 0;
    }

    // Opens a window from the main window's Pomoc menu by its access keys.
    void fromHelpMenu(const QString& key) {
        const QString main = mappedWindow("Zelvan");
        x("xdotool", {"windowfocus", "--sync", main});
        x("xdotool", {"key", "alt+o"});
        QTest::qWait(300);
        x("xdotool", {"key", key});
    }

private slots:
    void init();
    void cleanup();

    void windowDestroyedOutsideShowsAgain_data();
    void windowDestroyedOutsideShowsAgain();
    void mainWindowDestroyedOutsideEndsWithZero();
    void serverGoneEndsWithOne();
};

// A fresh server and program for each test: what one test destroys is gone for good.
void TestX11::init() {
    cleanup(); // QTest skips cleanup after a failed init
    server.start("sh", {qEnvironmentVariable("ZELVAN_XSERVER")});
    QVERIFY(server.waitForStarted());
    QDeadlineTimer deadline(kPatience);
    while (!server.canReadLine() && !deadline.hasExpired())
        server.waitForReadyRead(100);
    const QString display = QString::fromLatin1(server.readLine()).trimmed();
    QVERIFY(display.size() > 1);
    env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The server answers a client before the program meets it.
    int answered = 1;
    while (answered != 0 && !deadline.hasExpired()) {
        x("xdpyinfo", {}, &answered);
        if (answered != 0)
            QTest::qWait(50);
    }
    QVERIFY2(answered == 0, "the private X server does not answer");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(qEnvironmentVariable("ZELVAN_PROGRAM"), {});
    QVERIFY(program.waitForStarted());
    QVERIFY2(!mappedWindow("Zelvan", kStartUp).isEmpty(), "the main window never appeared");
}

void TestX11::cleanup() {
    // The server is asked to stop, so that it takes its socket and lock file with it.
    for (QProcess* p : {&program, &server}) {
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(kPatience)) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
}

void TestX11::windowDestroyedOutsideShowsAgain_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("About") << "o"
                           << "O Programie ...";
    QTest::newRow("Help") << "p"
                          << "Pomoc";
}

void TestX11::windowDestroyedOutsideShowsAgain() {
    QFETCH(QString, key);
    QFETCH(QString, title);
    fromHelpMenu(key);
    const QString first = mappedWindow(title);
    QVERIFY2(!first.isEmpty(), "the window did not open from the menu");
    x("xdotool", {"windowclose", first}); // XDestroyWindow, as any other client may
    QTRY_VERIFY_WITH_TIMEOUT(!windowExists(first), kPatience);
    QTest::qWait(200); // the program hears of it
    fromHelpMenu(key);
    const QString again = mappedWindow(title);
    QVERIFY2(!again.isEmpty(), "the window did not show again from the menu");
    QVERIFY(again != first);
    QCOMPARE(program.state(), QProcess::Running);
}

void TestX11::mainWindowDestroyedOutsideEndsWithZero() {
    x("xdotool", {"windowclose", mappedWindow("Zelvan")});
    QVERIFY2(program.waitForFinished(kPatience), "the program ran on with no main window");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestX11::serverGoneEndsWithOne() {
    server.terminate();
    QVERIFY(server.waitForFinished(kPatience));
    QVERIFY2(program.waitForFinished(kPatience), "the program ran on without its server");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestX11)
#include "test_x11.moc"
