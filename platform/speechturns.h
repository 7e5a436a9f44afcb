// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which of the texts given to the voice it says next: the newest of each kind, in the
// order the kinds were last given, a text that waited past its freshness dropped and
// named. It holds no connection and no timer: the voice asks for the next text when its
// words before are done, and tells the time in milliseconds on a clock of its own.
#pragma once

#include <QString>

#include <deque>
#include <map>
#include <optional>

namespace platform {

class SpeechTurns {
public:
    struct Turn {
        int kind;
        QString text;
    };

    // A newer text of `kind` replaces the one that still waits; one that returns to what
    // was last said of its kind while another waited leaves nothing to say. A text given
    // `freshForMs` (none when negative) is not said when its turn comes later than that.
    void give(const QString& text, int kind, int freshForMs, qint64 nowMs);
    // What still waits of `kind` is not said.
    void drop(int kind);
    // The next text to say now, taken from the waiting ones; stale ones on the way are
    // dropped and named by unsaid().
    std::optional<Turn> next(qint64 nowMs);
    // Nothing that waits will be said: each is named by unsaid().
    void abandon();
    // A turn taken was not said after all: it is named by unsaid().
    void unheard(const Turn& turn);
    // The last text of `kind` not said, until another of that kind is given or dropped.
    QString unsaid(int kind) const;

private:
    struct Waiting {
        int kind;
        QString text;
        qint64 latestMs; // < 0: no limit
    };
    std::deque<Waiting> m_waiting;
    std::map<int, QString> m_lastSaid;
    std::map<int, QString> m_unsaid;
};

} // namespace platform
