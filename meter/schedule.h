// When presses happened and which gate they belong to: the window system's input times
// put on the monotonic gate clock, and gates on a fixed schedule of ticks. No timers and
// no controls here; the main window asks and acts.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>

namespace meter {

// Milliseconds on the gate clock, the monotonic clock the gate timer runs on.
using Millis = std::int64_t;

// The gate clock now.
Millis Now();

// Puts input times on the gate clock. The window system stamps each event with its own
// millisecond clock (on X11 the server's, which may wrap at 32 bits; other platforms have
// other bases). The offset between that clock and the gate clock is estimated from the
// events themselves: the smallest lag between stamp and handling seen so far. A stamp that
// runs back by more than a second, or lags that stay above the estimate for a while, mean
// the base moved, and the estimate starts again.
class InputClock {
public:
    // When an event stamped `stamp` (0: the window system gave no time) and handled at
    // `handled` happened. Never later than `handled`.
    Millis timeOf(std::uint64_t stamp, Millis handled);

    // After this long the smallest lag of the last stretch is compared with the estimate.
    static constexpr Millis kWindow = 10000;
    // By more than this it replaces the estimate.
    static constexpr Millis kRise = 50;
    // A stamp this far behind the one before is a new base.
    static constexpr Millis kBackStep = 1000;

private:
    bool m_started = false;
    std::uint32_t m_last = 0; // the last stamp as given
    Millis m_stamp = 0;       // the same, unwrapped
    Millis m_offset = 0;
    Millis m_windowStart = 0;
    Millis m_windowLag = 0; // smallest lag since m_windowStart
};

// Gates on a fixed schedule: the gate timer ticks at origin + k * period (k = 1, 2, ...) and
// tick k closes the gate that ended kGrace before it, once all input stamped before that
// end is known to be in: a press stamped at or after it has come in (the window system
// delivers in order), or, with no such press, after kPatience and at least one beat of
// the event loop. Each press counts in the gate its time falls in: in the running gate
// (whose count the main window keeps), or held for a later gate when it came in before the
// running one was closed. A press that comes in after its gate was closed and shown counts
// nowhere: adding it to another gate would make a second reading wrong. Without a schedule
// (the gate timer stopped) every press counts in the running gate and each tick closes it.
class Gates {
public:
    // Time for input stamped before a gate's end to reach the program before it closes.
    static constexpr Millis kGrace = 40;
    // A tick handler that cannot close yet looks again a beat later; input that waited
    // while the program could not run, or while its reading thread could not, comes in
    // meanwhile.
    static constexpr Millis kBeat = 20;
    static constexpr Millis kPatience = 200;

    // What a tick handler does: wait `wait` ms and look again, or close `close` gates.
    struct Tick {
        std::int64_t close = 0;
        Millis wait = 0;
    };

    // Follows the gate timer's schedule; a new origin starts the gates afresh.
    void follow(std::optional<Millis> origin, Millis period) {
        if (origin != m_origin || period != m_period)
            restart(origin, period);
    }

    // A press with its window-system stamp, handled at `handled`: true when it counts in
    // the running gate, false when it is held for a later one or its gate has closed.
    bool press(std::uint64_t stamp, Millis handled);

    Tick tick(Millis now);

    // Closes the running gate: the next one runs. Returns the presses held for it.
    std::int32_t next();

private:
    void restart(std::optional<Millis> origin, Millis period);
    Millis endOf(std::int64_t gate) const { return *m_origin + gate * m_period - kGrace; }

    InputClock m_clock;
    std::optional<Millis> m_origin;
    Millis m_period = 1000;
    std::int64_t m_running = 1;
    std::map<std::int64_t, std::int32_t> m_held;          // by gate
    Millis m_latest = std::numeric_limits<Millis>::min(); // latest press time seen
    int m_beats = 0;
};

} // namespace meter
