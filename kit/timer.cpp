#include "kit/timer.h"

#include <stdexcept>

namespace kit {

namespace {
QThread* timerThread = nullptr;
}

Timer::Timer(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &Timer::timer);
    if (timerThread)
        m_timer.moveToThread(timerThread);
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
    // A start Qt refused leaves QTimer with timer id 0, which it still reports as active.
    m_timer.start();
    if (m_timer.timerId() <= 0) {
        m_timer.stop();
        m_enabled = false;
        throw std::runtime_error("Not enough timers available");
    }
}

void Timer::createInThreadForTesting(QThread* thread) { timerThread = thread; }

} // namespace kit
