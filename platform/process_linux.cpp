// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// Standard error as it was before the hold in place, or -1.
int terminalFd = -1;

void writeAll(int fd, const char* data, ssize_t size) {
    for (ssize_t done = 0, n; done < size; done += n)
        if ((n = write(fd, data + done, static_cast<size_t>(size - done))) <= 0)
            return;
}
} // namespace

std::function<bool()> waitingTest() {
    const std::string stat = "/proc/self/task/" + std::to_string(syscall(SYS_gettid)) + "/stat";
    // Called from a watch thread before the application object exists: with no Qt object,
    // which would make that thread Qt's main thread.
    return [stat] {
        char line[512];
        const int fd = open(stat.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return true;
        const ssize_t n = read(fd, line, sizeof line - 1);
        close(fd);
        if (n <= 0)
            return true;
        line[n] = '\0';
        // "pid (name) state ...": the name may hold spaces and parentheses.
        const char* end = std::strrchr(line, ')');
        return !end || end[1] == '\0' || end[2] != 'R';
    };
}

void writeToTerminal(const QByteArray& text) {
    writeAll(terminalFd >= 0 ? terminalFd : 2, text.constData(), text.size());
}

int openFileLimit(int wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return wanted;
    const auto want = static_cast<rlim_t>(wanted);
    if (limit.rlim_cur < want && limit.rlim_cur != RLIM_INFINITY) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? want : std::min(want, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= want)
        return wanted;
    return static_cast<int>(limit.rlim_cur);
}

ErrorOutputHold::ErrorOutputHold() {
    // A file in memory rather than a pipe: nothing that writes to it can block.
    m_kept = memfd_create("stderr", MFD_CLOEXEC);
    if (m_kept < 0)
        return;
    m_terminal = fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (m_terminal < 0 || dup2(m_kept, 2) < 0) {
        if (m_terminal >= 0)
            close(m_terminal);
        close(m_kept);
        m_terminal = m_kept = -1;
        return;
    }
    terminalFd = m_terminal;
}

ErrorOutputHold::~ErrorOutputHold() {
    if (m_kept < 0)
        return;
    terminalFd = -1;
    dup2(m_terminal, 2);
    close(m_terminal);
    if (m_pass && lseek(m_kept, 0, SEEK_SET) == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(m_kept, buffer, sizeof buffer)) > 0)
            writeAll(2, buffer, n);
    }
    close(m_kept);
}

} // namespace platform
