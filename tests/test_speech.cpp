// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own voice: which text it says next, by itself; then the voice against a
// speech server of the test's own that speaks the SSIP protocol: what reaches the server,
// in which order, with which settings, that the voice never stops anything, and that it
// comes through replies cut in pieces, refusals and a server that goes away or never
// answers; Orca's voice from its settings file, from GSettings as Orca 50 keeps it (in a
// process of its own, with a schema and a key file of the test's) and from a fake Orca on
// a session bus of the test's own. Whether a screen reader is on needs the desktop's buses;
// test_orca covers it.
#include "forms/speechturns.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <memory>

namespace {

// Answers every command as speech-dispatcher does; each text is "said" until finish().
// It answers on the test's thread, so each test makes its voice before its server: the
// server goes first, and the voice's thread is not left waiting for an answer after its
// voice is gone.
class FakeServer : public QObject {
public:
    explicit FakeServer(const QString& path) {
        QLocalServer::removeServer(path);
        QVERIFY(m_server.listen(path));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            m_client = m_server.nextPendingConnection();
            connect(m_client, &QLocalSocket::readyRead, this, &FakeServer::read);
        });
        m_drip.setInterval(20);
        connect(&m_drip, &QTimer::timeout, this, [this] {
            if (m_out.empty())
                return m_drip.stop();
            m_client->write(m_out.front());
            m_client->flush();
            m_out.pop_front();
        });
    }

    QStringList texts;    // as the voice sent them
    QStringList commands; // everything else it sent
    // Each reply and event goes in two pieces, the second a moment after the first.
    bool split = false;
    // A command (by its start) or a text answered with an error.
    QString refuse;
    // Takes everything and answers nothing.
    bool silent = false;

    // The text being said is done.
    void finish() { send("702-" + QByteArray::number(m_id) + "\r\n702-1\r\n702 END\r\n"); }

private:
    void send(const QByteArray& reply) {
        if (silent)
            return;
        if (!split)
            return void(m_client->write(reply));
        m_out.push_back(reply.left(reply.size() / 2));
        m_out.push_back(reply.mid(reply.size() / 2));
        m_drip.start();
    }

    void read() {
        m_received += m_client->readAll();
        for (qsizetype end; (end = m_received.indexOf("\r\n")) >= 0;) {
            const QString line = QString::fromUtf8(m_received.left(end));
            m_received.remove(0, end + 2);
            if (m_inText && line == ".") {
                m_inText = false;
                if (m_text == refuse)
                    send("300 ERR INTERNAL\r\n");
                else {
                    texts << m_text;
                    ++m_id;
                    send("225-" + QByteArray::number(m_id) + "\r\n225 OK MESSAGE QUEUED\r\n");
                }
            } else if (m_inText) {
                m_text = line;
            } else if (line.compare("SPEAK", Qt::CaseInsensitive) == 0) {
                m_inText = true;
                send("230 OK RECEIVING DATA\r\n");
            } else if (!refuse.isEmpty() && line.startsWith(refuse)) {
                commands << line;
                send("410 ERR REFUSED\r\n");
            } else {
                commands << line;
                send("200 OK\r\n");
            }
        }
    }

    QLocalServer m_server;
    QLocalSocket* m_client = nullptr;
    QByteArray m_received;
    bool m_inText = false;
    QString m_text;
    int m_id = 0;
    std::deque<QByteArray> m_out;
    QTimer m_drip;
};

enum Kind { Reading, Range };

// The part of Orca 50's schemas the voice reads, with Orca's types and defaults.
constexpr const char* kOrcaSchemas = R"(<schemalist>
  <schema id="org.gnome.Orca.Voice">
    <key name="rate" type="i"><default>50</default></key>
    <key name="pitch" type="d"><default>5.0</default></key>
    <key name="volume" type="d"><default>10.0</default></key>
    <key name="family-name" type="s"><default>''</default></key>
    <key name="family-variant" type="s"><default>''</default></key>
  </schema>
  <schema id="org.gnome.Orca.Speech">
    <key name="synthesizer" type="s"><default>''</default></key>
  </schema>
</schemalist>
)";

// Orca's settings file with the default voice and the speech server given, as Orca 43
// writes it, with a profile that may override both.
QByteArray orcaSettings(const QString& voice, const QString& server = "null",
                        const QString& profile = "{}") {
    return QString(R"({"general": {"startingProfile": ["Default", "default"],
                                    "speechServerFactory": "orca.speechdispatcherfactory",
                                    "speechServerInfo": %2, "voices": {"default": %1}},
                       "profiles": {"default": %3}, "pronunciations": {}, "keybindings": {}})")
        .arg(voice, server, profile)
        .toUtf8();
}

// Orca's remote controller as Orca 49 and 50 offer it: one getter for every value, on the
// speech settings' object, whose path differs between the two.
class FakeOrca : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Orca.Module")
public:
    QVariantMap values;

public slots:
    QDBusVariant ExecuteRuntimeGetter(const QString& name) {
        return QDBusVariant(values.value(name, QString()));
    }
};

} // namespace

class TestSpeech : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QProcess bus;
    QString busAddress;
    QString path;
    QString settings;

    void writeSettings(const QByteArray& json) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(json), json.size());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // A session bus of the test's own, where a fake Orca answers.
        bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        QVERIFY(bus.waitForReadyRead(10000));
        busAddress = QString::fromLatin1(bus.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        path = dir.filePath("speechd.sock");
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + path.toLocal8Bit());
        // The voice asks for speech-dispatcher to be started where no server listens;
        // the user's configuration refuses it here.
        QVERIFY(QDir(dir.path()).mkpath("config/speech-dispatcher"));
        QFile config(dir.filePath("config/speech-dispatcher/speechd.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("DisableAutoSpawn\n");
        config.close();
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
        QVERIFY(QDir(dir.path()).mkpath("data/orca"));
        settings = dir.filePath("data/orca/user-settings.conf");
        // The machine's GSettings schemas, an Orca 50's among them, are not looked at.
        QVERIFY(QDir(dir.path()).mkpath("system-data"));
        if (!qEnvironmentVariableIsSet("ZELVAN_ORCA_GSETTINGS"))
            qputenv("XDG_DATA_DIRS", dir.filePath("system-data").toLocal8Bit());
    }
    void init() { QFile::remove(settings); }
    void cleanupTestCase() {
        bus.kill();
        bus.waitForFinished();
    }

    // Which text is said next, on a clock of the test's: each step is
    // "ms|give|kind|text|fresh", "ms|drop|kind", "ms|next" (a turn) or "0|abandon".
    void turns_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("unsaidReading");
        QTest::newRow("the newest of a kind replaces the waiting one")
            << QStringList{"0|give|0|15 Hz|-1", "0|give|0|14 Hz|-1", "0|next", "0|next"}
            << QStringList{"14 Hz"} << "";
        QTest::newRow("kinds keep the order they were last given")
            << QStringList{"0|give|0|15 Hz|-1",
                           "0|give|1|Zakres|-1",
                           "0|give|0|14 Hz|-1",
                           "0|next",
                           "0|next",
                           "0|next"}
            << QStringList{"Zakres", "14 Hz"} << "";
        QTest::newRow("back to what was said while waiting leaves nothing")
            << QStringList{"0|give|0|15 Hz|-1", "0|next", "0|give|0|14 Hz|-1", "0|give|0|15 Hz|-1",
                           "0|next"}
            << QStringList{"15 Hz"} << "";
        QTest::newRow("the same text given anew is said anew")
            << QStringList{"0|give|0|15 Hz|-1", "0|next", "0|give|0|15 Hz|-1", "0|next"}
            << QStringList{"15 Hz", "15 Hz"} << "";
        QTest::newRow("a turn at the end of its freshness is in time")
            << QStringList{"0|give|0|15 Hz|250", "250|next"} << QStringList{"15 Hz"} << "";
        QTest::newRow("a turn past its freshness drops it and names it")
            << QStringList{"0|give|0|15 Hz|250", "251|next"} << QStringList{} << "15 Hz";
        QTest::newRow("a stale reading gives way to the next kind")
            << QStringList{"0|give|0|15 Hz|250", "0|give|1|Zakres|-1", "300|next"}
            << QStringList{"Zakres"} << "15 Hz";
        QTest::newRow("given again, it is said and no longer named")
            << QStringList{"0|give|0|15 Hz|250", "300|next", "300|give|0|15 Hz|250", "400|next"}
            << QStringList{"15 Hz"} << "";
        QTest::newRow("a dropped kind waits no more")
            << QStringList{"0|give|0|15 Hz|-1", "0|give|1|Zakres|-1", "0|drop|0", "0|next",
                           "0|next"}
            << QStringList{"Zakres"} << "";
        QTest::newRow("abandoned texts are named")
            << QStringList{"0|give|0|15 Hz|-1", "0|abandon", "0|next"} << QStringList{} << "15 Hz";
    }
    void turns() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, said);
        QFETCH(QString, unsaidReading);
        SpeechTurns turns;
        QStringList heard;
        for (const QString& step : steps) {
            const QStringList f = step.split('|');
            const qint64 at = f[0].toLongLong();
            if (f[1] == "give")
                turns.give(f[3], f[2].toInt(), f[4].toInt(), at);
            else if (f[1] == "drop")
                turns.drop(f[2].toInt());
            else if (f[1] == "abandon")
                turns.abandon();
            else if (const auto turn = turns.next(at))
                heard << turn->text;
        }
        QCOMPARE(heard, said);
        QCOMPARE(turns.unsaid(Reading), unsaidReading);
    }

    // Words of the voice are said one after another, each to its end. While one is said,
    // a newer text of a kind replaces the one waiting; a change that came and went while
    // the voice spoke leaves nothing to say. Replies and events cut across reads change
    // nothing.
    void newestOfEachKindNext_data() {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QList<int>>("kinds"); // said in turn while the first is heard
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("readings pile up")
            << false << QList<int>{Reading, Reading, Reading}
            << QStringList{"15 Hz", "14 Hz", "16 Hz"} << QStringList{"15 Hz", "16 Hz"};
        QTest::newRow("a range keeps its turn")
            << false << QList<int>{Reading, Reading, Range, Reading}
            << QStringList{"15 Hz", "14 Hz", "Zakres 2 kHz", "1400 Hz"}
            << QStringList{"15 Hz", "Zakres 2 kHz", "1400 Hz"};
        QTest::newRow("back to what was said")
            << false << QList<int>{Reading, Reading, Reading}
            << QStringList{"15 Hz", "14 Hz", "15 Hz"} << QStringList{"15 Hz"};
        QTest::newRow("replies split across reads")
            << true << QList<int>{Reading, Range, Reading}
            << QStringList{"15 Hz", "Zakres 2 kHz", "1400 Hz"}
            << QStringList{"15 Hz", "Zakres 2 kHz", "1400 Hz"};
    }
    void newestOfEachKindNext() {
        QFETCH(bool, split);
        QFETCH(QList<int>, kinds);
        QFETCH(QStringList, said);
        QFETCH(QStringList, heard);
        VoiceTurns voice;
        FakeServer server(path);
        server.split = split;
        QVERIFY(voice.say(said[0], kinds[0]));
        QTRY_COMPARE(server.texts, heard.mid(0, 1));
        for (int i = 1; i < said.size(); ++i)
            QVERIFY(voice.say(said[i], kinds[i]));
        QTest::qWait(100);
        QCOMPARE(server.texts, heard.mid(0, 1)); // nothing more while the first is heard
        for (int n = 2; n <= heard.size(); ++n) {
            server.finish();
            QTRY_COMPARE(server.texts, heard.mid(0, n));
        }
        server.finish();
        QTest::qWait(100);
        QCOMPARE(server.texts, heard);
        QVERIFY(server.commands.contains("SET SELF PRIORITY message", Qt::CaseInsensitive));
        QVERIFY(server.commands.contains("SET SELF LANGUAGE pl"));
        for (const QString& command : server.commands)
            QVERIFY2(!command.startsWith("CANCEL", Qt::CaseInsensitive) &&
                         !command.startsWith("STOP", Qt::CaseInsensitive),
                     qPrintable(command));
    }

    // A refused command or text stops nothing: the voice goes on with what follows.
    void refusalStopsNothing_data() {
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("the language") << "SET SELF LANGUAGE" << QStringList{"15 Hz", "14 Hz"};
        QTest::newRow("a text") << "15 Hz" << QStringList{"14 Hz"};
    }
    void refusalStopsNothing() {
        QFETCH(QString, refuse);
        QFETCH(QStringList, heard);
        VoiceTurns voice;
        FakeServer server(path);
        server.refuse = refuse;
        QVERIFY(voice.say("15 Hz", Reading));
        QVERIFY(voice.say("14 Hz", Range));
        QTRY_COMPARE(server.texts, heard.mid(0, 1));
        server.finish();
        QTRY_COMPARE(server.texts, heard);
    }

    // A reading still waiting when the range changes is not said: the display no longer
    // shows it.
    void droppedReadingNotSaid() {
        VoiceTurns voice;
        FakeServer server(path);
        QVERIFY(voice.say("15 Hz", Reading));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        QVERIFY(voice.say("90 kHz", Reading));
        voice.drop(Reading);
        QVERIFY(voice.say("Zakres 20 kHz", Range));
        server.finish();
        QTRY_COMPARE(server.texts, (QStringList{"15 Hz", "Zakres 20 kHz"}));
        server.finish();
        QTest::qWait(100);
        QCOMPARE(server.texts, (QStringList{"15 Hz", "Zakres 20 kHz"}));
    }

    // A reading whose freshness is over when its turn comes is not said, and the voice
    // names it; given again, it is said. One whose turn comes in time is said.
    void staleReadingGivesWay() {
        VoiceTurns voice;
        FakeServer server(path);
        QVERIFY(voice.say("15 Hz", Reading, 250));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        QVERIFY(voice.say("14 Hz", Reading, 250));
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

    // The server goes away while the voice speaks and another takes its place: within a
    // gate, what waited is said there, with no word from the program meanwhile. Each time
    // it comes back the voice holds as many descriptors as the time before.
    void serverComesBack() {
        VoiceTurns voice;
        auto server = std::make_unique<FakeServer>(path);
        QVERIFY(voice.say("15 Hz", Reading));
        QTRY_COMPARE(server->texts, QStringList{"15 Hz"});
        QList<int> descriptors;
        for (const QString range : {"Zakres 2 kHz", "Zakres 20 kHz"}) {
            QVERIFY(voice.say(range, Range));
            server.reset();
            server = std::make_unique<FakeServer>(path);
            QTRY_COMPARE_WITH_TIMEOUT(server->texts, QStringList{range}, 1000);
            QVERIFY(voice.say("14 Hz", Reading));
            server->finish();
            QTRY_COMPARE(server->texts, (QStringList{range, "14 Hz"}));
            descriptors << QDir("/proc/self/fd").count();
        }
        QCOMPARE(descriptors.first(), descriptors.last());
    }

    // A server that takes the words and never answers holds nothing up as the program
    // ends: the voice goes within a second.
    void silentServerHoldsNoExit() {
        FakeServer server(path);
        server.silent = true;
        auto voice = std::make_unique<VoiceTurns>();
        QVERIFY(voice->say("15 Hz", Reading));
        QTRY_VERIFY(!server.commands.isEmpty());
        QElapsedTimer clock;
        clock.start();
        voice.reset();
        QCOMPARE_LT(clock.elapsed(), 1000);
    }

    // With no server, and none started when asked, the voice says so and names what it
    // was given meanwhile, so that the caller can present it otherwise.
    void noServerNothingSaid() {
        QLocalServer::removeServer(path);
        VoiceTurns voice;
        voice.say("15 Hz", Reading);
        QTRY_COMPARE(voice.unsaid(Reading), QString("15 Hz"));
        QVERIFY(!voice.say("14 Hz", Reading));
    }

    // The voice speaks as Orca does: its rate, pitch, volume, speech server and voice, as
    // Orca gives them to speech-dispatcher (a profile overriding the general settings);
    // with no settings of Orca's, none is set and speech-dispatcher's own for the client
    // hold.
    void orcaVoice_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("unsent");
        const QStringList all{"SET SELF RATE", "SET SELF PITCH", "SET SELF VOLUME",
                              "SET SELF OUTPUT_MODULE", "SET SELF SYNTHESIS_VOICE"};
        QTest::newRow("no settings") << QByteArray() << QStringList{} << all;
        QTest::newRow("not Orca's") << QByteArray("{\"general\": [") << QStringList{} << all;
        QTest::newRow("Orca's defaults")
            << orcaSettings(R"({"established": false})")
            << QStringList{"SET SELF RATE 2", "SET SELF PITCH 10", "SET SELF VOLUME 100"}
            << all.mid(3);
        QTest::newRow("set by the user")
            << orcaSettings(R"({"rate": 60.0, "average-pitch": 3.5, "gain": 7.0,
                                "family": {"name": "Anna", "lang": "pl", "variant": "none"}})",
                            R"(["eSpeak NG", "espeak-ng"])")
            << QStringList{"SET SELF OUTPUT_MODULE espeak-ng", "SET SELF SYNTHESIS_VOICE Anna",
                           "SET SELF RATE 22", "SET SELF PITCH -20", "SET SELF VOLUME 70"}
            << QStringList{};
        QTest::newRow("out of Orca's range")
            << orcaSettings(R"({"rate": 120, "average-pitch": -3, "gain": 10})")
            << QStringList{"SET SELF RATE 100", "SET SELF PITCH -90", "SET SELF VOLUME 100"}
            << all.mid(3);
        QTest::newRow("the starting profile's")
            << orcaSettings(R"({"rate": 60})", R"(["Default", "default"])",
                            R"({"voices": {"default": {"rate": 80,
                                   "family": {"name": "espeak-ng default voice",
                                              "variant": null}}}})")
            << QStringList{"SET SELF RATE 62"}
            << QStringList{"SET SELF RATE 22", "SET SELF OUTPUT_MODULE",
                           "SET SELF SYNTHESIS_VOICE"};
    }
    void orcaVoice() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, unsent);
        if (!file.isEmpty())
            writeSettings(file);
        VoiceTurns voice;
        FakeServer server(path);
        QVERIFY(voice.say("15 Hz", Reading));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        for (const QString& command : sent)
            QVERIFY2(server.commands.contains(command), qPrintable(command));
        // The voices are never listed: with espeak-ng's thousands that takes seconds, all
        // of them silent.
        for (const QString& command : server.commands)
            for (const QString& start : unsent + QStringList{"LIST"})
                QVERIFY2(!command.startsWith(start), qPrintable(command));
        // Set before the words they are for.
        const qsizetype speak = server.commands.indexOf(QRegularExpression(
            "SET SELF PRIORITY message", QRegularExpression::CaseInsensitiveOption));
        for (const QString& command : sent)
            QVERIFY2(server.commands.indexOf(command) < speak, qPrintable(command));
    }

    // Orca 49 and later answer over D-Bus with the values they speak with now: those are
    // taken, and a settings file beside them, left by an older Orca, is not read. A value
    // changed in Orca is taken for the words after the next.
    void orcaService_data() {
        QTest::addColumn<QString>("object");
        QTest::newRow("Orca 50") << "/org/gnome/Orca/Service/SpeechManager";
        QTest::newRow("Orca 49") << "/org/gnome/Orca/Service/SpeechAndVerbosityManager";
    }
    void orcaService() {
        QFETCH(QString, object);
        writeSettings(
            orcaSettings(R"({"rate": 90, "family": {"name": "Stary", "variant": "none"}})",
                         R"(["eSpeak NG", "old-module"])"));
        QDBusConnection orcaBus = QDBusConnection::connectToBus(busAddress, "fake-orca");
        FakeOrca orca;
        orca.values = {{"Rate", 60},
                       {"Pitch", 3.5},
                       {"Volume", 7.0},
                       {"CurrentSynthesizer", "espeak-ng"},
                       {"CurrentVoice", "Anna"}};
        QVERIFY(orcaBus.registerObject(object, &orca, QDBusConnection::ExportAllSlots));
        QVERIFY(orcaBus.registerService("org.gnome.Orca.Service"));
        {
            VoiceTurns voice;
            FakeServer server(path);
            QVERIFY(voice.say("15 Hz", Reading));
            QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
            for (const QString& command :
                 QStringList{"SET SELF OUTPUT_MODULE espeak-ng", "SET SELF SYNTHESIS_VOICE Anna",
                             "SET SELF RATE 22", "SET SELF PITCH -20", "SET SELF VOLUME 70"})
                QVERIFY2(server.commands.contains(command), qPrintable(command));
            for (const QString& command : server.commands)
                QVERIFY2(!command.contains("82") && !command.contains("Stary") &&
                             !command.contains("old-module"),
                         qPrintable(command));
            orca.values["Rate"] = 90;
            server.finish();
            QVERIFY(voice.say("14 Hz", Reading));
            QTRY_VERIFY(server.commands.contains("SET SELF RATE 82"));
        }
        orcaBus.unregisterService("org.gnome.Orca.Service");
        QDBusConnection::disconnectFromBus("fake-orca");
    }

    // Orca 50 keeps its settings in GSettings and no longer writes its file: they are read
    // from there (Orca 51 moves the voice into a voice set), and an older Orca's file beside
    // them is not; Orca answering over D-Bus
    // comes first all the same. GSettings finds its schemas once in a process, so each row
    // runs in a test process of its own, with the schemas and GSettings' key-file store.
    void orcaGSettings_data() {
        QTest::addColumn<QByteArray>("keyfile");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("unsent");
        const QByteArray chosen = "[org/gnome/orca/default/voices/default]\n"
                                  "rate=60\npitch=3.5\nvolume=7.0\n"
                                  "family-name='Anna'\nfamily-variant='none'\n"
                                  "[org/gnome/orca/default/speech]\nsynthesizer='espeak-ng'\n";
        QTest::newRow("set by the user")
            << chosen << false
            << QStringList{"SET SELF OUTPUT_MODULE espeak-ng", "SET SELF SYNTHESIS_VOICE Anna",
                           "SET SELF RATE 22", "SET SELF PITCH -20", "SET SELF VOLUME 70"}
            << QStringList{};
        QTest::newRow("Orca's defaults")
            << QByteArray() << false
            << QStringList{"SET SELF RATE 2", "SET SELF PITCH 10", "SET SELF VOLUME 100"}
            << QStringList{"SET SELF OUTPUT_MODULE", "SET SELF SYNTHESIS_VOICE"};
        QTest::newRow("Orca 51's voice set, before Orca 50's voice")
            << QByteArray("[org/gnome/orca/default/voice-sets/primary/default]\nrate=60\n"
                          "[org/gnome/orca/default/voices/default]\nrate=20\n")
            << false << QStringList{"SET SELF RATE 22", "SET SELF PITCH 10"}
            << QStringList{"SET SELF RATE -58"};
        QTest::newRow("Orca answering over D-Bus")
            << chosen << true << QStringList{"SET SELF RATE 42", "SET SELF SYNTHESIS_VOICE Ewa"}
            << QStringList{"SET SELF RATE 22", "SET SELF SYNTHESIS_VOICE Anna"};
    }
    void orcaGSettings() {
        QFETCH(QByteArray, keyfile);
        QFETCH(bool, service);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, unsent);
        if (!qEnvironmentVariableIsSet("ZELVAN_ORCA_GSETTINGS")) {
            QVERIFY(QDir(dir.path()).mkpath("schemas"));
            QFile schemas(dir.filePath("schemas/orca.gschema.xml"));
            QVERIFY(schemas.open(QIODevice::WriteOnly | QIODevice::Truncate));
            schemas.write(kOrcaSchemas);
            schemas.close();
            QCOMPARE(QProcess::execute("glib-compile-schemas", {dir.filePath("schemas")}), 0);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ZELVAN_ORCA_GSETTINGS", "1");
            env.insert("GSETTINGS_SCHEMA_DIR", dir.filePath("schemas"));
            env.insert("GSETTINGS_BACKEND", "keyfile");
            QProcess row;
            row.setProcessEnvironment(env);
            row.setProcessChannelMode(QProcess::MergedChannels);
            row.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("orcaGSettings:") + QTest::currentDataTag()});
            QVERIFY(row.waitForFinished(25000));
            const QByteArray out = row.readAll();
            QVERIFY2(row.exitStatus() == QProcess::NormalExit && row.exitCode() == 0,
                     out.constData());
            QVERIFY2(out.contains("Totals: 3 passed"), out.constData());
            return;
        }
        writeSettings(
            orcaSettings(R"({"rate": 90, "family": {"name": "Stary", "variant": "none"}})",
                         R"(["eSpeak NG", "old-module"])"));
        QVERIFY(QDir(dir.path()).mkpath("config/glib-2.0/settings"));
        QFile store(dir.filePath("config/glib-2.0/settings/keyfile"));
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.write(keyfile);
        store.close();
        QDBusConnection orcaBus = QDBusConnection::connectToBus(busAddress, "fake-orca");
        FakeOrca orca;
        orca.values = {{"Rate", 70},
                       {"Pitch", 3.5},
                       {"Volume", 7.0},
                       {"CurrentSynthesizer", "espeak-ng"},
                       {"CurrentVoice", "Ewa"}};
        if (service) {
            QVERIFY(orcaBus.registerObject("/org/gnome/Orca/Service/SpeechManager", &orca,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(orcaBus.registerService("org.gnome.Orca.Service"));
        }
        VoiceTurns voice;
        FakeServer server(path);
        QVERIFY(voice.say("15 Hz", Reading));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        for (const QString& command : sent)
            QVERIFY2(server.commands.contains(command), qPrintable(command));
        for (const QString& command : server.commands) {
            for (const QString& start : unsent)
                QVERIFY2(!command.startsWith(start), qPrintable(command));
            QVERIFY2(!command.contains("82") && !command.contains("Stary") &&
                         !command.contains("old-module"),
                     qPrintable(command));
        }
    }

    // Orca's settings changed while the program runs are followed from the next words.
    void orcaVoiceFollowed() {
        writeSettings(orcaSettings(R"({"rate": 60})"));
        VoiceTurns voice;
        FakeServer server(path);
        QVERIFY(voice.say("15 Hz", Reading));
        QTRY_COMPARE(server.texts, QStringList{"15 Hz"});
        QVERIFY(server.commands.contains("SET SELF RATE 22"));
        QVERIFY(!server.commands.contains("SET SELF RATE 82"));
        writeSettings(
            orcaSettings(R"({"rate": 90, "family": {"name": "Krzysztof", "variant": "none"}})"));
        server.finish();
        QVERIFY(voice.say("14 Hz", Reading));
        QTRY_COMPARE(server.texts, (QStringList{"15 Hz", "14 Hz"}));
        QVERIFY(server.commands.contains("SET SELF RATE 82"));
        QVERIFY(server.commands.contains("SET SELF SYNTHESIS_VOICE Krzysztof"));
    }
};

QTEST_MAIN(TestSpeech)
#include "test_speech.moc"
