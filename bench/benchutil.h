// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers the benchmarks share: the --short switch, medians, and resident memory
// read from /proc, children that die with the benchmark. Nothing here knows the meter.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// `--short` asks for the brief run CTest makes; any other argument is left to the caller.
inline bool shortRun(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--short") == 0)
            return true;
    return false;
}

// The value after `name` (for example `--gates 500`), or `fallback`.
inline long longOption(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A "VmRSS:"-style field of /proc/<pid>/status in KB, or -1.
inline long statusKb(const std::string& pid, const char* field) {
    const std::string path = "/proc/" + pid + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char line[256];
    long kb = -1;
    const std::size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
            kb = std::strtol(line + len + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// CPU time this process has used, user and system, in seconds.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// The first three fields of /proc/loadavg: how busy the machine was.
inline std::string loadAverage() {
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    double a = 0, b = 0, c = 0;
    if (f) {
        if (std::fscanf(f, "%lf %lf %lf", &a, &b, &c) != 3)
            a = b = c = 0;
        std::fclose(f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", a, b, c);
    return text;
}

// In a child just forked from `parent`: `signal` comes when the thread that forked it
// ends, however the benchmark ends, even while the child is stopped (SIGKILL). A parent
// already gone sends it at once.
inline void dieWithParent(pid_t parent, int signal = SIGKILL) {
    if (prctl(PR_SET_PDEATHSIG, signal) != 0 || getppid() != parent)
        raise(signal);
}

inline long rssKb() { return statusKb("self", "VmRSS"); }
inline long peakRssKb() { return statusKb("self", "VmHWM"); }

} // namespace bench
