#include "kit/timer.h"

#include <stdexcept>

namespace kit {

namespace {
bool failStarts = false;
}

Timer::Timer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Timer::timer);
}

void Timer::setInterval(int ms) {
    m_timer.setInterval(ms);
    restart();
}

void Timer::setEnabled(bool enabled) {
    m_enabled = enabled;
    restart();
}

void Timer::restart() {
    m_timer.stop();
    if (!m_enabled || m_timer.interval() <= 0)
        return;
    if (!failStarts)
        m_timer.start();
    if (!m_timer.isActive()) {
        m_enabled = false;
        throw std::runtime_error("Not enough timers available");
    }
}

void Timer::failStartsForTesting(bool fail) { failStarts = fail; }

} // namespace kit
