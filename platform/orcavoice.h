// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Orca's voice, as Orca gives it to speech-dispatcher: rate, pitch and volume on
// speech-dispatcher's scales, and the output module and voice where Orca chose them. Asked
// of Orca itself over its remote controller where it answers (Orca 49 and later: the values
// it speaks with now); otherwise read from GSettings where Orca keeps its settings there
// (Orca 50 and later: its schemas are installed), else from the settings file of the Orca
// versions that write one; otherwise there is none, and speech-dispatcher's own
// configuration for the client holds. Nothing is watched: the voice asks again before its
// words. Linux only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace platform {

struct OrcaVoice {
    std::array<int, 3> scales{}; // rate, pitch, volume
    QByteArray module;           // the output module, if not speech-dispatcher's default
    QByteArray name;             // the voice, if one was chosen
    bool operator==(const OrcaVoice& o) const {
        return scales == o.scales && module == o.module && name == o.name;
    }
};

class OrcaVoiceReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Orca's voice now, waiting a moment at most for Orca's answer.
    std::optional<OrcaVoice> read();
    // Asks again without waiting; changed() tells an answer that differs from the last.
    void refresh();

signals:
    void changed(const std::optional<platform::OrcaVoice>& voice);

private:
    std::optional<OrcaVoice> ask();
    void answered(const std::optional<OrcaVoice>& voice);

    std::optional<OrcaVoice> m_last;
    const char* m_path = nullptr; // the remote controller's object that answered
    bool m_asking = false;
};

} // namespace platform
