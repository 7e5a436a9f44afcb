// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The time from a gate's end to its reading on the screen, watched from outside: the real
// program on a private Xvfb, presses clicked onto its target field through XTest, and the
// two reading cells read back from the screen's pixels about every millisecond. A burst of
// presses 3 ms apart across a gate's end first finds where the gates end (the gate's count
// says how many of the burst fell before its end); then each gate gets one or two presses
// in its middle and none after (or, with --after MS, one MS after the end), and the
// benchmark times each reading from its gate's end.
// Last, with no signal, it counts how often the idle program wakes up. With --wayland the
// program runs as a Wayland client of weston, itself a window on the Xvfb.
//   ./build-release/bench/bench_reading [--gates N] [--after MS] [--idle S] [--program PATH]
//       [--wayland]
//       [--short]
// The X server and the benchmark run at real-time priority where the system allows it.
#include "benchutil.h"
#include "xscreen.h"
#include "xserver.h"

#include "displaycell.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::monotonicNs;
using bench::sleepUntilNs;

constexpr std::int64_t kMs = 1000000;

bool realTime(int priority) {
    sched_param p{};
    p.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

struct Launch {
    std::string program;
    std::string display;
    std::string waylandSocket; // empty: X11
    std::string runtimeDir;
};

pid_t spawn(const Launch& launch, bool compositor) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    bench::dieWithParent(parent);
    sched_param p{};
    sched_setscheduler(0, SCHED_OTHER, &p);
    setenv("DISPLAY", launch.display.c_str(), 1);
    if (compositor) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("XDG_RUNTIME_DIR", launch.runtimeDir.c_str(), 1);
        const std::string socket = "--socket=" + launch.waylandSocket;
        execlp("weston", "weston", "--no-config", "--backend=x11-backend.so", "--use-pixman",
               "--width=1024", "--height=768", "--idle-time=0", socket.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (launch.waylandSocket.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        setenv("WAYLAND_DISPLAY", launch.waylandSocket.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", launch.runtimeDir.c_str(), 1);
    }
    execl(launch.program.c_str(), launch.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// Voluntary context switches of the program's main thread: each is a wait for an event.
long wakeUps(pid_t pid) {
    const std::string id = std::to_string(pid);
    return bench::statusKb(id + "/task/" + id, "voluntary_ctxt_switches");
}

struct Cells {
    bench::XScreen& screen;
    QPoint at;
    QImage grab() const { return screen.grab(at.x(), at.y(), 36, 22); }
    // The count shown, or -1 when the cells do not show digits.
    int count() const {
        const QImage pair = grab();
        const QString tens = readCell(pair.copy(0, 0, 16, 22));
        const QString units = readCell(pair.copy(20, 0, 16, 22));
        if (!units[0].isDigit())
            return -1;
        return (tens[0].isDigit() ? tens.toInt() * 10 : 0) + units.toInt();
    }
    // When the cells first differ from `before`, polling about every millisecond until
    // `until`; -1 when they do not.
    // A click at `clickAt` on the way, when it is not -1.
    std::int64_t changeAfter(const QImage& before, std::int64_t until,
                             std::int64_t clickAt = -1) const {
        for (std::int64_t t = monotonicNs(); t < until; t = monotonicNs()) {
            if (clickAt >= 0 && t >= clickAt) {
                screen.click();
                clickAt = -1;
            }
            if (grab() != before)
                return t;
            sleepUntilNs(t + kMs);
        }
        return -1;
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool brief = bench::shortRun(argc, argv);
    const int gates = int(bench::longOption(argc, argv, "--gates", brief ? 3 : 40));
    const int afterMs = int(bench::longOption(argc, argv, "--after", -1));
    const int idleSeconds = int(bench::longOption(argc, argv, "--idle", brief ? 2 : 20));
    Launch launch{ZELVAN_PROGRAM, {}, {}, {}};
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--program" && i + 1 < argc)
            launch.program = argv[i + 1];
        if (std::string(argv[i]) == "--wayland")
            launch.waylandSocket = "zelvan-bench";
    }

    const bool rt = realTime(20); // Xvfb inherits it
    bench::XServer server;
    if (server.display().empty()) {
        std::fprintf(stderr, "bench_reading: the private X server did not start\n");
        return 2;
    }
    launch.display = server.display();
    pid_t weston = -1;
    if (!launch.waylandSocket.empty()) {
        char dir[] = "/tmp/zelvan-bench-XXXXXX";
        launch.runtimeDir = mkdtemp(dir) ? dir : "";
        weston = spawn(launch, true);
        const std::string socket = launch.runtimeDir + "/" + launch.waylandSocket;
        for (int tries = 0; tries < 200 && access(socket.c_str(), F_OK) != 0; ++tries)
            usleep(100000);
    }
    const pid_t pid = spawn(launch, false);
    const auto finish = [&](int code) {
        for (const pid_t child : {pid, weston})
            if (child > 0) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
            }
        if (!launch.runtimeDir.empty())
            std::filesystem::remove_all(launch.runtimeDir);
        server.stop();
        return code;
    };
    bench::XScreen screen(server.display());
    QPoint field(-1, -1);
    for (const auto start = bench::Clock::now();
         screen.ok() && field.x() < 0 && bench::msSince(start) < 15000;
         field = screen.findTargetField())
        usleep(100000);
    if (field.x() < 0) {
        std::fprintf(stderr, "bench_reading: the target field never appeared\n");
        return finish(2);
    }
    const Cells cells{screen, field + QPoint(8 + 8 + 40, -56 + 8)};
    screen.fake(XCB_MOTION_NOTIFY, 0, field.x() + 60, field.y() + 20);
    std::printf("%s; X server and benchmark at real-time priority: %s\n",
                launch.waylandSocket.empty() ? "X11" : "Wayland (weston on the X server)",
                rt ? "yes" : "no (not permitted)");

    // Where the gates end, roughly: one press, and the reading it brings.
    sleepUntilNs(monotonicNs() + 2500 * kMs);
    QImage before = cells.grab();
    screen.click();
    const std::int64_t shown = cells.changeAfter(before, monotonicNs() + 2500 * kMs);
    if (shown < 0) {
        std::fprintf(stderr, "bench_reading: the first press never showed on the display\n");
        return finish(1);
    }
    // The gate after it ends less than 250 ms before that reading's time plus a gate: a
    // burst of 99 presses 3 ms apart across that stretch. When the whole burst fell before
    // the end, or none of it, the next try comes two gates later, 200 ms later or earlier
    // in its gate, so that the gate before it holds none of the burst.
    std::int64_t burst = shown + 750 * kMs;
    int beforeEnd = -1;
    for (int tries = 0; tries < 5; ++tries) {
        for (int i = 0; i < 99; ++i) {
            sleepUntilNs(burst + i * 3 * kMs);
            screen.click();
        }
        sleepUntilNs(burst + 900 * kMs);
        beforeEnd = cells.count();
        if (beforeEnd > 0 && beforeEnd < 99)
            break;
        burst += (beforeEnd == 99 ? 2200 : 1800) * kMs;
    }
    if (beforeEnd <= 0 || beforeEnd == 99) {
        std::fprintf(stderr, "bench_reading: no gate's end found (%d)\n", beforeEnd);
        return finish(1);
    }
    // The last press before the end was number `beforeEnd`, the next one came after it.
    const std::int64_t end = burst + (beforeEnd * 3 - 1) * kMs;
    std::printf("gate end found to within 3 ms: %d of the burst's presses before it\n", beforeEnd);

    std::vector<double> latencies;
    int missed = 0;
    for (int k = 2; k < gates + 2; ++k) {
        const std::int64_t gateEnd = end + (k + 1) * 1000 * kMs;
        sleepUntilNs(gateEnd - 600 * kMs);
        screen.click();
        if (k % 2) {
            sleepUntilNs(gateEnd - 400 * kMs);
            screen.click();
        }
        sleepUntilNs(gateEnd - 100 * kMs);
        before = cells.grab();
        const std::int64_t changed = cells.changeAfter(before, gateEnd + 800 * kMs,
                                                       afterMs < 0 ? -1 : gateEnd + afterMs * kMs);
        if (changed < 0) {
            ++missed;
            continue;
        }
        latencies.push_back(double(changed - gateEnd) / kMs);
    }
    std::sort(latencies.begin(), latencies.end());
    const std::string after =
        afterMs < 0 ? "none after the end" : "one " + std::to_string(afterMs) + " ms after it";
    std::printf("%zu gates, one or two presses mid-gate and %s: reading on the screen after "
                "the gate's end, median %.1f ms, best %.1f ms, worst %.1f ms (%d gates showed "
                "nothing new)\n",
                latencies.size(), after.c_str(), bench::median(latencies),
                latencies.empty() ? 0.0 : latencies.front(),
                latencies.empty() ? 0.0 : latencies.back(), missed);

    // Idle: no signal for a while, then the wake-ups counted over --idle seconds.
    sleepUntilNs(monotonicNs() + 2000 * kMs);
    const long first = wakeUps(pid);
    const std::int64_t from = monotonicNs();
    sleepUntilNs(from + std::int64_t(idleSeconds) * 1000 * kMs);
    const double seconds = double(monotonicNs() - from) / (1000 * kMs);
    const long woke = wakeUps(pid) - first;
    std::printf("idle, no signal: the main thread woke %.1f times a second (%ld in %.0f s)\n",
                woke / seconds, woke, seconds);
    std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    return finish(latencies.empty() ? 1 : 0);
}
