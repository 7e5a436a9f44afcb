// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include "app/identity.h"
#include "kit/startguard.h"
#include "platform/openfiles.h"
#include "platform/sessionbus.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace app {

namespace {

// Far above the dozen files and sockets the program holds open, with room for the fonts
// and plugins it opens on the way.
constexpr int kFilesNeeded = 64;

// The name in Qt's spellings of an option, "-name" and "--name", with or without "=value";
// empty for an argument that is no option.
QByteArray optionName(const char* argument) {
    if (argument[0] != '-')
        return {};
    const QByteArray bare(argument + (argument[1] == '-' ? 2 : 1));
    return bare.split('=').first();
}

} // namespace

QString programName(int argc, char** argv) {
    return argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()
                    : QStringLiteral("zelvan");
}

QString refusal(int argc, char** argv, QByteArray& display) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray name = optionName(argv[i]);
        for (const RefusedOption& refused : kRefusedOptions)
            if (name == refused.name)
                return QStringLiteral("the option \"-%1\" is not taken: it %2")
                    .arg(QString::fromLatin1(refused.name), QString::fromLatin1(refused.why));
        if (name == "display" && i + 1 < argc)
            display = argv[i + 1];
    }
    return {};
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

void keepOffUnstartedSessionBus(const QByteArray& display) {
    // The bus library's own order: the address set, else the user's bus in the runtime
    // folder, which it finds by itself, else a bus it launches for the display.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") ||
        platform::userBusInRuntimeFolder())
        return;
    const QByteArray address = platform::sessionBusOnDisplay(display);
    // "disabled:" names no transport: the bus library fails to connect and launches nothing.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.isEmpty() ? QByteArray("disabled:") : address);
}

std::optional<int> answerWithoutWindows(int& argc, char** argv) {
    // QCommandLineParser's spellings of its help and version options.
    // QCommandLineParser's spellings of its help and version options; --help-all also
    // lists the window system's options, which only the application object knows.
    static const char* const kAnswered[] = {"-h", "-?",        "--help",  "-help",
                                            "-v", "--version", "-version"};
    if (argc != 2 || std::none_of(std::begin(kAnswered), std::end(kAnswered),
                                  [&](const char* a) { return std::strcmp(argv[1], a) == 0; }))
        return std::nullopt;
    QCoreApplication console(argc, argv);
    const kit::Identity who = identity();
    QCoreApplication::setApplicationName(who.title);
    QCoreApplication::setApplicationVersion(who.version);
    return takeCommandLine(programName(argc, argv));
}

std::optional<int> takeCommandLine(const QString& program) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Frequency meter counting pulses fed into a mouse button."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    const QStringList arguments = QCoreApplication::arguments();
    QString wrong;
    if (!parser.parse(arguments))
        wrong = parser.unknownOptionNames().isEmpty()
                    ? parser.errorText()
                    : QStringLiteral("unknown option \"-%1\"").arg(parser.unknownOptionNames()[0]);
    else if (!parser.positionalArguments().isEmpty())
        wrong = QStringLiteral("unknown argument \"%1\"").arg(parser.positionalArguments()[0]);
    if (!wrong.isEmpty()) {
        report(program, QStringLiteral("%1 (%2 --help lists the options)").arg(wrong, program));
        return kExitFailed;
    }
    // --help, --help-all and --version print their text and end the process, as in every
    // program that parses its options with Qt.
    parser.process(arguments);
    return std::nullopt;
}

} // namespace app
