// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/speechturns.h"

#include <algorithm>

namespace platform {

void SpeechTurns::give(const QString& text, int kind, int freshForMs, qint64 nowMs) {
    m_unsaid.erase(kind);
    const auto stale = std::remove_if(m_waiting.begin(), m_waiting.end(),
                                      [kind](const Waiting& w) { return w.kind == kind; });
    const bool replaced = stale != m_waiting.end();
    m_waiting.erase(stale, m_waiting.end());
    // A change that came and went unheard leaves nothing new to say.
    if (replaced && m_lastSaid[kind] == text)
        return;
    m_waiting.push_back({kind, text, freshForMs < 0 ? -1 : nowMs + freshForMs});
}

void SpeechTurns::drop(int kind) {
    m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                   [kind](const Waiting& w) { return w.kind == kind; }),
                    m_waiting.end());
    m_unsaid.erase(kind);
}

std::optional<SpeechTurns::Turn> SpeechTurns::next(qint64 nowMs) {
    while (!m_waiting.empty()) {
        Waiting w = std::move(m_waiting.front());
        m_waiting.pop_front();
        if (w.latestMs >= 0 && nowMs > w.latestMs) {
            m_unsaid[w.kind] = w.text;
            continue;
        }
        m_lastSaid[w.kind] = w.text;
        return Turn{w.kind, w.text};
    }
    return std::nullopt;
}

void SpeechTurns::abandon() {
    for (const Waiting& w : m_waiting)
        m_unsaid[w.kind] = w.text;
    m_waiting.clear();
}

void SpeechTurns::unheard(const Turn& turn) {
    m_lastSaid.erase(turn.kind);
    m_unsaid[turn.kind] = turn.text;
}

QString SpeechTurns::unsaid(int kind) const {
    const auto it = m_unsaid.find(kind);
    return it == m_unsaid.end() ? QString() : it->second;
}

} // namespace platform
