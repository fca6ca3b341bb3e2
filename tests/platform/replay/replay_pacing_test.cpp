// A replay watched at its speed, as the player's `vorna --replay` shows it: on the machine's
// clock it takes as long as the game took, and a key of the watcher ends it where it is.
#include "platform/replay/replay_fixture.h"

namespace {

// A fresh machine each time, as when the player watches a game later.
class ReplayPacingTest : public ReplaySessionTest {
   protected:
    ReplayOutcome WatchAtItsSpeed(const std::string& name) {
        headless::Reset(dir);
        ResetGlobals();
        return WatchReplay(dir + "/" + name, true);
    }
};

}  // namespace

TEST_F(ReplayPacingTest, AGameWatchedAtItsSpeedTakesTheTimeItWasPlayedIn) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const ReplayOutcome outcome = WatchAtItsSpeed("last.vrp");
    EXPECT_TRUE(outcome.asRecorded) << outcome.difference;
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.stats.Points, 70);
    // The game's own time from its first clock reading to its last, and then the fade to black
    // after the game-over box (64 retraces, 0.91 s).
    EXPECT_GE(headless::Now(), outcome.gameSeconds);
    EXPECT_LT(headless::Now(), outcome.gameSeconds + 1.0);

    // Played as fast as the machine goes, the same game is over long before.
    const ReplayOutcome fast = Watch("last.vrp");
    EXPECT_TRUE(fast.asRecorded) << fast.difference;
    EXPECT_LT(headless::Now(), outcome.gameSeconds / 2);
}

TEST_F(ReplayPacingTest, AKeyOfTheWatcherEndsTheGameWhereItIs) {
    WriteFile("vorna.scr", TableOfTens());
    ASSERT_EQ(RunSessionOfSeventy(), 0);
    const int points = recorded.Points;
    headless::Reset(dir);
    ResetGlobals();
    headless::QueueKey(10.0, "x");
    const ReplayOutcome outcome = WatchReplay(dir + "/last.vrp", true);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.asRecorded);
    EXPECT_EQ(OutcomeLine("vorna", "last.vrp", outcome), "");
    // Within the tick the key came in, the figures as they stood then.
    EXPECT_GE(headless::Now(), 10.0);
    EXPECT_LT(headless::Now(), 10.0 + 2 * kTickSeconds);
    EXPECT_LT(outcome.stats.Points, points);
}
