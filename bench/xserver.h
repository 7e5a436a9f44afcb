// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server for a benchmark, from the tests' xserver.sh: started on a free
// display, stopped with the object. POSIX only; nothing here knows the meter.
#pragma once

#include "benchutil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace bench {

class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            // The script stops what it started on SIGTERM.
            bench::dieWithParent(parent, SIGTERM);
            close(fds[0]);
            dup2(fds[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("sh", "sh", ZELVAN_XSERVER, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The script prints the display's name once everything it started is up.
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        std::string line;
        while (c != '\n' && poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1)
            line += c;
        close(fds[0]);
        if (!line.empty() && line.back() == '\n')
            m_display = line.substr(0, line.size() - 1);
    }
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return m_display; }
    pid_t pid() const { return m_pid; }

    void stop() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace bench
