// The store of kept games, the same cases against both backends: SQLite in a scratch file, and
// PostgreSQL at VORNA_TEST_POSTGRES (a server of the run's own: tests/rank/scratch_postgres.sh),
// skipped when that is not set.
#include "store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "store_cases.h"

namespace {

enum class Backend { kSqlite, kPostgres };

// Replay bytes of every value, a zero among them, so that no text handling can slip in.
std::string ReplayBytes(int seed) {
    std::string bytes;
    for (int i = 0; i < 600; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + seed) & 0xff));
    }
    bytes[3] = '\0';
    return bytes;
}

std::string Id(int n) {
    char text[17];
    std::snprintf(text, sizeof text, "%016x", n);
    return text;
}

std::vector<std::string> IdsOf(const std::vector<KeptGame>& rows) {
    std::vector<std::string> ids;
    for (const KeptGame& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

class StoreTest : public ::testing::TestWithParam<Backend> {
   protected:
    void SetUp() override {
        if (GetParam() == Backend::kPostgres) {
            address_ = ScratchPostgres();
            if (address_.empty()) {
                GTEST_SKIP() << "VORNA_TEST_POSTGRES is not set (tests/rank/scratch_postgres.sh"
                                " sets it)";
            }
            // One database for the whole run: each case starts from an empty table.
            std::string problem;
            Store* store = OpenStore(address_, problem);
            ASSERT_NE(store, nullptr) << problem;
            CloseStore(store);
            ASSERT_EQ(Psql("DROP TABLE games"), 0);
        } else {
            char folder[] = "/tmp/vorna-store-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            folder_ = folder;
            address_ = "sqlite:" + folder_ + "/table.db";
        }
        store_ = Open();
        ASSERT_NE(store_, nullptr);
    }

    void TearDown() override {
        CloseStore(store_);
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }

    Store* Open() {
        std::string problem;
        Store* store = OpenStore(address_, problem);
        EXPECT_NE(store, nullptr) << problem;
        return store;
    }

    int Psql(const std::string& sql) {
        return std::system(
            ("psql -q -v ON_ERROR_STOP=1 '" + address_ + "' -c '" + sql + "'").c_str());
    }

    void Keep(const KeptGame& game, bool expectNew = true) {
        KeptGame kept;
        bool wasNew = !expectNew;
        ASSERT_EQ(KeepGame(*store_, game, ReplayBytes(game.score), kept, wasNew), "");
        ASSERT_EQ(wasNew, expectNew) << game.id;
    }

    std::vector<std::string> Table(Period period, const std::string& day, int64_t now,
                                   int limit = 100) {
        std::vector<KeptGame> rows;
        EXPECT_EQ(ReadTable(*store_, period, day, now, limit, rows), "");
        return IdsOf(rows);
    }

    std::string address_;
    std::string folder_;
    Store* store_ = nullptr;
};

TEST_P(StoreTest, KeepsAGameAndItsReplayByteForByte) {
    const KeptGame game = Game(Id(1), 12345, 67, Utc(2027, 1, 2, 10, 11, 12), "2027-01-02", "ANNA");
    KeptGame kept;
    bool wasNew = false;
    ASSERT_EQ(KeepGame(*store_, game, ReplayBytes(9), kept, wasNew), "");
    EXPECT_TRUE(wasNew);
    EXPECT_EQ(kept.id, game.id);
    EXPECT_EQ(kept.score, 12345);

    // A store opened afresh (another process's view) reads the same entry.
    Store* other = Open();
    ASSERT_NE(other, nullptr);
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*other, Period::kAll, "", game.keptAt, 100, rows), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "ANNA");
    EXPECT_EQ(rows[0].score, 12345);
    EXPECT_EQ(rows[0].rows, 67);
    EXPECT_EQ(rows[0].level, 7);
    EXPECT_EQ(rows[0].day, "2027-01-02");
    EXPECT_EQ(rows[0].keptAt, Utc(2027, 1, 2, 10, 11, 12));
    std::optional<std::string> replay;
    ASSERT_EQ(ReadReplay(*other, game.id, replay), "");
    ASSERT_TRUE(replay.has_value());
    EXPECT_EQ(*replay, ReplayBytes(9));
    CloseStore(other);
}

TEST_P(StoreTest, AGameKeptTwiceIsOneEntryAsFirstKept) {
    Keep(Game(Id(7), 500, 5, 1000, "", "FIRST"));
    KeptGame kept;
    bool wasNew = true;
    ASSERT_EQ(
        KeepGame(*store_, Game(Id(7), 500, 5, 2000, "", "SECOND"), ReplayBytes(1), kept, wasNew),
        "");
    EXPECT_FALSE(wasNew);
    EXPECT_EQ(kept.name, "FIRST");
    EXPECT_EQ(kept.keptAt, 1000);
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*store_, Period::kAll, "", 3000, 100, rows), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "FIRST");
    std::optional<std::string> replay;
    ASSERT_EQ(ReadReplay(*store_, Id(7), replay), "");
    EXPECT_EQ(replay, ReplayBytes(500));
}

TEST_P(StoreTest, BestFirstByScoreThenRowsThenTheEarlierKeptAndRanksSo) {
    // Kept in an order that is none of the table's.
    Keep(Game(Id(1), 100, 10, 50));
    Keep(Game(Id(2), 300, 1, 90));
    Keep(Game(Id(3), 100, 12, 70));
    Keep(Game(Id(4), 100, 10, 40));
    Keep(Game(Id(5), 0, 0, 10));
    Keep(Game(Id(6), 100, 10, 40));  // equal to 4 in all: the id decides
    EXPECT_EQ(Table(Period::kAll, "", 100),
              (std::vector<std::string>{Id(2), Id(3), Id(4), Id(6), Id(1), Id(5)}));
    EXPECT_EQ(Table(Period::kAll, "", 100, 2), (std::vector<std::string>{Id(2), Id(3)}));
    // A list read into again holds the new rows only.
    std::vector<KeptGame> rows(3);
    ASSERT_EQ(ReadTable(*store_, Period::kAll, "", 100, 2, rows), "");
    EXPECT_EQ(IdsOf(rows), (std::vector<std::string>{Id(2), Id(3)}));

    struct Case {
        KeptGame game;
        int rank;
    };
    const Case cases[] = {
        {Game(Id(2), 300, 1, 90), 1},   {Game(Id(1), 100, 10, 50), 5},
        {Game(Id(5), 0, 0, 10), 6},     {Game(Id(6), 100, 10, 40), 4},
        {Game(Id(9), 100, 10, 45), 5},  // not kept: where it would stand
        {Game(Id(9), 301, 0, 999), 1},  {Game(Id(9), 0, 0, 11), 7},
        {Game(Id(9), 100, 11, 999), 3},
    };
    for (const Case& c : cases) {
        int rank = 0;
        ASSERT_EQ(RankOf(*store_, c.game, rank), "");
        EXPECT_EQ(rank, c.rank) << c.game.score << " " << c.game.rows << " " << c.game.keptAt;
    }
}

TEST_P(StoreTest, MonthWeekAndDayTables) {
    // Saturday 2 January 2027: its ISO week began on Monday 28 December 2026.
    const int64_t now = Utc(2027, 1, 2, 12);
    Keep(Game(Id(1), 10, 0, Utc(2026, 12, 27, 23, 59, 59)));  // the week before
    Keep(Game(Id(2), 20, 0, Utc(2026, 12, 28)));              // this week, last month
    Keep(Game(Id(3), 30, 0, Utc(2026, 12, 31, 23, 59, 59)));  // this week, last month
    Keep(Game(Id(4), 40, 0, Utc(2027, 1, 1), "2027-01-01"));  // both
    Keep(Game(Id(5), 50, 0, Utc(2027, 1, 2, 11), "2027-01-02"));
    Keep(Game(Id(6), 60, 0, Utc(2027, 1, 4), "2027-01-02"));      // next week, this month
    Keep(Game(Id(7), 70, 0, Utc(2027, 2, 1)));                    // next month
    Keep(Game(Id(8), 80, 0, Utc(2026, 1, 2, 11), "2026-01-02"));  // a year before

    EXPECT_EQ(Table(Period::kWeek, "", now),
              (std::vector<std::string>{Id(5), Id(4), Id(3), Id(2)}));
    EXPECT_EQ(Table(Period::kMonth, "", now), (std::vector<std::string>{Id(6), Id(5), Id(4)}));
    // A day's table is its games of the day by their own date, whenever they were kept.
    EXPECT_EQ(Table(Period::kDay, "2027-01-02", now), (std::vector<std::string>{Id(6), Id(5)}));
    EXPECT_EQ(Table(Period::kDay, "2027-01-01", now), (std::vector<std::string>{Id(4)}));
    EXPECT_EQ(Table(Period::kDay, "2027-01-03", now), (std::vector<std::string>{}));
    EXPECT_EQ(Table(Period::kAll, "", now).size(), 8u);
}

TEST_P(StoreTest, AMissingReplayIsNone) {
    Keep(Game(Id(1), 1, 1, 1));
    for (const std::string& id : {Id(2), std::string(""), std::string("' OR '1'='1")}) {
        std::optional<std::string> replay = "left over";
        ASSERT_EQ(ReadReplay(*store_, id, replay), "");
        EXPECT_FALSE(replay.has_value()) << id;
    }
}

TEST_P(StoreTest, NamesAreKeptAsSentWhateverTheyLookLike) {
    const std::vector<std::string> names = {
        "O'Brien",  "'); DROP TABLE games; --", "\"quoted\" \\ back", "50% _under_",
        "$1 $$ $$", "Ærøskøbing 名前",          "' OR 1=1 --",
    };
    for (size_t i = 0; i < names.size(); ++i) {
        Keep(Game(Id(static_cast<int>(i) + 1), 100 - static_cast<int>(i), 0, 10, "", names[i]));
    }
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*store_, Period::kAll, "", 10, 100, rows), "");
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[i]);
    }
    // A day that is SQL text is only a day that has no games.
    EXPECT_EQ(Table(Period::kDay, "' OR ''='", 10), (std::vector<std::string>{}));
}

// The server killed as a crash would, in the middle of a run of keeps: every game answered kept
// is there after it starts again, and a store open across the restart goes on working.
TEST_P(StoreTest, EveryGameAnsweredKeptOutlivesADatabaseKill) {
    if (GetParam() != Backend::kPostgres) {
        GTEST_SKIP() << "a kill of the SQLite store's own process is the server's test";
    }
    const char* restart = std::getenv("VORNA_TEST_POSTGRES_RESTART");
    ASSERT_NE(restart, nullptr);
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    const pid_t keeper = fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
        // Keeps games until it is ended, writing each id once it is answered kept; a keep that
        // fails (the database is down) is tried again with the next game.
        close(answers[0]);
        std::string problem;
        Store* store = OpenStore(address_, problem);
        if (store == nullptr) {
            _exit(3);
        }
        for (int n = 1000;; ++n) {
            KeptGame kept;
            bool wasNew = false;
            const KeptGame game = Game(Id(n), n, 0, n);
            if (KeepGame(*store, game, ReplayBytes(n), kept, wasNew).empty()) {
                const std::string line = game.id + "\n";
                if (write(answers[1], line.data(), line.size()) !=
                    static_cast<ssize_t>(line.size())) {
                    _exit(4);
                }
            } else {
                usleep(2000);
            }
        }
    }
    close(answers[1]);
    FILE* answered = fdopen(answers[0], "r");
    ASSERT_NE(answered, nullptr);
    std::set<std::string> kept;
    char line[64];
    auto readAnswers = [&](size_t count) {
        while (kept.size() < count && std::fgets(line, sizeof line, answered) != nullptr) {
            kept.insert(std::string(line, 16));
        }
    };
    readAnswers(50);
    EXPECT_EQ(std::system(restart), 0);  // in the middle of the keeper's run
    // It goes on keeping once the server is back.
    readAnswers(kept.size() + 50);
    kill(keeper, SIGKILL);
    int status = 0;
    waitpid(keeper, &status, 0);
    readAnswers(SIZE_MAX);  // what it answered before it was killed
    std::fclose(answered);
    ASSERT_GE(kept.size(), 100u);

    // The store opened before the kill reconnects to read.
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*store_, Period::kAll, "", 0, 100000, rows), "");
    std::set<std::string> found;
    for (const KeptGame& row : rows) {
        found.insert(row.id);
    }
    for (const std::string& id : kept) {
        EXPECT_TRUE(found.count(id)) << id << " was answered kept and is lost";
    }
    std::optional<std::string> replay;
    ASSERT_EQ(ReadReplay(*store_, *kept.begin(), replay), "");
    EXPECT_TRUE(replay.has_value());
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::kSqlite, Backend::kPostgres),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
                         });

// The PostgreSQL store's own ways of failing, on the scratch server where one is given.
class PostgresStoreTest : public ::testing::Test {
   protected:
    void SetUp() override {
        address_ = ScratchPostgres();
        if (address_.empty()) {
            GTEST_SKIP() << "VORNA_TEST_POSTGRES is not set (tests/rank/scratch_postgres.sh"
                            " sets it)";
        }
        std::string problem;
        store_ = OpenStore(address_, problem);
        ASSERT_NE(store_, nullptr) << problem;
        ASSERT_EQ(Psql("DELETE FROM games"), 0);
    }
    void TearDown() override { CloseStore(store_); }

    int Psql(const std::string& sql) {
        return std::system(
            ("psql -q -v ON_ERROR_STOP=1 '" + address_ + "' -c \"" + sql + "\" >/dev/null")
                .c_str());
    }

    std::string address_;
    Store* store_ = nullptr;
};

// An administrator (or a pooler) ending the server's connections: the next statement opens
// its connection again and the game is kept, the table read.
TEST_F(PostgresStoreTest, AConnectionTheDatabaseEndedIsOpenedAgain) {
    KeptGame kept;
    bool wasNew = false;
    ASSERT_EQ(KeepGame(*store_, Game(Id(1), 10, 1, 100), ReplayBytes(1), kept, wasNew), "");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname ="
                       " current_database() AND pid <> pg_backend_pid()"),
                  0);
        std::vector<KeptGame> rows;
        ASSERT_EQ(ReadTable(*store_, Period::kAll, "", 0, 100, rows), "");
        ASSERT_EQ(rows.size(), 1u + round);
        ASSERT_EQ(Psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname ="
                       " current_database() AND pid <> pg_backend_pid()"),
                  0);
        ASSERT_EQ(KeepGame(*store_, Game(Id(2 + round), 20, 1, 100), ReplayBytes(2), kept, wasNew),
                  "");
        EXPECT_TRUE(wasNew);
    }
}

// A database that cannot answer (here its table is gone) says so: never an empty table, no
// rank, no such replay.
TEST_F(PostgresStoreTest, AStatementThatFailsSaysSo) {
    KeptGame kept;
    bool wasNew = false;
    ASSERT_EQ(KeepGame(*store_, Game(Id(1), 10, 1, 100), ReplayBytes(1), kept, wasNew), "");
    ASSERT_EQ(Psql("ALTER TABLE games RENAME TO games_away"), 0);
    std::vector<KeptGame> rows;
    EXPECT_NE(ReadTable(*store_, Period::kAll, "", 0, 100, rows), "");
    EXPECT_NE(ReadTable(*store_, Period::kDay, "2027-01-02", 0, 100, rows), "");
    int rank = 0;
    EXPECT_NE(RankOf(*store_, Game(Id(1), 10, 1, 100), rank), "");
    std::optional<std::string> replay;
    const std::string problem = ReadReplay(*store_, Id(1), replay);
    EXPECT_NE(problem.find("games"), std::string::npos) << problem;
    EXPECT_NE(KeepGame(*store_, Game(Id(2), 10, 1, 100), ReplayBytes(1), kept, wasNew), "");
    ASSERT_EQ(Psql("ALTER TABLE games_away RENAME TO games"), 0);
}

// A database whose "games" is some other table: refused when opened, in words, never used.
TEST_F(PostgresStoreTest, ADatabaseWithAnotherGamesTableIsRefused) {
    ASSERT_EQ(Psql("DROP TABLE games; CREATE TABLE games (id text)"), 0);
    std::string problem;
    Store* other = OpenStore(address_, problem);
    EXPECT_EQ(other, nullptr);
    EXPECT_TRUE(problem.starts_with("the database cannot make its table: ")) << problem;
    CloseStore(other);
    ASSERT_EQ(Psql("DROP TABLE games"), 0);
}

// No database at the address: refused at once, in one line that says why.
TEST(PostgresAddress, WithNoDatabaseIsRefusedInOneLine) {
    std::string problem;
    EXPECT_EQ(OpenStore("host=/nonexistent-vorna-folder dbname=vorna", problem), nullptr);
    EXPECT_TRUE(problem.starts_with("the database cannot be reached: ")) << problem;
    EXPECT_NE(problem.find("/nonexistent-vorna-folder"), std::string::npos) << problem;
    EXPECT_FALSE(problem.ends_with("\n") || problem.ends_with(" ")) << problem;
}

}  // namespace
