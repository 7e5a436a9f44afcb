// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deadline.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace app {

// Shared by the deadline and its watch, which may outlive the deadline by a moment.
struct Deadline::Watch {
    std::mutex lock;
    std::condition_variable calledOff;
    bool off = false;
};

Deadline::~Deadline() { callOff(); }

int Deadline::arm(int exitCode, std::chrono::milliseconds time, std::function<void()> lastWord) {
    return arm(exitCode, time, std::move(lastWord), {});
}

int Deadline::arm(int exitCode, std::chrono::milliseconds time, std::function<void()> lastWord,
                  std::function<bool()> counts) {
    if (m_watch)
        return exitCode;
    auto watch = std::make_shared<Watch>();
    try {
        std::thread([watch, exitCode, time, lastWord = std::move(lastWord),
                     counts = std::move(counts)] {
            std::unique_lock lock(watch->lock);
            const auto off = [&] { return watch->off; };
            if (!counts) {
                if (watch->calledOff.wait_for(lock, time, off))
                    return;
            } else {
                // A step counts whole or not at all, by what the watched one does at its
                // end: a process that gets no processor time wakes its watch late, and
                // finds itself ready to run, not waiting.
                std::chrono::steady_clock::duration counted{};
                for (auto last = std::chrono::steady_clock::now(); counted < time;) {
                    if (watch->calledOff.wait_for(lock, kStep, off))
                        return;
                    const auto now = std::chrono::steady_clock::now();
                    if (counts())
                        counted += now - last;
                    last = now;
                }
            }
            if (lastWord)
                lastWord();
            // Whatever holds the process up holds locks that an orderly exit would need.
            std::_Exit(exitCode);
        }).detach();
        m_watch = std::move(watch);
    } catch (const std::system_error&) {
        // Without a watch the stretch runs unbounded, as it would have anyway.
    }
    return exitCode;
}

void Deadline::callOff() {
    if (!m_watch)
        return;
    {
        const std::lock_guard lock(m_watch->lock);
        m_watch->off = true;
    }
    m_watch->calledOff.notify_one();
    m_watch.reset();
}

} // namespace app
