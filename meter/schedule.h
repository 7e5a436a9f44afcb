// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
// When presses happened and which gate they belong to, and the closing of gates: the
// window system's input times put on the monotonic gate clock, gates on a fixed schedule
// of ticks, and the loop that latches and shows each gate once its input is known to be
// in. No timers, no window system and no widgets here: the main window asks, does what it
// is told (ask the window system, look again later) and draws what it is given.
#pragma once

#include "meter/controls.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>

namespace meter {

// Milliseconds on the gate clock, the monotonic clock the gate timer runs on.
using Millis = std::int64_t;

// The gate clock now.
Millis Now();

// Puts input times on the gate clock. The window system stamps each event with its own
// millisecond clock (on X11 the server's, which may wrap at 32 bits; other platforms have
// other bases). The offset between that clock and the gate clock is estimated from the
// events themselves: the smallest lag between stamp and handling seen so far. Only
// plausible stamps move it: a stamp that would put its event more than kAhead after its
// handling does not (any client may send a press with a stamp of its choosing), unless
// the next one does too, which means the estimate was too high. Lag that lasts is load
// and leaves it alone. A 32-bit stamp is unwrapped by the 2^32 alias nearest the time the
// program measured since it handled the last stamp, so weeks without input leave the
// clock where it was. A stamp that runs back by more than kBackStep is a new clock, and
// the estimate starts again. Times the window system gives in answer to the program's own
// requests are trusted, and bound the offset from both sides.
class InputClock {
public:
    struct Time {
        Millis at;      // on the gate clock, never later than the handling
        bool plausible; // false: the stamp was ahead of its handling and was not used
    };

    // When an event stamped `stamp` (0: the window system gave no time) and handled at
    // `handled` happened.
    Time timeOf(std::uint64_t stamp, Millis handled);

    // A time the window system gave when it handled a request sent at `asked`, received at
    // `handled`: when it was, on the gate clock (between `asked` and `handled`).
    Millis answerTime(std::uint64_t stamp, Millis asked, Millis handled);

    static constexpr Millis kAhead = 5;
    static constexpr Millis kBackStep = 1000;

private:
    // The stamp unwrapped, and whether it started the estimate.
    bool unwrap(std::uint64_t stamp, Millis handled);

    bool m_started = false;
    std::uint32_t m_last = 0; // the last stamp as given
    Millis m_stamp = 0;       // the same, unwrapped
    Millis m_lastHandled = 0; // when it was handled
    Millis m_offset = 0;
    std::optional<Millis> m_ahead; // the lag of the last stamp that was ahead
};

// Gates on a fixed schedule: the gate timer ticks at origin + k * period (k = 1, 2, ...)
// and gate k ends at tick k. Each press counts in the gate its time falls in: the running
// gate (whose count the main window keeps in Label1), or held for a later gate when it
// came in before the running one was closed. A gate closes once all input stamped before
// its end is known to be in: the window system confirmed it (on X11 a round trip made
// after the end: everything sent before the answer is already in), or a press stamped at
// or after the end has come in (the window system delivers in order). A window system that
// does not answer gets kPatience, counted from the end or from the first look the program
// could make after it; one that has answered before gets kAnswerPatience, as a program
// starved of the processor may read the answer late. A look that comes more than kLate
// after it was due means the program was held up, and the input on its way gets the
// patience again, but a gate closes one period after its end at the latest: a starved
// program whose looks all come late still shows each reading. Only a program that made no
// look for more than a period and kLate (stopped, not starved) waits past that, one period from its
// first look after the stop. At most kOpenAsks asks are open at a time; the window system
// answers each, in order, so an answer is paired with the oldest ask still open, across a
// new schedule too. A press that comes in after its gate was closed and shown counts
// nowhere (adding it to another gate would make a second reading wrong) and is counted as
// late. A stopped gate timer leaves the schedule where it was: its gates end, but nothing
// looks at them until something asks.
class Gates {
public:
    static constexpr Millis kPatience = 200;
    static constexpr Millis kAnswerPatience = 500;
    static constexpr Millis kLate = 100;
    static constexpr std::size_t kOpenAsks = 8;
    static constexpr Millis kNever = std::numeric_limits<Millis>::max();

    enum class Press { Counted, Held, Late };

    // What the main window does after a look.
    struct Next {
        bool ask = false;       // ask the window system to confirm its input up to now
        Millis lookAt = kNever; // look again then, unless an answer comes first
    };

    // Draws a reading's text on the display.
    using Show = std::function<void(const std::string&)>;

    // Follows the gate timer's schedule; a new origin starts the gates afresh. A period of
    // 0 or less throws std::invalid_argument and leaves the schedule as it was.
    void follow(Millis origin, Millis period);

    // A press with its window-system stamp, handled at `handled`: counted in the running
    // gate (a pulse on `controls`), held for a later gate, or late.
    Press press(Controls& controls, std::uint64_t stamp, Millis handled);

    // The window system's answer to the oldest ask still open: its own time when it
    // handled it. Answers come in the order of the asks. True when a look is due.
    bool answered(std::uint64_t stamp, Millis handled);

    // Closes, in order, every gate that has ended and whose input is known to be in: each
    // latched on `controls`, its count held for the next gate written to Label1, then its
    // reading shown. A throw leaves the schedule and the labels in step; the gates still
    // open close at the next look. A look made while one runs does nothing.
    Next look(Controls& controls, Millis now, const Show& show);

    // Late presses: in all, and in the gate that had the last one.
    std::int64_t late() const { return m_late; }
    std::int64_t lastLateGate() const { return m_lastLateGate; }
    std::int32_t lateInLastLateGate() const { return m_lateInLastGate; }
    // The gate whose count Label1 holds.
    std::int64_t running() const { return m_running; }

private:
    void restart(Millis origin, Millis period);
    Millis endOf(std::int64_t gate) const { return m_origin + gate * m_period; }
    std::int64_t gateOf(Millis at) const;
    void closeOne(Controls& controls, const Show& show);

    InputClock m_clock;
    Millis m_origin = 0;
    Millis m_period = 1000;
    std::int64_t m_running = 1;
    std::map<std::int64_t, std::int32_t> m_held;         // by gate
    Millis m_known = std::numeric_limits<Millis>::min(); // all input before it is in
    std::deque<Millis> m_asks;                           // when the open asks were made
    std::optional<Millis> m_lookFrom;                    // the patience runs from here
    Millis m_lookDue = 0;                                // when the next look should come
    std::optional<Millis> m_lastLook;
    Millis m_stoppedUntil = std::numeric_limits<Millis>::min(); // the first look after a stop
    bool m_looking = false;
    bool m_answering = false; // the window system has answered an ask
    std::int64_t m_late = 0;
    std::int64_t m_lastLateGate = 0;
    std::int32_t m_lateInLastGate = 0;
};

} // namespace meter
