// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The meter on a loaded machine, watched from outside: the real program on a private Xvfb,
// a steady pulse train clicked onto its target field through XTest, busy loops beside it,
// and the display read back from the screen's pixels every 50 ms. Prints the share of
// samples that show the right count. What is measured is the program, so the program must
// be the starved one: where the system allows real-time priority (as root), the X server,
// the pulse source and the sampler run at it, the program and the loops at normal
// priority; where it does not (a normal user), the program (once the load starts) and the
// loops run at the lowest priority a user may set (SCHED_IDLE, else nice 19) and the rest
// at normal. The output names the arrangement that ran. Before measuring, three clicks
// must show on the display, or the run stops with one line.
//   ./build-release/bench/bench_loaded [--rate HZ] [--busy N] [--seconds S]
//       [--stop MS --every MS] [--require PERCENT] [--program PATH] [--short]
// --stop stops the program (SIGSTOP) for MS every --every ms, then lets it go on
// (SIGCONT); --require makes the run fail below that share of right samples. --ahead MS
// sends one press of the train, in the middle of the run, as another client could
// (XSendEvent), stamped MS ahead of the server's clock. The presses the program logged as
// late (after their gate had closed) are counted. Each press is judged by the time the X
// server gave it, read back through XInput 2, which is the time the program goes by.
#include "benchutil.h"
#include "xscreen.h"
#include "xserver.h"

#include "displaycell.h"

#include <QImage>

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct Options {
    int rate = 17;
    int busy = 16;
    int seconds = 40;
    int stopMs = 0;
    int everyMs = 1300;
    int aheadMs = 0;
    double require = -1;
    std::string program = ZELVAN_PROGRAM;
};

std::string stringOption(int argc, char** argv, const char* name, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

timespec timespecOf(std::int64_t ns) { return {time_t(ns / 1000000000), long(ns % 1000000000)}; }

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepUntil(std::int64_t ns) {
    const timespec t = timespecOf(ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

bool realTime(int priority) {
    sched_param p{};
    p.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

// Where the program and the busy loops run: beside real-time helpers at normal priority,
// or at the bottom beside helpers at normal priority.
enum class Arrangement { RealTime, Lowest };

// Drops thread `tid` (0: the caller) from real-time priority, or sends it to the lowest
// priority there is.
void lower(Arrangement a, pid_t tid = 0) {
    sched_param p{};
    if (a == Arrangement::RealTime) {
        sched_setscheduler(tid, SCHED_OTHER, &p);
    } else if (sched_setscheduler(tid, SCHED_IDLE, &p) != 0 &&
               setpriority(PRIO_PROCESS, id_t(tid), 19) != 0) {
        std::perror("bench_loaded: setpriority");
    }
}

// Every thread of a running process, for a program that starts at normal priority (so
// that whatever else the machine runs cannot hold it back before the measuring) and goes
// to the lowest when the load starts; the threads it makes later inherit that.
void lowerProcess(pid_t pid, Arrangement a) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (const pid_t tid = pid_t(std::atoi(entry->d_name)); tid > 0)
                lower(a, tid);
        closedir(dir);
    }
}

// Whether a child may go to SCHED_IDLE here, asked of a child that tries.
bool idlePermitted() {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        bench::dieWithParent(parent);
        sched_param p{};
        _exit(sched_setscheduler(0, SCHED_IDLE, &p) == 0 ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

pid_t spawn(const std::vector<std::string>& args, const std::string& display, Arrangement a) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    bench::dieWithParent(parent);
    if (a == Arrangement::RealTime)
        lower(a);
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

pid_t busyLoop(Arrangement a) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    bench::dieWithParent(parent);
    lower(a);
    for (volatile unsigned long n = 0;; n = n + 1) {
    }
}

// The benchmarks' screen, and the meter's two reading cells read from it.
class Screen : public bench::XScreen {
public:
    using XScreen::XScreen;

    // The tens and units cells as text, "??" when they cannot be read.
    std::string readCells(QPoint cells) const {
        const QImage pair = grab(cells.x(), cells.y(), 36, 22);
        return (readCell(pair.copy(0, 0, 16, 22)) + readCell(pair.copy(20, 0, 16, 22)))
            .toStdString();
    }
};

// The X server's time now: the stamp of the notice that a property change on a window
// of our own brings.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        const bool notice = (e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (notice)
            time = reinterpret_cast<xcb_property_notify_event_t*>(e)->time;
        std::free(e);
        if (notice)
            break;
    }
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return time;
}

// A click sent to the window under the pointer at root (x, y) as another client may send
// it, stamped `aheadMs` after the server's time.
void sendClickAhead(const std::string& display, int x, int y, int aheadMs) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    const xcb_window_t window = pointer ? pointer->child : XCB_NONE;
    std::free(pointer);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, root, window, std::int16_t(x), std::int16_t(y)), nullptr);
    if (window != XCB_NONE && at) {
        xcb_button_press_event_t event{};
        event.detail = 1;
        event.time = serverTime(c, root) + xcb_timestamp_t(aheadMs);
        event.root = root;
        event.event = window;
        event.root_x = std::int16_t(x);
        event.root_y = std::int16_t(y);
        event.event_x = at->dst_x;
        event.event_y = at->dst_y;
        event.same_screen = 1;
        event.response_type = XCB_BUTTON_PRESS;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS,
                       reinterpret_cast<const char*>(&event));
        event.response_type = XCB_BUTTON_RELEASE;
        event.state = XCB_BUTTON_MASK_1;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_BUTTON_RELEASE,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(c);
    }
    std::free(at);
    xcb_disconnect(c);
}

// When the X server says each press of the train happened: the times of the raw button
// presses it reports to every client that asks (XInput 2), which are the times the program
// sees on its own presses. A server held up (it runs beside the loop, and a virtual
// machine may pause it) stamps a press later than the source sent it, and the program
// rightly goes by the stamp. Stamps are put on the monotonic clock by the smallest lag
// between stamp and receipt, as this listener is never the starved one.
class PressStamps {
public:
    explicit PressStamps(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(m_c, &xcb_input_id);
        if (!xi || !xi->present)
            return;
        m_opcode = xi->major_opcode;
        std::free(
            xcb_input_xi_query_version_reply(m_c, xcb_input_xi_query_version(m_c, 2, 2), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        xcb_input_xi_select_events(m_c, root, 1, &select.head);
        xcb_flush(m_c);
        m_thread = std::thread([this] { listen(); });
    }
    ~PressStamps() {
        if (m_thread.joinable()) {
            unblock();
            m_thread.join();
        }
        xcb_disconnect(m_c);
    }
    PressStamps(const PressStamps&) = delete;
    PressStamps& operator=(const PressStamps&) = delete;

    // The stamps so far on the monotonic clock, in ns; empty without XInput 2.
    std::vector<std::int64_t> times() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::int64_t> out;
        for (std::int64_t ms : m_ms)
            out.push_back((ms + m_offsetMs) * 1000000 + 500000);
        return out;
    }

private:
    // Ends the listener's wait for the next event.
    void unblock() { shutdown(xcb_get_file_descriptor(m_c), SHUT_RDWR); }

    void listen() {
        std::int64_t last = -1;
        while (xcb_generic_event_t* e = xcb_wait_for_event(m_c)) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
            if ((e->response_type & 0x7f) == XCB_GE_GENERIC && ge->extension == m_opcode &&
                ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                const std::int64_t received = monotonicNs() / 1000000;
                const auto stamp =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e)->time;
                std::lock_guard<std::mutex> lock(m_mutex);
                // Unwrapped against the last, as the server's clock wraps at 32 bits.
                const std::int64_t ms =
                    last < 0 ? stamp : last + std::int32_t(stamp - std::uint32_t(last));
                last = ms;
                m_ms.push_back(ms);
                m_offsetMs = m_ms.size() == 1 ? received - ms : std::min(m_offsetMs, received - ms);
            }
            std::free(e);
        }
    }

    xcb_connection_t* m_c;
    std::uint8_t m_opcode = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::int64_t> m_ms;
    std::int64_t m_offsetMs = 0;
};

// What the program logs of late presses goes to a file of its own: the program's standard
// error is pointed at it while it is started.
class LateLog {
public:
    LateLog() : m_file(std::tmpfile()) {}
    ~LateLog() {
        if (m_file)
            std::fclose(m_file);
    }
    LateLog(const LateLog&) = delete;
    LateLog& operator=(const LateLog&) = delete;

    template <class Start> pid_t start(Start&& start) {
        // Qt sends its messages to the journal when standard error is not a terminal.
        setenv("QT_LOGGING_RULES", "zelvan.gate.debug=true", 1);
        setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
        const int saved = dup(2);
        if (m_file)
            dup2(fileno(m_file), 2);
        const pid_t pid = start();
        dup2(saved, 2);
        close(saved);
        unsetenv("QT_LOGGING_RULES");
        unsetenv("QT_FORCE_STDERR_LOGGING");
        return pid;
    }
    int count() const {
        if (!m_file)
            return -1;
        std::rewind(m_file);
        char line[512];
        int late = 0;
        while (std::fgets(line, sizeof line, m_file))
            late += std::strstr(line, "late press") != nullptr;
        return late;
    }

private:
    std::FILE* m_file;
};

} // namespace

// What the display should have shown, against what it showed: the steady rate, or what
// the gate got by the X server's time of each press, for a source that went out late
// (even a real-time thread here can wake up to 100 ms late) or a server that stamped it
// late, where the gates end. A press within
// 8 ms of a gate's end may count on either side; a sample up to 400 ms after a gate's end
// may still show the gate before (the program may be stopped at the end). A count below
// the gate before shows blank. A source at normal priority may also note its sending
// late, which is why the steady rate is always right.
struct Verdict {
    int right = 0;
    int lateSent = 0;
    double latestMs = 0;
    int lateStamped = 0;
    double latestStampMs = 0;
    int unevenGates = 0;
};

// `sent`: when each press went out; `pressed`: when the X server says it happened.
Verdict judge(std::int64_t gateEnd, const std::vector<std::int64_t>& sent,
              const std::vector<std::int64_t>& pressed,
              const std::vector<std::pair<std::int64_t, std::string>>& taken, std::int64_t period) {
    constexpr std::int64_t second = 1000000000LL, margin = 8000000, stale = 400000000;
    Verdict v;
    if (sent.empty() || taken.empty() || pressed.size() != sent.size())
        return v;
    const auto gateOf = [&](std::int64_t t) {
        return t >= gateEnd ? (t - gateEnd) / second : -1 - (gateEnd - t - 1) / second;
    };
    std::map<std::int64_t, std::pair<int, int>> counts; // gate: fewest, most presses
    const std::int64_t start = sent.front();
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::int64_t t = sent[i];
        const double lateMs = double(t - (start + std::int64_t(i) * period)) / 1e6;
        if (lateMs > 5)
            ++v.lateSent;
        v.latestMs = std::max(v.latestMs, lateMs);
        const double stampMs = double(pressed[i] - t) / 1e6;
        if (stampMs > 5)
            ++v.lateStamped;
        v.latestStampMs = std::max(v.latestStampMs, stampMs);
        const std::int64_t at = pressed[i];
        const std::int64_t g = gateOf(at), into = (at - gateEnd) - g * second;
        if (into < margin) {
            ++counts[g].second;
            ++counts[g - 1].second;
        } else if (second - into < margin) {
            ++counts[g].second;
            ++counts[g + 1].second;
        } else {
            ++counts[g].first;
            ++counts[g].second;
        }
    }
    const auto text = [](int n) {
        n %= 100;
        return std::string(1, n >= 10 ? char('0' + n / 10) : ' ') + char('0' + n % 10);
    };
    const auto shows = [&](std::int64_t g, const std::string& shown) {
        const auto it = counts.find(g), before = counts.find(g - 1);
        if (it == counts.end())
            return false;
        const auto [fewest, most] = it->second;
        for (int n = fewest; n <= most; ++n)
            if (text(n) == shown)
                return true;
        return shown == "  " && before != counts.end() && fewest < before->second.second;
    };
    const std::int64_t rate = second / period;
    for (std::int64_t g = gateOf(taken.front().first) - 1; g < gateOf(taken.back().first); ++g) {
        const auto it = counts.find(g);
        if (it == counts.end() || it->second.first != rate || it->second.second != rate)
            ++v.unevenGates;
    }
    for (const auto& [at, shown] : taken) {
        const std::int64_t g = gateOf(at) - 1; // the last gate that ended
        if (shown == text(int(rate)) || shows(g, shown) ||
            (at - gateEnd - (g + 1) * second < stale && shows(g - 1, shown)))
            ++v.right;
    }
    return v;
}

int main(int argc, char** argv) {
    const bool brief = bench::shortRun(argc, argv);
    Options o;
    o.rate = int(bench::longOption(argc, argv, "--rate", o.rate));
    o.busy = int(bench::longOption(argc, argv, "--busy", brief ? 2 : o.busy));
    o.seconds = int(bench::longOption(argc, argv, "--seconds", brief ? 3 : o.seconds));
    o.stopMs = int(bench::longOption(argc, argv, "--stop", o.stopMs));
    o.everyMs = int(bench::longOption(argc, argv, "--every", o.everyMs));
    o.aheadMs = int(bench::longOption(argc, argv, "--ahead", o.aheadMs));
    o.require = std::atof(stringOption(argc, argv, "--require", "-1").c_str());
    o.program = stringOption(argc, argv, "--program", o.program);

    // Children inherit the scheduling class: Xvfb keeps it, the rest drop it.
    const Arrangement arrangement = realTime(20) ? Arrangement::RealTime : Arrangement::Lowest;
    const bool rt = arrangement == Arrangement::RealTime;
    bench::XServer server;
    const std::string display = server.display();
    if (display.empty()) {
        std::fprintf(stderr, "bench_loaded: the private X server did not start\n");
        return 2;
    }
    std::vector<pid_t> children;
    const auto finish = [&](int code) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            kill(*it, SIGCONT);
            kill(*it, SIGKILL);
            waitpid(*it, nullptr, 0);
        }
        server.stop();
        return code;
    };
    LateLog lateLog;
    const pid_t program = lateLog.start([&] { return spawn({o.program}, display, arrangement); });
    children.push_back(program);

    Screen screen(display);
    QPoint field(-1, -1);
    const auto appeared = bench::Clock::now();
    while (screen.ok() && field.x() < 0 && bench::msSince(appeared) < 15000) {
        usleep(100000);
        field = screen.findTargetField();
    }
    if (field.x() < 0) {
        std::fprintf(stderr, "bench_loaded: the target field never appeared\n");
        return finish(2);
    }
    const QPoint cells = field + QPoint(8 + 8 + 40, -56 + 8); // tens and units cells

    // Nothing is concluded from the display until three clicks are seen to count. The
    // moment a new reading shows is a gate's end or a little after it: the earliest of four
    // such moments, each with one click more in the gate, gives the gates' phase.
    std::int64_t gateEnd = 0;
    {
        Screen input(display);
        input.fake(XCB_MOTION_NOTIFY, 0, field.x() + 60, field.y() + 20);
        const std::string before = screen.readCells(cells);
        for (int i = 0; i < 3; ++i) {
            input.fake(XCB_BUTTON_PRESS, 1);
            input.fake(XCB_BUTTON_RELEASE, 1);
        }
        const auto clicked = bench::Clock::now();
        const auto counted = [](const std::string& text) {
            return !text.empty() && text.back() >= '1' && text.back() <= '3';
        };
        std::string shown = before;
        while (!counted(shown) && bench::msSince(clicked) < 3000) {
            usleep(2000);
            shown = screen.readCells(cells);
        }
        gateEnd = monotonicNs() - 2000000;
        if (!counted(shown)) {
            std::fprintf(stderr,
                         "bench_loaded: input does not reach the program (three clicks, the "
                         "display read \"%s\" then \"%s\")\n",
                         before.c_str(), shown.c_str());
            return finish(2);
        }
        std::int64_t earliest = 0, last = gateEnd;
        for (int clicks = 4; clicks <= 6; ++clicks) {
            sleepUntil(last + 500000000);
            for (int i = 0; i < clicks; ++i) {
                input.fake(XCB_BUTTON_PRESS, 1);
                input.fake(XCB_BUTTON_RELEASE, 1);
            }
            const std::string wanted = " " + std::to_string(clicks);
            const std::int64_t limit = last + 3000000000LL;
            while (screen.readCells(cells) != wanted && monotonicNs() < limit)
                usleep(2000);
            last = monotonicNs() - 2000000;
            std::int64_t off = (last - gateEnd) % 1000000000LL;
            if (off > 500000000)
                off -= 1000000000LL;
            earliest = std::min(earliest, off);
        }
        gateEnd += earliest;
        std::printf("the gates' phase from four readings, the first %.1f ms after the earliest\n",
                    double(-earliest) / 1e6);
    }

    if (arrangement == Arrangement::Lowest)
        lowerProcess(program, arrangement);
    for (int i = 0; i < o.busy; ++i)
        children.push_back(busyLoop(arrangement));

    if (rt)
        std::printf("%d Hz on the target field, %d busy loops; X server, source and sampler at "
                    "real-time priority, the program and the loops at normal priority\n",
                    o.rate, o.busy);
    else
        std::printf("%d Hz on the target field, %d busy loops; real-time priority not "
                    "permitted: the program and the loops at %s, X server, source and sampler "
                    "at normal priority\n",
                    o.rate, o.busy, idlePermitted() ? "SCHED_IDLE" : "nice 19");
    if (o.stopMs > 0)
        std::printf("the program stopped for %d ms every %d ms\n", o.stopMs, o.everyMs);
    if (o.aheadMs > 0)
        std::printf("one press in the middle sent by another client, stamped %d ms ahead\n",
                    o.aheadMs);
    std::fflush(stdout);

    std::atomic<bool> running{true};
    // The presses fall half a period away from the gates' ends, so that only a source that
    // goes out late moves one across; when it does, the gate it crossed into counts it,
    // and so must the program. Each press's real sending time is kept.
    const std::int64_t period = 1000000000LL / o.rate;
    std::int64_t start = gateEnd + period / 2;
    while (start < monotonicNs() + 100000000)
        start += 1000000000LL;
    std::vector<std::int64_t> sent(std::size_t(o.seconds + 10) * std::size_t(o.rate) + 64);
    std::atomic<std::size_t> sentCount{0};
    const std::int64_t ahead = o.aheadMs > 0 ? (3 + o.seconds / 2) * std::int64_t(o.rate) : -1;
    PressStamps stamps(display);
    std::thread source([&] {
        realTime(30);
        Screen input(display);
        input.fake(XCB_MOTION_NOTIFY, 0, field.x() + 60, field.y() + 20);
        for (std::int64_t i = 0; running && std::size_t(i) < sent.size(); ++i) {
            sleepUntil(start + i * period);
            if (i == ahead) {
                sendClickAhead(display, field.x() + 60, field.y() + 20, o.aheadMs);
            } else {
                input.fake(XCB_BUTTON_PRESS, 1);
                input.fake(XCB_BUTTON_RELEASE, 1);
            }
            sent[std::size_t(i)] = monotonicNs();
            sentCount = std::size_t(i) + 1;
        }
    });
    std::thread stopper;
    if (o.stopMs > 0)
        stopper = std::thread([&] {
            realTime(30);
            const std::int64_t start = monotonicNs();
            for (std::int64_t i = 1; running; ++i) {
                sleepUntil(start + i * std::int64_t(o.everyMs) * 1000000);
                kill(program, SIGSTOP);
                sleepUntil(start + (i * std::int64_t(o.everyMs) + o.stopMs) * 1000000);
                kill(program, SIGCONT);
            }
        });

    // Two full gates after the signal starts before the first sample counts.
    const std::string wanted = std::to_string(o.rate % 100);
    std::map<std::string, int> seen;
    const std::int64_t first = monotonicNs() + 3000000000LL;
    const int samples = o.seconds * 20;
    std::vector<std::pair<std::int64_t, std::string>> taken;
    for (int i = 0; i < samples; ++i) {
        sleepUntil(first + std::int64_t(i) * 50000000);
        const std::int64_t at = monotonicNs();
        taken.emplace_back(at, screen.readCells(cells));
        ++seen[taken.back().second];
    }
    running = false;
    source.join();
    if (stopper.joinable())
        stopper.join();
    finish(0);
    // Each press at the time the X server gave it; the one sent as another client would
    // has no raw press, nor has a press the server had not reported yet.
    const std::vector<std::int64_t> sentTimes(sent.begin(), sent.begin() + long(sentCount.load()));
    std::vector<std::int64_t> pressed = sentTimes;
    const std::vector<std::int64_t> stamped = stamps.times();
    for (std::size_t i = 0, j = 0; i < pressed.size() && j < stamped.size(); ++i)
        if (std::int64_t(i) != ahead)
            pressed[i] = stamped[j++];

    const Verdict verdict = judge(gateEnd, sentTimes, pressed, taken, period);
    const int right = verdict.right;
    const double share = 100.0 * right / samples;
    std::printf("%d samples, one every 50 ms: \"%s\" in %d = %.1f %%\n", samples, wanted.c_str(),
                seen[wanted], 100.0 * seen[wanted] / samples);
    std::printf("the source sent %d of its presses more than 5 ms late (the latest %.1f ms); "
                "the X server stamped %d of %zu more than 5 ms after they were sent (the latest "
                "%.1f ms); %d gates got other than %d presses\n",
                verdict.lateSent, verdict.latestMs, verdict.lateStamped, stamped.size(),
                verdict.latestStampMs, verdict.unevenGates, o.rate);
    std::printf("samples showing the rate or what their gate got: %d = %.1f %%\n", right, share);
    std::printf("readings seen:");
    for (const auto& [text, n] : seen)
        if (n)
            std::printf(" \"%s\" %d", text.c_str(), n);
    std::printf("\nlate presses the program logged: %d\n", lateLog.count());
    std::printf("load average at the end %s\n", bench::loadAverage().c_str());
    if (o.require >= 0) {
        std::printf("required %.1f %%: %s\n", o.require, share >= o.require ? "met" : "NOT met");
        return share >= o.require ? 0 : 1;
    }
    return brief && seen.size() == 1 && seen.begin()->first == "??" ? 1 : 0;
}
