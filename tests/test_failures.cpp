// Starts the real program where it cannot open its windows: no display, a display that
// nobody serves, a platform plugin that does not exist. Each must end with exit code 1
// and one line on standard error naming the cause, never a signal.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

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
}

void TestFailures::startupFailure() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, line);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : environment) {
        const qsizetype eq = e.indexOf('=');
        if (eq < 0)
            env.remove(e);
        else
            env.insert(e.left(eq), e.mid(eq + 1));
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(qEnvironmentVariable("ZELVAN_PROGRAM"), arguments);
    QVERIFY(program.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(
        QRegularExpression(QRegularExpression::anchoredPattern(line + "\n")).match(err).hasMatch(),
        qPrintable(err));
    QVERIFY2(!err.contains("einstall"), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestFailures)
#include "test_failures.moc"
