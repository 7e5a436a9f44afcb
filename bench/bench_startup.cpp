// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and memory: the real program against a bare Qt window program (one label in an
// otherwise empty window), both started the same way on a private Xvfb and watched from
// outside over X. For each start: time from spawn to the window being mapped and to its
// first frame (the first damage to the mapped window's contents), then peak resident
// memory (VmHWM) once it has settled.
// Then the same start-up done step by step inside a child, to show where time and memory go.
// Exits 1 when the target is not met; a short run (one start, what CTest runs) does not
// judge it.
// --program PATH measures another build of the program against the same bare window.
//   ./build-release/bench/bench_startup [--runs N] [--program PATH] [--short]
#include "benchutil.h"
#include "xserver.h"

#include "forms/unit1.h"
#include "forms/unit2.h"
#include "forms/unit3.h"

#include "app/identity.h"
#include "kit/application.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <QWindow>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Carries the parent's spawn time to the child through the environment; spawn() sets it and step()
// reads it.
constexpr const char* kSpawnEnv = "ZELVAN_BENCH_SPAWN_NS";

// Readings from two processes can be subtracted because the steady clock on Linux counts from one
// origin for the whole machine. That lets a child compare its own time with the one its parent
// took.
long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               bench::Clock::now().time_since_epoch())
        .count();
}

// --- inside the child: the start-up one step at a time ---------------------------------

void step(const char* name) {
    // Without the variable, as when --steps is run by hand, the time column is 0 and the memory
    // columns still hold.
    const char* spawn = std::getenv(kSpawnEnv);
    const double ms = spawn ? static_cast<double>(nowNs() - std::atoll(spawn)) / 1e6 : 0;
    std::printf("%s\t%.2f\t%ld\t%ld\t%ld\n", name, ms, bench::rssKb(),
                bench::statusKb("self", "RssAnon"), bench::statusKb("self", "RssFile"));
    // Standard output is a pipe here and so fully buffered; flushing at each step keeps the
    // earlier lines if the child dies later.
    std::fflush(stdout);
}

// Resident memory by mapping at this moment: each library or file by its name, and
// everything anonymous (heap, stacks, Qt's caches) together.
void mappings() {
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f)
        return;
    // Summed by name, since one library usually has several mappings (code, read-only data,
    // writable data), each with its own Rss line.
    std::map<std::string, long> kb;
    std::string current;
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        long value = 0;
        // An smaps entry is a header line followed by its fields, so an Rss value belongs to the
        // header read last, held in current.
        if (std::sscanf(line, "Rss: %ld kB", &value) == 1) {
            kb[current] += value;
        } else if (std::strchr(line, '-') && std::strchr(line, ' ') &&
                   std::strchr(line, '-') < std::strchr(line, ' ')) {
            // Header: address perms offset dev inode [path]
            const char* path = std::strchr(line, '/');
            std::string name = path ? path : "anonymous";
            if (!name.empty() && name.back() == '\n')
                name.pop_back();
            // Bracketed names such as [heap] and [stack] have no slash and are counted as
            // anonymous too.
            if (!path && std::strstr(line, "["))
                name = "anonymous";
            // Keeps what follows the last slash: /usr/lib/libc.so.6 becomes libc.so.6. For
            // "anonymous" rfind gives npos, and npos + 1 wraps to 0, so the whole word stays.
            // Files of the same name in different directories are added together.
            current = name.substr(name.rfind('/') + 1);
        }
    }
    std::fclose(f);
    for (const auto& [name, size] : kb)
        std::printf("map\t%s\t%ld\n", name.c_str(), size);
    std::fflush(stdout);
}

void untilFirstFrame(QApplication& app, QWidget& window) {
    window.show();
    // The expose is answered by a synchronous paint and flush of the whole window.
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        app.processEvents(QEventLoop::WaitForMoreEvents);
    // Recorded before mappings() runs, so the work of reading smaps is not charged to this last
    // step.
    step("shown, first frame");
    mappings();
}

// Runs in the child that PrivateX::steps() starts. Each step() charges to its name whatever was
// done since the step before, so moving a line across a step() call moves its cost to another row
// of the table.
int runSteps(const std::string& which, int argc, char** argv) {
    // The time here already covers fork, exec and dynamic loading, because the clock was read
    // before the fork.
    step("main() entered");
    QApplication app(argc, argv);
    step("QApplication (X connection)");
    if (which == "bare") {
        QWidget window;
        window.resize(225, 184);
        QLabel label(QStringLiteral("Rozdzielczość:"), &window);
        label.move(8, 8);
        step("window built, with its label");
        untilFirstFrame(app, window);
        return 0;
    }
    kit::setUpLook(app);
    kit::setIdentity(app, app::identity());
    step("style, font, format settings");
    // The width is thrown away; the call is there so that the first use of the font gets its own
    // row instead of being hidden in the building of the main window.
    QFontMetrics(app.font()).horizontalAdvance(QStringLiteral("Rozdzielczość:"));
    step("font database, first text measured");
    Form1 = new TForm1;
    step("main window built");
    Form2 = new TForm2;
    step("About window built");
    Form3 = new TForm3;
    step("Help window built");
    // Only Form1 is shown; the other two add just the cost of building them.
    untilFirstFrame(app, *Form1);
    // Widgets have to be gone before the QApplication, which is destroyed when this function
    // returns.
    delete Form3;
    delete Form2;
    delete Form1;
    return 0;
}

// --- the driver --------------------------------------------------------------------

struct Start {
    // -1 means not seen: measure() keeps waiting while frameMs is negative, and main() gives up on
    // a start that still has it.
    double mappedMs = -1, frameMs = -1;
    long peakKb = -1;
};

// Global so that fail() can reach it from anywhere in the driver, even while PrivateX is still
// being constructed.
pid_t xvfbToStop = -1;

// std::exit() does not destroy local objects, so the PrivateX in main() would not stop its server;
// hence the signal here. The test for a positive pid matters, as kill(-1, ...) signals every
// process the user may signal. Status 2 keeps a failed benchmark apart from a missed target, which
// is 1.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    if (xvfbToStop > 0)
        kill(xvfbToStop, SIGTERM);
    std::exit(2);
}

// Forks and execs args on the given display and returns the child's pid, which the caller must
// reap. With a negative outFd the child's standard output goes to /dev/null. spawnNs is read by
// the caller before the fork, so process creation counts as start-up.
pid_t spawn(const std::vector<std::string>& args, const std::string& display, int outFd,
            long long spawnNs) {
    // Taken before the fork, so the child can tell whether its parent has already gone.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        bench::dieWithParent(parent);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv(kSpawnEnv, std::to_string(spawnNs).c_str(), 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(outFd >= 0 ? outFd : null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp needs a null-terminated array. The pointers borrow from args, which stays alive
        // in the child until exec replaces it.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise print pending output twice.
        _exit(127);
    }
    return pid;
}

// Owns the X server and one connection that watches its root window. The destructor disconnects
// first; m_server, a member, stops the server after that.
class PrivateX {
public:
    PrivateX() {
        // Noted before the first check, so that any fail() below also stops the server.
        xvfbToStop = m_server.pid();
        name = m_server.display();
        if (name.empty())
            fail("the private X server did not start (is Xvfb installed?)");
        m_conn = xcb_connect(name.c_str(), nullptr);
        if (xcb_connection_has_error(m_conn))
            fail("cannot connect to " + name);
        // This reply is cached and owned by xcb, so unlike the version reply below it must not be
        // freed.
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_conn, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        // The server hands out extension event numbers at run time: with a first_event of 91 and
        // XCB_DAMAGE_NOTIFY being 0, damage events arrive as type 91.
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        // The DAMAGE protocol wants the version agreed before its other requests are used. The
        // answer itself is not needed.
        free(xcb_damage_query_version_reply(
            m_conn,
            xcb_damage_query_version(m_conn, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        // On the root this reports the creation and mapping of its direct children, the top-level
        // windows, whichever client makes them.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_conn, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_conn);
    }
    ~PrivateX() { xcb_disconnect(m_conn); }

    // Starts a program and watches it to its first frame, then reads its peak memory.
    Start measure(const std::vector<std::string>& args) {
        Start s;
        const auto t0 = bench::Clock::now();
        const pid_t pid = spawn(args, name, -1, nowNs());
        xcb_window_t mapped = XCB_NONE;
        pollfd p{xcb_get_file_descriptor(m_conn), POLLIN, 0};
        while (s.frameMs < 0 && bench::msSince(t0) < 20000) {
            // xcb may already hold events it read from the socket, so its queue is emptied before
            // waiting on the descriptor. The 100 ms limit on that wait lets the loop check its 20
            // s deadline even when nothing arrives.
            xcb_generic_event_t* e = xcb_poll_for_event(m_conn);
            if (!e) {
                poll(&p, 1, 100);
                continue;
            }
            const double ms = bench::msSince(t0);
            // The top bit only marks events sent by another client with SendEvent; masking it
            // leaves the event type.
            const int type = e->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
                // Damage is watched from creation, before the window is mapped, so that its first
                // drawing is not missed. NON_EMPTY reports when the damaged area stops being
                // empty, and as nothing here clears it, one report per window is enough. The flush
                // sends the request at once.
                if (c->parent == m_root)
                    xcb_damage_create(m_conn, xcb_generate_id(m_conn), c->window,
                                      XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(m_conn);
            } else if (type == XCB_MAP_NOTIFY) {
                const auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                // The first top-level window to be mapped is taken as the program's window; later
                // ones, and damage to others, are ignored.
                if (mapped == XCB_NONE && m->event == m_root) {
                    mapped = m->window;
                    s.mappedMs = ms;
                }
            } else if (type == m_damageEvent) {
                const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(e);
                if (mapped != XCB_NONE && d->drawable == mapped)
                    s.frameMs = ms;
            }
            free(e);
        }
        // Whatever it does right after its first frame counts too.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Must come before the kill: once the process has ended, its status file has no VmHWM line
        // and statusKb() would return -1.
        s.peakKb = bench::statusKb(std::to_string(pid), "VmHWM");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        // Clears out the events of this start, such as those of its windows closing, so the next
        // measure() does not take them for its own.
        drain();
        return s;
    }

    // Runs a child that reports its own steps on standard output: name, ms, RSS KB.
    std::vector<std::string> steps(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe failed");
        const pid_t pid = spawn(args, name, fds[1], nowNs());
        // The parent's copy of the write end must be closed, or the read loop below would not see
        // end of file when the child exits.
        close(fds[1]);
        std::string out;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<std::size_t>(n));
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        drain();
        std::vector<std::string> lines;
        // Only lines ended by a newline are kept; a half-written last line is dropped.
        for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(out.substr(at, end - at));
        return lines;
    }

    std::string name;

private:
    void drain() {
        // Gives the server a moment to notice that the client has gone and send the last events.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_conn))
            free(e);
    }

    bench::XServer m_server;
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = XCB_NONE;
    int m_damageEvent = -1;
};

struct Medians {
    double mapped, frame, peakMb;
};

// Expects starts that all showed a frame; main() checks that first, since a -1 would be sorted in
// as a time.
Medians mediansOf(const std::vector<Start>& starts) {
    std::vector<double> mapped, frame, peak;
    for (const auto& s : starts) {
        mapped.push_back(s.mappedMs);
        frame.push_back(s.frameMs);
        peak.push_back(static_cast<double>(s.peakKb) / 1024);
    }
    return {bench::median(mapped), bench::median(frame), bench::median(peak)};
}

void printSteps(const char* title, const std::vector<std::vector<std::string>>& runs) {
    // Per step, the median over the runs of: ms since spawn, RSS, its anonymous part
    // (heap, stacks) and its file-backed part (library code and data, fonts, caches).
    constexpr std::size_t kFields = 4;
    std::map<std::string, std::array<std::vector<double>, kFields>> byName;
    // byName sorts by name, so the order in which steps first appear is kept here for printing.
    std::vector<std::string> order;
    for (const auto& run : runs)
        for (const auto& line : run) {
            std::vector<std::string> f;
            // Splits at tabs. For the last field tab is npos, and substr cuts the oversized length
            // down to the rest of the line.
            for (std::size_t at = 0;;) {
                const auto tab = line.find('\t', at);
                f.push_back(line.substr(at, tab - at));
                if (tab == std::string::npos)
                    break;
                at = tab + 1;
            }
            if (f.size() != kFields + 1 || f[0] == "map")
                continue;
            if (!byName.count(f[0]))
                order.push_back(f[0]);
            // Field 0 is in ms and stays as it is; the others go from KB to MB, so 20480 prints as
            // 20.0.
            for (std::size_t i = 0; i < kFields; ++i)
                byName[f[0]][i].push_back(std::atof(f[i + 1].c_str()) / (i ? 1024 : 1));
        }
    std::printf("%s\n  %-36s %8s %8s %8s %8s %8s %8s\n", title, "step", "at ms", "+ms", "RSS MB",
                "+MB", "+anon", "+file");
    // Starts at zero, so the first row's increases equal its totals. Increases are differences of
    // medians: medians of 40 ms and then 55 ms give +15.
    std::array<double, kFields> last{};
    for (const auto& name : order) {
        std::array<double, kFields> m{};
        for (std::size_t i = 0; i < kFields; ++i)
            m[i] = bench::median(byName[name][i]);
        std::printf("  %-36s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f\n", name.c_str(), m[0],
                    m[0] - last[0], m[1], m[1] - last[1], m[2] - last[2], m[3] - last[3]);
        last = m;
    }
}

// Median RSS per mapping name at the first frame, over the runs.
std::map<std::string, double> mappingsOf(const std::vector<std::vector<std::string>>& runs) {
    std::map<std::string, std::vector<double>> all;
    for (const auto& run : runs)
        for (const auto& line : run)
            if (line.rfind("map\t", 0) == 0) {
                // For "map", "libc.so.6" and 2048 joined by tabs, the last tab is at 13, so the
                // name is the 9 characters from 4 and the size is 2.0 MB.
                const auto tab = line.rfind('\t');
                all[line.substr(4, tab - 4)].push_back(std::atof(line.c_str() + tab + 1) / 1024);
            }
    std::map<std::string, double> medians;
    for (auto& [name, sizes] : all) {
        sizes.resize(runs.size(), 0); // absent in a run: nothing resident
        medians[name] = bench::median(sizes);
    }
    return medians;
}

void printMappingDifference(const std::vector<std::vector<std::string>>& bare,
                            const std::vector<std::vector<std::string>>& real) {
    const auto b = mappingsOf(bare), z = mappingsOf(real);
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [name, mb] : z)
        rows.push_back({mb - (b.count(name) ? b.at(name) : 0), name});
    // Mappings found only in the bare window count as negative, so the differences add up to the
    // whole change.
    for (const auto& [name, mb] : b)
        if (!z.count(name))
            rows.push_back({-mb, name});
    // Sorting through reverse iterators gives descending order: the largest growth first, the
    // largest saving last.
    std::sort(rows.rbegin(), rows.rend());
    std::printf("resident at the first frame by mapping, zelvan against the bare window "
                "(differences of 0.1 MB or more)\n  %-36s %8s %8s %8s\n",
                "mapping", "bare MB", "zelvan", "+MB");
    double rest = 0;
    for (const auto& [diff, name] : rows) {
        // Small differences of either sign are summed into one last row, so the +MB column still
        // accounts for everything.
        if (diff < 0.1 && diff > -0.1) {
            rest += diff;
            continue;
        }
        std::printf("  %-36s %8.1f %8.1f %8.1f\n", name.c_str(), b.count(name) ? b.at(name) : 0,
                    z.count(name) ? z.at(name) : 0, diff);
    }
    std::printf("  %-36s %8s %8s %8.1f\n", "all other mappings", "", "", rest);
}

} // namespace

int main(int argc, char** argv) {
    // Checked before PrivateX exists: a --steps child must use the display its parent gave it, not
    // start a server of its own.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--steps")
            return runSteps(argv[i + 1], argc, argv);

    const bool brief = bench::shortRun(argc, argv);
    const long runs = bench::longOption(argc, argv, "--runs", brief ? 1 : 9);
    PrivateX display;
    std::string program = ZELVAN_PROGRAM;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--program")
            program = argv[i + 1];
    const std::vector<std::string> real{program}, bare{ZELVAN_BARE_WINDOW};
    std::vector<Start> realStarts, bareStarts;
    // Interleaved, so both see the same load on the machine.
    for (long r = 0; r < runs; ++r) {
        bareStarts.push_back(display.measure(bare));
        realStarts.push_back(display.measure(real));
    }
    // Has to precede the medians, which would otherwise take in the -1 of a start without a frame.
    for (const auto* set : {&bareStarts, &realStarts})
        for (const auto& s : *set)
            if (s.frameMs < 0)
                fail("a program showed no frame within 20 s");
    const Medians b = mediansOf(bareStarts), z = mediansOf(realStarts);
    std::printf("median of %ld starts each on a private Xvfb (%s), load average %s\n", runs,
                display.name.c_str(), bench::loadAverage().c_str());
    std::printf("%-30s %12s %14s %14s\n", "", "to mapped", "to first frame", "peak RSS");
    std::printf("%-30s %9.1f ms %11.1f ms %11.1f MB\n", "bare Qt window (floor)", b.mapped, b.frame,
                b.peakMb);
    std::printf("%-30s %9.1f ms %11.1f ms %11.1f MB\n", "zelvan", z.mapped, z.frame, z.peakMb);
    // First frame and peak memory must both be within the limit; time to mapped is printed but not
    // judged. 115 ms against 100 ms is 1.15 and passes, but 84 MB against 60 MB is 1.40 and fails
    // the whole.
    const bool met = z.frame / b.frame <= 1.2 && z.peakMb / b.peakMb <= 1.2;
    std::printf("%-30s %10.2f x %12.2f x %12.2f x   target 1.20 x: %s\n", "ratio",
                z.mapped / b.mapped, z.frame / b.frame, z.peakMb / b.peakMb,
                brief ? "not judged in a short run"
                : met ? "met"
                      : "NOT met");

    // The steps run in this same executable, so --program has no effect on the tables below.
    const std::string self = argv[0];
    std::vector<std::vector<std::string>> bareSteps, realSteps;
    // At most five runs of each: the default 9 gives 5, a short run 1.
    for (long r = 0; r < std::min(runs, 5L); ++r) {
        bareSteps.push_back(display.steps({self, "--steps", "bare"}));
        realSteps.push_back(display.steps({self, "--steps", "real"}));
    }
    std::printf("\nwhere it goes: the same start-up step by step in one process (medians)\n");
    printSteps("bare Qt window", bareSteps);
    printSteps("zelvan's start-up", realSteps);
    printMappingDifference(bareSteps, realSteps);
    return brief || met ? 0 : 1;
}
