// The game of the day: which texts are dates, and the state a day's game starts from.
#include <gtest/gtest.h>

#include <set>

#include "platform/replay/replay.h"

namespace {

TEST(DailyGameTest, OnlyRealDatesWrittenInFullAreDays) {
    struct Case {
        const char* text;
        bool day;
    };
    const Case cases[] = {
        {"2027-01-02", true},  {"2027-01-01", true},   {"2027-12-31", true},  {"2028-02-29", true},
        {"2000-02-29", true},  {"2027-02-29", false},  {"2100-02-29", false}, {"2027-04-31", false},
        {"2027-13-01", false}, {"2027-00-10", false},  {"2027-01-00", false}, {"2027-1-02", false},
        {"2027/01/02", false}, {"2027-01-02 ", false}, {"", false},           {"1999-12-31", false},
        {"20a7-01-02", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDayText(c.text), c.day) << c.text;
    }
}

TEST(DailyGameTest, TodayIsADay) {
    EXPECT_TRUE(IsDayText(TodayUtc())) << TodayUtc();
}

TEST(DailyGameTest, EachDayStartsFromItsOwnStateTheSameEverywhere) {
    // Every copy of the game, on every machine, must start a day's game from this state: a
    // change here makes every kept replay of a day's game refuse to play.
    EXPECT_EQ(DailyRandomState("2027-01-02"), DailyRandomState(std::string("2027-01-02")));
    std::set<uint32_t> states;
    for (int date = 1; date <= 31; ++date) {
        const std::string day =
            "2027-01-" + std::string(date < 10 ? "0" : "") + std::to_string(date);
        const uint32_t state = DailyRandomState(day);
        EXPECT_LE(state, 0xFFFFFFu);
        states.insert(state);
    }
    EXPECT_EQ(states.size(), 31u);
}

TEST(DailyGameTest, AReplayNamingADayMustStartFromThatDaysState) {
    Replay replay;
    replay.randomState = 12345;
    replay.settings = "[VORNA]\r\n 1             0            -1            -1 \r\n";
    EXPECT_EQ(DailyReplayProblem(replay), "");
    replay.day = "2027-01-02";
    EXPECT_EQ(DailyReplayProblem(replay), "it is no game of 2027-01-02");
    replay.randomState = DailyRandomState("2027-01-02");
    EXPECT_EQ(DailyReplayProblem(replay), "");
    replay.day = "2027-02-30";
    EXPECT_EQ(DailyReplayProblem(replay), "its day is no date");
}

// Every player's game of a day starts at level 1 with no start rows; a replay of a day played
// from other settings is no game of that day, even when its pieces are the day's. Sound and
// fades are the player's own.
TEST(DailyGameTest, AGameOfADayStartsAtLevelOneWithNoStartRows) {
    const struct {
        const char* settings;
        std::string problem;
    } cases[] = {
        {"[VORNA]\r\n 1             0            -1            -1 \r\n", ""},
        {"[VORNA]\r\n 1             0             0             0 \r\n", ""},
        {"[VORNA]\r\n 5             0            -1            -1 \r\n",
         "it starts at level 5, and every game of 2027-01-02 at level 1"},
        {"[VORNA]\r\n 0             0            -1            -1 \r\n",
         "it starts at level 0, and every game of 2027-01-02 at level 1"},
        {"[VORNA]\r\n 1             3            -1            -1 \r\n",
         "it starts with 3 rows, and every game of 2027-01-02 with none"},
        {"[VORNA]\r\n 1            -2            -1            -1 \r\n",
         "it starts with -2 rows, and every game of 2027-01-02 with none"},
        // The game reads a file without its first line as level 1 and no rows; the day's game
        // never writes one.
        {"[OTHER]\r\n 1             0            -1            -1 \r\n",
         "its settings are not those of a game of 2027-01-02"},
        {"[VORNA]\r\n 1 \r\n", "its settings are not those of a game of 2027-01-02"},
        {"[VORNA]\r\n 99999         0            -1            -1 \r\n",
         "its settings are not those of a game of 2027-01-02"},
        {"", "its settings are not those of a game of 2027-01-02"},
    };
    for (const auto& c : cases) {
        Replay replay;
        replay.day = "2027-01-02";
        replay.randomState = DailyRandomState(replay.day);
        replay.settings = c.settings;
        EXPECT_EQ(DailyReplayProblem(replay), c.problem) << c.settings;
        // An ordinary game may start anywhere.
        replay.day = "";
        EXPECT_EQ(DailyReplayProblem(replay), "") << c.settings;
    }
}

}  // namespace
