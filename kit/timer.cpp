// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/timer.h"

#include <algorithm>
#include <stdexcept>

namespace kit {

Timer::Timer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setInterval(int ms) {
    m_interval = ms;
    restart();
}

void Timer::setEnabled(bool enabled) {
    m_enabled = enabled;
    restart();
}

void Timer::restart() {
    m_timer.stop();
    if (!m_enabled || m_interval <= 0)
        return;
    const Clock::time_point start = Clock::now();
    m_startMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count();
    m_due = start + std::chrono::milliseconds(m_interval);
    // A start Qt refused leaves QTimer with timer id 0, which it still reports as active.
    arm();
    if (m_timer.timerId() <= 0) {
        m_timer.stop();
        m_enabled = false;
        throw std::runtime_error("Not enough timers available");
    }
}

// Qt's timer takes whole milliseconds; rounding up never lets it fire before the due time.
void Timer::arm() {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_due - Clock::now()).count();
    m_timer.start(static_cast<int>(std::max<decltype(wait)>(wait, 0)));
}

// The next tick is set before this one is delivered, so a handler that throws does not
// stop the timer.
void Timer::fire() {
    const Clock::time_point now = Clock::now();
    if (now < m_due) {
        arm();
        return;
    }
    const std::chrono::milliseconds period(m_interval);
    m_due += period * ((now - m_due) / period + 1);
    arm();
    emit timer();
}

} // namespace kit
