// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A periodic timer in the shape the forms use: an interval and an Enabled switch, ticks
// delivered as events. Its ticks keep a fixed schedule from the moment it was enabled, on
// the monotonic clock: a late tick does not move the next one, and ticks that fell due
// while the program could not run are not delivered one after another. It reports a start
// it could not make.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace kit {

class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
public:
    explicit Timer(QObject* parent = nullptr);

    int interval() const { return m_interval; }
    void setInterval(int ms);
    bool isEnabled() const { return m_enabled; }
    // Enabling a timer the system cannot start throws "Not enough timers available".
    void setEnabled(bool enabled);
    bool isActive() const { return m_timer.isActive(); }
    Qt::TimerType timerType() const { return m_timer.timerType(); }

    // Where the schedule began, in milliseconds of the monotonic clock
    // (std::chrono::steady_clock): tick k falls due k intervals later.
    std::int64_t startedMs() const { return m_startMs; }

signals:
    void timer();

private:
    using Clock = std::chrono::steady_clock;

    void restart();
    void arm();
    void fire();

    QTimer m_timer; // single shot, set for the next tick
    int m_interval = 1000;
    bool m_enabled = false;
    std::int64_t m_startMs = 0;
    Clock::time_point m_due;
};

} // namespace kit
