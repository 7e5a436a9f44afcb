// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A bound on how long a stretch of the program's own start or end may take: armed, it
// ends the whole process with a given exit code, after an optional last line, once the
// time is up and it has not been called off. For what the program cannot interrupt: a
// display that never answers, a window system's teardown that never returns. It does not
// tear anything down itself, so leak checks see only the ends that went by their rules.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace app {

class Deadline {
public:
    Deadline() = default;
    // Calls the deadline off.
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    // From now on the process ends with `exitCode` after `time`, calling `lastWord` first
    // (from another thread: it may only write). Returns `exitCode`. A deadline that is
    // already armed, or one the system has no thread left for, stays as it is.
    int arm(int exitCode, std::chrono::milliseconds time, std::function<void()> lastWord = {});
    // The same, but the time counts only while `counts()` says so, looked at every
    // kStep: a bound on waiting, which a starved process does not use up.
    int arm(int exitCode, std::chrono::milliseconds time, std::function<void()> lastWord,
            std::function<bool()> counts);

    static constexpr std::chrono::milliseconds kStep{50};
    // Returns at once: the watch ends on its own, without holding up the caller.
    void callOff();

private:
    struct Watch;
    std::shared_ptr<Watch> m_watch;
};

} // namespace app
