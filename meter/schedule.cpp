#include "meter/schedule.h"

#include <algorithm>
#include <chrono>

namespace meter {

Millis Now() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Millis InputClock::timeOf(std::uint64_t stamp, Millis handled) {
    if (stamp == 0)
        return handled;
    const auto given = static_cast<std::uint32_t>(stamp);
    if (!m_started) {
        m_started = true;
        m_last = given;
        m_stamp = given;
        m_offset = m_windowLag = handled - m_stamp;
        m_windowStart = handled;
        return handled;
    }
    const auto step = static_cast<std::int32_t>(given - m_last);
    m_last = given;
    m_stamp += step;
    const Millis lag = handled - m_stamp;
    if (step < -kBackStep) {
        m_offset = m_windowLag = lag;
        m_windowStart = handled;
    } else if (handled - m_windowStart >= kWindow) {
        if (m_windowLag > m_offset + kRise)
            m_offset = m_windowLag;
        m_windowStart = handled;
        m_windowLag = lag;
    }
    m_windowLag = std::min(m_windowLag, lag);
    m_offset = std::min(m_offset, lag);
    return m_stamp + m_offset;
}

void Gates::restart(std::optional<Millis> origin, Millis period) {
    m_origin = origin;
    m_period = period;
    m_running = 1;
    m_held.clear();
    m_beats = 0;
}

bool Gates::press(std::uint64_t stamp, Millis handled) {
    const Millis at = m_clock.timeOf(stamp, handled);
    m_latest = std::max(m_latest, at);
    if (!m_origin || (at < endOf(m_running) && at >= endOf(m_running - 1)))
        return true;
    if (at < endOf(m_running))
        return false;
    const Millis since = at - endOf(0);
    ++m_held[since / m_period + 1];
    return false;
}

Gates::Tick Gates::tick(Millis now) {
    if (!m_origin)
        return {1, 0};
    const Millis since = now - *m_origin;
    const std::int64_t due = since < 0 ? 0 : since / m_period; // ticks due by now
    if (due < m_running)
        return {};
    const Millis end = endOf(due);
    if (m_latest < end && (m_beats == 0 || now < end + kGrace + kPatience)) {
        ++m_beats;
        return {0, kBeat};
    }
    m_beats = 0;
    return {due - m_running + 1, 0};
}

std::int32_t Gates::next() {
    ++m_running;
    const auto held = m_held.find(m_running);
    if (held == m_held.end())
        return 0;
    const std::int32_t count = held->second;
    m_held.erase(m_held.begin(), std::next(held));
    return count;
}

} // namespace meter
