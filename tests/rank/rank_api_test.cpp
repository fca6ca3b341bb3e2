// The API as a player's page uses it: games sent, kept with the figures of the server's own
// playback, listed, fetched; and the replays that are refused, with why.
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "checks.h"
#include "platform/replay/replay.h"
#include "rank_server.h"

using nlohmann::json;

namespace {

class RankApiTest : public ::testing::Test {
   protected:
    void SetUp() override { server = StartServer({"--sends-per-minute", "1000"}); }
    void TearDown() override { StopServer(server); }
    RankServer server;
};

json TableOf(const RankServer& server, const std::string& query) {
    const Reply reply = Get(server, "/api/table" + query);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return json::parse(reply.body, nullptr, false);
}

}  // namespace

// Each kept replay ends on the server as it did where it was recorded: the entry's figures are
// the playback's; the table lists them best first; every entry's replay comes back byte for
// byte; a replay sent again is the one entry it was.
TEST_F(RankApiTest, KeptReplaysAreEntriesWithTheirOwnFigures) {
    const struct {
        const char* file;
        int score, rows, level;
    } games[] = {
        {"level-one", 240, 21, 3}, {"long-game", 450, 43, 5}, {"level-nine", 110, 11, 10},
        {"quit-early", 0, 0, 1},   {"rubble-bot", 0, 0, 4},   {"rubble-topout", 0, 0, 2},
    };
    for (const auto& game : games) {
        const std::string replay = KeptReplay(game.file);
        ASSERT_FALSE(replay.empty()) << game.file;
        const Reply reply = Post(server, "/api/games", SendBody(game.file, replay));
        ASSERT_EQ(reply.status, 201) << game.file << ": " << reply.body;
        const json entry = json::parse(reply.body);
        EXPECT_EQ(entry["id"], EntryIdOf(replay));
        EXPECT_EQ(entry["kept"], true);
        EXPECT_EQ(entry["name"], game.file);
        EXPECT_EQ(entry["score"], game.score) << game.file;
        EXPECT_EQ(entry["rows"], game.rows) << game.file;
        EXPECT_EQ(entry["level"], game.level) << game.file;
        EXPECT_TRUE(entry["day"].is_null());
    }
    // Sent again under another name: the entry as first kept, now ranked second.
    const Reply again = Post(server, "/api/games", SendBody("MALLORY", KeptReplay("level-one")));
    ASSERT_EQ(again.status, 200) << again.body;
    const json entry = json::parse(again.body);
    EXPECT_EQ(entry["name"], "level-one");
    EXPECT_EQ(entry["score"], 240);
    EXPECT_EQ(entry["rank"], 2);

    const json table = TableOf(server, "");
    EXPECT_EQ(table["period"], "all");
    ASSERT_EQ(table["rows"].size(), 6u);
    const char* order[] = {"long-game", "level-one", "level-nine"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(table["rows"][i]["name"], order[i]);
        EXPECT_EQ(table["rows"][i]["rank"], i + 1);
    }
    for (const auto& row : table["rows"]) {
        EXPECT_EQ(row["kept"].get<std::string>().size(), 20u) << row["kept"];
        const Reply fetched = Get(server, "/api/games/" + row["id"].get<std::string>());
        ASSERT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, KeptReplay(row["name"].get<std::string>()));
        EXPECT_EQ(HeaderOf(fetched, "Content-Type"), "application/octet-stream");
    }
    // The month's and the week's tables hold what was kept just now; today's game none of it.
    EXPECT_EQ(TableOf(server, "?period=month")["rows"].size(), 6u);
    EXPECT_EQ(TableOf(server, "?period=week")["rows"].size(), 6u);
    const json today = TableOf(server, "?period=day");
    EXPECT_EQ(today["day"], TodayUtc());
    EXPECT_EQ(today["rows"].size(), 0u);

    const Reply none = Get(server, "/api/games/0123456789abcdef");
    EXPECT_EQ(none.status, 404);
    EXPECT_TRUE(json::parse(none.body, nullptr, false).contains("error"));
}

// A game with its clock started later is another replay of the same play: its own entry.
TEST_F(RankApiTest, AnotherReplayOfTheSamePlayIsAnotherEntry) {
    const std::string base = KeptReplay("level-one");
    const std::string shifted = ShiftedReplay(base, 100);
    ASSERT_NE(EntryIdOf(base), EntryIdOf(shifted));
    ASSERT_EQ(Post(server, "/api/games", SendBody("A", base)).status, 201);
    const Reply reply = Post(server, "/api/games", SendBody("B", shifted));
    ASSERT_EQ(reply.status, 201) << reply.body;
    EXPECT_EQ(json::parse(reply.body)["score"], 240);
    EXPECT_EQ(json::parse(reply.body)["id"], EntryIdOf(shifted));
    EXPECT_EQ(TableOf(server, "")["rows"].size(), 2u);
}

// A replay the server cannot vouch for is refused with the reason, and nothing is kept.
TEST_F(RankApiTest, RefusedReplaysSayWhy) {
    const std::string base = KeptReplay("level-one");
    Replay replay;
    ASSERT_EQ(DecodeReplay(base, replay), "");
    std::string damaged = base;
    damaged[damaged.size() / 2] ^= 0x01;
    Replay otherVersion = replay;
    otherVersion.version = "0.9.9";
    Replay otherData = replay;
    otherData.files.at(0).digest ^= 1;
    Replay otherEnd = replay;
    otherEnd.pictureDigest ^= 1;
    Replay forDays = replay;
    forDays.answers = 1u << 30;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"damaged", damaged, "refused: damaged"},
        {"another version", EncodeReplay(otherVersion), "made by vorna 0.9.9"},
        {"other data", EncodeReplay(otherData), "refused: "},
        {"another ending", EncodeReplay(otherEnd),
         "did not end as recorded: the last picture is not the recorded one"},
        {"days of play", EncodeReplay(forDays), "more answers than hours of play give"},
        {"no replay", "", "refused: "},
        {"cut short", base.substr(0, 40), "refused: "},
    };
    for (const auto& c : cases) {
        const Reply reply = Post(server, "/api/games", SendBody("EVE", c.bytes));
        EXPECT_EQ(reply.status, 422) << c.what << ": " << reply.body;
        const json refusal = json::parse(reply.body, nullptr, false);
        EXPECT_NE(refusal.value("error", "").find(c.says), std::string::npos)
            << c.what << ": " << reply.body;
    }
    EXPECT_EQ(TableOf(server, "")["rows"].size(), 0u);
    EXPECT_EQ(Get(server, "/api/health").status, 200);
}

// What is no send of a game is refused before anything is played.
TEST_F(RankApiTest, MalformedSendsAre400) {
    const std::string replay = EncodeBase64(KeptReplay("quit-early"));
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"no JSON", "name=ANNA"},
        {"an array", "[\"ANNA\", \"" + replay + "\"]"},
        {"no name", json{{"replay", replay}}.dump()},
        {"a number for a name", json{{"name", 7}, {"replay", replay}}.dump()},
        {"no replay", json{{"name", "ANNA"}}.dump()},
        {"no base64", json{{"name", "ANNA"}, {"replay", "not*base64"}}.dump()},
        {"base64 with a blank", json{{"name", "ANNA"}, {"replay", "QU5O QQ=="}}.dump()},
    };
    for (const auto& c : cases) {
        const Reply reply = Post(server, "/api/games", c.body);
        EXPECT_EQ(reply.status, 400) << c.what << ": " << reply.body;
        EXPECT_TRUE(json::parse(reply.body, nullptr, false).contains("error")) << c.what;
    }
    EXPECT_EQ(Get(server, "/api/table?period=year").status, 400);
    EXPECT_EQ(Get(server, "/api/table?period=day&day=2027-02-30").status, 400);
    EXPECT_EQ(Get(server, "/api/table?period=day&day=2027-01-02%27;DROP%20TABLE%20games;--").status,
              400);
}

// A game of the day goes into its day's table, and the all-time one; a day still to come is
// no day of any table. (The stand-in answers as the child does for a fair game of that day.)
TEST(RankDays, GamesOfTheDayGoIntoTheirDaysTable) {
    const std::string today = TodayUtc();
    const struct {
        std::string day;
        int status;
    } cases[] = {
        {"2027-01-01", 201},
        {today, 201},
        {"2999-12-31", 422},
    };
    int shift = 0;
    for (const auto& c : cases) {
        const ScratchFolder scratch;
        const std::string verifier = scratch.path + "/verifier.sh";
        std::ofstream(verifier) << "#!/bin/sh\necho 'ended 120 12 2 " << c.day << "'\n";
        chmod(verifier.c_str(), 0700);
        RankServer server = StartServer({"--verifier", verifier}, scratch.path);
        const std::string replay = ShiftedReplay(KeptReplay("quit-early"), ++shift);
        const Reply reply = Post(server, "/api/games", SendBody("DAY", replay));
        ASSERT_EQ(reply.status, c.status) << c.day << ": " << reply.body;
        const json inDay = TableOf(server, "?period=day&day=" + c.day);
        const json all = TableOf(server, "");
        if (c.status == 201) {
            EXPECT_EQ(json::parse(reply.body)["day"], c.day);
            ASSERT_EQ(inDay["rows"].size(), 1u) << c.day;
            EXPECT_EQ(inDay["rows"][0]["id"], EntryIdOf(replay));
            EXPECT_EQ(inDay["rows"][0]["day"], c.day);
            EXPECT_EQ(inDay["day"], c.day);
            EXPECT_EQ(all["rows"].size(), 1u);
            // Today's table is the default day's.
            EXPECT_EQ(TableOf(server, "?period=day")["rows"].size(), c.day == today ? 1u : 0u);
        } else {
            EXPECT_NE(reply.body.find("has not begun"), std::string::npos) << reply.body;
            EXPECT_EQ(inDay["rows"].size(), 0u);
            EXPECT_EQ(all["rows"].size(), 0u);
        }
    }
}

// A replay that names a day it was not played as is refused by the child, before it plays.
TEST_F(RankApiTest, ADayNotPlayedAsThatDaysGameIsRefused) {
    Replay replay;
    ASSERT_EQ(DecodeReplay(KeptReplay("level-one"), replay), "");
    replay.day = TodayUtc();
    Replay decoded;
    if (DecodeReplay(EncodeReplay(replay), decoded) != "" || decoded.day != replay.day) {
        GTEST_SKIP() << "this game's replays carry no day";
    }
    Replay otherDay = replay;
    otherDay.randomState = DailyRandomState("2027-01-01");
    const Reply reply = Post(server, "/api/games", SendBody("EVE", EncodeReplay(replay)));
    EXPECT_EQ(reply.status, 422) << reply.body;
    EXPECT_NE(reply.body.find("no game of " + replay.day), std::string::npos) << reply.body;
    EXPECT_EQ(Post(server, "/api/games", SendBody("EVE", EncodeReplay(otherDay))).status, 422);
    EXPECT_EQ(TableOf(server, "")["rows"].size(), 0u);
}
