// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own voice against a speech server of the test's own that speaks the
// SSIP protocol: what reaches the server, in which order, and that the voice never stops
// anything. Whether a screen reader is on needs the desktop's buses; test_orca covers it.
#include "platform/speech.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers every command as speech-dispatcher does; each text is "said" until finish().
class FakeServer : public QObject {
public:
    explicit FakeServer(const QString& path) {
        QLocalServer::removeServer(path);
        QVERIFY(m_server.listen(path));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            connect(m_client, &QLocalSocket::readyRead, this, &FakeServer::read);
        });
    }

    QStringList texts;    // as the voice sent them
    QStringList commands; // everything else it sent

    // The text being said is done.
    void finish() {
        m_client->write("702-" + QByteArray::number(m_id) + "\r\n702-1\r\n702 END\r\n");
    }

private:
    void read() {
        m_received += m_client->readAll();
        for (qsizetype end; (end = m_received.indexOf("\r\n")) >= 0;) {
            const QString line = QString::fromUtf8(m_received.left(end));
            m_received.remove(0, end + 2);
            if (m_inText && line == ".") {
                m_inText = false;
                ++m_id;
                m_client->write("225-" + QByteArray::number(m_id) +
                                "\r\n225 OK MESSAGE QUEUED\r\n");
            } else if (m_inText) {
                texts << line;
            } else if (line == "SPEAK") {
                m_inText = true;
                m_client->write("230 OK RECEIVING DATA\r\n");
            } else {
                commands << line;
                m_client->write("200 OK\r\n");
            }
        }
    }

    QLocalServer m_server;
    QLocalSocket* m_client = nullptr;
    QByteArray m_received;
    bool m_inText = false;
    int m_id = 0;
};

enum Kind { Reading, Range };

} // namespace

class TestSpeech : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path;

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        path = dir.filePath("speechd.sock");
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + path.toLocal8Bit());
    }

    // Words of the voice are said one after another, each to its end. While one is said,
    // a newer text of a kind replaces the one waiting; a change that came and went while
    // the voice spoke leaves nothing to say.
    void newestOfEachKindNext_data() {
        QTest::addColumn<QList<int>>("kinds"); // said in turn while the first is heard
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("readings pile up")
            << QList<int>{Reading, Reading, Reading} << QStringList{"15 Hz", "14 Hz", "16 Hz"}
            << QStringList{"15 Hz", "16 Hz"};
        QTest::newRow("a range keeps its turn")
            << QList<int>{Reading, Reading, Range, Reading}
            << QStringList{"15 Hz", "14 Hz", "Zakres 2 kHz", "1400 Hz"}
            << QStringList{"15 Hz", "Zakres 2 kHz", "1400 Hz"};
        QTest::newRow("back to what was said")
            << QList<int>{Reading, Reading, Reading} << QStringList{"15 Hz", "14 Hz", "15 Hz"}
            << QStringList{"15 Hz"};
    }
    void newestOfEachKindNext() {
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, said);
        QFETCH(QStringList, heard);
        FakeServer server(path);
        platform::Voice voice;
        for (int i = 0; i < said.size(); ++i)
            QVERIFY(voice.say(said[i], kinds[i]));
        QTRY_COMPARE(server.texts, heard.mid(0, 1));
        QTest::qWait(100);
        QCOMPARE(server.texts, heard.mid(0, 1)); // nothing more while the first is heard
        for (int n = 2; n <= heard.size(); ++n) {
            server.finish();
            QTRY_COMPARE(server.texts, heard.mid(0, n));
        }
        server.finish();
        QTest::qWait(100);
        QCOMPARE(server.texts, heard);
        QVERIFY(server.commands.contains("SET SELF PRIORITY message"));
        for (const QString& command : server.commands)
            QVERIFY2(!command.startsWith("CANCEL") && !command.startsWith("STOP"),
                     qPrintable(command));
    }

    // A reading still waiting when the range changes is not said: the display no longer
    // shows it.
    void droppedReadingNotSaid() {
        FakeServer server(path);
        platform::Voice voice;
        QVERIFY(voice.say("15 Hz", Reading));
        QVERIFY(voice.say("90 kHz", Reading));
        voice.drop(Reading);
        QVERIFY(voice.say("Zakres 20 kHz", Range));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        server.finish();
        QTRY_COMPARE(server.texts, (QStringList{"15 Hz", "Zakres 20 kHz"}));
        server.finish();
        QTest::qWait(100);
        QCOMPARE(server.texts, (QStringList{"15 Hz", "Zakres 20 kHz"}));
    }

    // A reading whose freshness is over when its turn comes is not said, and the voice
    // names it; given again, it is said. One whose turn comes in time is said.
    void staleReadingGivesWay() {
        FakeServer server(path);
        platform::Voice voice;
        QVERIFY(voice.say("15 Hz", Reading, 250));
        QVERIFY(voice.say("14 Hz", Reading, 250));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        QTest::qWait(350);
        server.finish();
        QTest::qWait(100);
        QCOMPARE(server.texts, QStringList{"15 Hz"});
        QCOMPARE(voice.unsaid(Reading), QString("14 Hz"));
        QVERIFY(voice.say("14 Hz", Reading, 250));
        QTRY_COMPARE(server.texts, (QStringList{"15 Hz", "14 Hz"}));
        QCOMPARE(voice.unsaid(Reading), QString());
        QVERIFY(voice.say("13 Hz", Reading, 250));
        server.finish();
        QTRY_COMPARE(server.texts, (QStringList{"15 Hz", "14 Hz", "13 Hz"}));
    }

    void noServerNothingSaid() {
        platform::Voice voice;
        QVERIFY(!voice.say("15 Hz", Reading));
    }
};

QTEST_MAIN(TestSpeech)
#include "test_speech.moc"
