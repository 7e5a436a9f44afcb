// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "meter/schedule.h"

#include "meter/convert.h"
#include "meter/gate.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace meter {

Millis Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool InputClock::unwrap(std::uint64_t stamp, Millis handled) {
    const auto given = static_cast<std::uint32_t>(stamp);
    const Millis elapsed = handled - m_lastHandled;
    m_lastHandled = handled;
    if (!m_started) {
        m_started = true;
        m_last = given;
        m_stamp = given;
        m_offset = handled - m_stamp;
        m_ahead.reset();
        return true;
    }
    // The step modulo 2^32 that lies nearest the time elapsed.
    const auto fromElapsed = static_cast<std::uint32_t>(given - m_last) -
                             static_cast<std::uint32_t>(static_cast<std::uint64_t>(elapsed));
    const Millis step = elapsed + static_cast<std::int32_t>(fromElapsed);
    m_last = given;
    m_stamp += step;
    if (step >= -kBackStep)
        return false;
    m_offset = handled - m_stamp;
    m_ahead.reset();
    return true;
}

InputClock::Time InputClock::timeOf(std::uint64_t stamp, Millis handled) {
    if (stamp == 0 || unwrap(stamp, handled))
        return {handled, true};
    const Millis lag = handled - m_stamp;
    if (lag >= m_offset - kAhead) {
        m_offset = std::min(m_offset, lag);
        m_ahead.reset();
    } else if (m_ahead) {
        m_offset = std::min(*m_ahead, lag);
        m_ahead.reset();
    } else {
        m_ahead = lag;
        return {handled, false};
    }
    return {std::min(m_stamp + m_offset, handled), true};
}

Millis InputClock::answerTime(std::uint64_t stamp, Millis asked, Millis handled) {
    if (stamp == 0)
        return asked;
    unwrap(stamp, handled);
    m_offset = std::max(std::min(m_offset, handled - m_stamp), asked - m_stamp);
    m_ahead.reset();
    return m_stamp + m_offset;
}

void Gates::follow(Millis origin, Millis period) {
    if (period <= 0)
        throw std::invalid_argument("gate period of " + std::to_string(period) + " ms");
    if (origin != m_origin || period != m_period)
        restart(origin, period);
}

// The asks still open stay: their answers are on their way, and are still true of the input.
void Gates::restart(Millis origin, Millis period) {
    m_origin = origin;
    m_period = period;
    m_running = 1;
    m_held.clear();
    m_lookFrom.reset();
}

std::int64_t Gates::gateOf(Millis at) const {
    return at < m_origin ? 1 : (at - m_origin) / m_period + 1;
}

Gates::Press Gates::press(Controls& controls, std::uint64_t stamp, Millis handled) {
    const InputClock::Time time = m_clock.timeOf(stamp, handled);
    if (time.plausible)
        m_known = std::max(m_known, time.at);
    const std::int64_t gate = gateOf(time.at);
    if (gate == m_running) {
        Pulse(controls);
        return Press::Counted;
    }
    if (gate > m_running) {
        ++m_held[gate];
        return Press::Held;
    }
    ++m_late;
    if (gate != m_lastLateGate)
        m_lateInLastGate = 0;
    m_lastLateGate = gate;
    ++m_lateInLastGate;
    return Press::Late;
}

bool Gates::answered(std::uint64_t stamp, Millis handled) {
    if (m_asks.empty())
        return false;
    const Millis asked = m_asks.front();
    m_asks.pop_front();
    m_answering = true;
    m_known = std::max(m_known, m_clock.answerTime(stamp, asked, handled));
    return true;
}

void Gates::closeOne(Controls& controls, const Show& show) {
    const std::string text = LatchGate(controls);
    ++m_running;
    const auto held = m_held.find(m_running);
    if (held != m_held.end()) {
        const std::int32_t count = held->second;
        m_held.erase(m_held.begin(), std::next(held));
        controls.setCaption(Label::Label1, IntToStr(count));
    }
    show(text);
}

Gates::Next Gates::look(Controls& controls, Millis now, const Show& show) {
    if (m_looking)
        return {};
    struct Looking {
        bool& flag;
        explicit Looking(bool& f) : flag(f) { flag = true; }
        ~Looking() { flag = false; }
    } looking(m_looking);
    const std::int64_t due = now < m_origin ? 0 : (now - m_origin) / m_period;
    if (m_lastLook && now - *m_lastLook > m_period + kLate) {
        m_stoppedUntil = now;
        m_lookFrom = now;
    } else if (m_lookFrom && now > m_lookDue + kLate) {
        m_lookFrom = now;
    }
    m_lastLook = now;
    // The patience for a gate runs from its end, or from the first look after a hold-up,
    // up to one period after the end or after a stop; an ask unanswered for as long is
    // asked again.
    const Millis patience = m_answering ? kAnswerPatience : kPatience;
    const auto patienceEnd = [this, patience] {
        const Millis end = endOf(m_running);
        return std::min(std::max(*m_lookFrom, end) + patience,
                        std::max(m_stoppedUntil, end) + m_period);
    };
    while (m_running <= due) {
        if (m_known < endOf(m_running)) {
            if (!m_lookFrom)
                m_lookFrom = now;
            if (now < patienceEnd())
                break;
        }
        closeOne(controls, show);
    }
    if (m_running > due) {
        m_lookFrom.reset();
        return {};
    }
    Next next;
    next.lookAt = patienceEnd();
    m_lookDue = next.lookAt;
    if (m_asks.size() < kOpenAsks && (m_asks.empty() || now - m_asks.back() >= patience)) {
        next.ask = true;
        m_asks.push_back(now);
    }
    return next;
}

} // namespace meter
