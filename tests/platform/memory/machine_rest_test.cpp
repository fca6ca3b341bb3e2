// The machine's resting rule, as the desktop applies it: a program that only reads the keyboard
// and the clock rests until the next tick or key; one that draws between its readings runs at
// full speed.
#include <cmath>

#include "support/fixture.h"

namespace {

class MachineRestTest : public HeadlessTest {
   protected:
    static double NextTick(double t) {
        const double ticks = std::floor((36000.0 + t) / kTickSeconds + 1e-9) + 1;
        return ticks * kTickSeconds - 36000.0;
    }
    // Polls and reads the clock, drawing nothing, until the given virtual time; returns the
    // polls made.
    static int WaitUntil(double end) {
        int polls = 0;
        while (headless::Now() < end) {
            PollKey();
            Clock();
            ++polls;
        }
        return polls;
    }
};

}  // namespace

TEST_F(MachineRestTest, WaitingLoopsRestUntilTheNextTick) {
    // A poll-and-clock loop: about one pass a tick, each ending on the tick itself.
    const int polls = WaitUntil(1.0);
    EXPECT_LE(polls, 21);  // 18.2 ticks, and the passes before the rule sees a wait
    EXPECT_LT(headless::Now(), NextTick(1.0) + 0.001);  // the tick the last pass rested to
    // Clock readings alone rest the same way.
    int reads = 0;
    while (headless::Now() < 2.0) {
        Clock();
        ++reads;
    }
    EXPECT_LE(reads, 21);
    // Polls alone rest too.
    int alone = 0;
    while (headless::Now() < 3.0) {
        PollKey();
        ++alone;
    }
    EXPECT_LE(alone, 21);
}

TEST_F(MachineRestTest, AKeyEndsTheRestWhenItArrives) {
    WaitUntil(0.5);
    const double arrives = NextTick(0.5) + 0.013;
    headless::QueueKey(arrives, "k");
    std::string key;
    while (key.empty()) {
        key = PollKey();
        Clock();
    }
    EXPECT_EQ(key, "k");
    EXPECT_LT(headless::Now() - arrives, 0.001);
    // A lone poll loop (a menu) takes it as soon, too.
    headless::QueueKey(1.013, "m");
    key.clear();
    while (key.empty()) {
        key = PollKey();
    }
    EXPECT_LT(headless::Now() - 1.013, 0.001);
}

TEST_F(MachineRestTest, ALoopThatDrawsRunsAtFullSpeed) {
    EnterGraphicsMode();
    // Each kind of drawing keeps the drop going: pixels, a colour-table entry, text.
    const int kinds = 3;
    for (int kind = 0; kind < kinds; ++kind) {
        SCOPED_TRACE(kind);
        WaitUntil(headless::Now() + 0.2);
        PollKey();  // the drop key's poll, then the piece redrawn in place
        FillRect(100, 0, 110, 8, 1);
        const double begin = headless::Now();
        // The drop: per row a reading, a poll, a reading, the fall drawn.
        for (int row = 1; row <= 17; ++row) {
            if (row > 1) {
                Clock();
                PollKey();
            }
            Clock();
            if (kind == 0) {
                FillRect(100, 9 * row, 110, 9 * row + 8, row);
            } else if (kind == 1) {
                WriteColour(row, 1, 2, 3);
            } else {
                PrintText("x", false);
            }
        }
        EXPECT_LT(headless::Now() - begin, 1.0 / kRetraceHz);
    }
}

TEST_F(MachineRestTest, AReadingAfterAKeyIsTakenAtOnce) {
    // The pause notes the time right after the key's poll, before it draws.
    WaitUntil(0.5);
    headless::QueueKey(NextTick(0.5) + 0.02, "p");
    while (PollKey().empty()) {
        Clock();
    }
    const double polled = headless::Now();
    Clock();
    EXPECT_LT(headless::Now() - polled, 0.001);
}
