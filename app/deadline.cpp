#include "app/deadline.h"

#include <cstdlib>
#include <system_error>

namespace app {

Deadline::~Deadline() { callOff(); }

int Deadline::arm(int exitCode, std::chrono::milliseconds time, std::function<void()> lastWord) {
    if (m_watch.joinable())
        return exitCode;
    m_off = false;
    try {
        m_watch = std::thread([this, exitCode, time, lastWord = std::move(lastWord)] {
            std::unique_lock lock(m_lock);
            if (m_calledOff.wait_for(lock, time, [this] { return m_off; }))
                return;
            if (lastWord)
                lastWord();
            // Whatever holds the process up holds locks that an orderly exit would need.
            std::_Exit(exitCode);
        });
    } catch (const std::system_error&) {
        // Without a watch the stretch runs unbounded, as it would have anyway.
    }
    return exitCode;
}

void Deadline::callOff() {
    if (!m_watch.joinable())
        return;
    {
        const std::lock_guard lock(m_lock);
        m_off = true;
    }
    m_calledOff.notify_one();
    m_watch.join();
}

} // namespace app
