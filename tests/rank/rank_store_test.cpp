// The store's functions, on a store of the test's own. The same tests for every backend the
// server is built with (the parameter names it).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "rank_server.h"
#include "store.h"
#include "store_cases.h"

namespace {

// The address of a fresh, empty store of the kind the parameter names; "" for none here.
std::string FreshStore(const std::string& kind, const std::string& folder) {
    if (kind == "sqlite") {
        return "sqlite:" + folder + "/table.db";
    }
    // The one database of a scratch server (tests/rank/scratch_postgres.sh): emptied first.
    const std::string address = ScratchPostgres();
    if (kind != "postgresql" || address.empty()) {
        return "";
    }
    const std::string empty = "psql -q '" + address + "' -c 'DROP TABLE IF EXISTS games' 2>&1";
    return std::system(empty.c_str()) == 0 ? address : "";
}

class RankStoreTest : public ::testing::TestWithParam<std::string> {
   protected:
    void SetUp() override {
        address = FreshStore(GetParam(), scratch.path);
        if (address.empty()) {
            GTEST_SKIP() << "no " << GetParam()
                         << " store here (VORNA_TEST_POSTGRES, set by scratch_postgres.sh)";
        }
        std::string problem;
        store = OpenStore(address, problem);
        ASSERT_NE(store, nullptr) << problem;
    }
    void TearDown() override { CloseStore(store); }

    void Keep(const KeptGame& game, bool expectNew = true) {
        KeptGame kept;
        bool wasNew = false;
        ASSERT_EQ(KeepGame(*store, game, "replay of " + game.id, kept, wasNew), "");
        EXPECT_EQ(wasNew, expectNew) << game.id;
    }

    std::vector<std::string> IdsOf(Period period, const std::string& day, int64_t now,
                                   int limit = 100) {
        std::vector<KeptGame> rows;
        EXPECT_EQ(ReadTable(*store, period, day, now, limit, rows), "");
        std::vector<std::string> ids;
        for (const KeptGame& row : rows) {
            ids.push_back(row.id);
        }
        return ids;
    }

    ScratchFolder scratch;
    std::string address;
    Store* store = nullptr;
};

}  // namespace

// Best first: score, then rows, then the earlier kept; a game kept twice is the first one.
TEST_P(RankStoreTest, KeepsOnceAndOrdersBestFirst) {
    const int64_t now = Utc(2027, 1, 2, 12);
    Keep(Game("000000000000000a", 100, 10, now - 50));
    Keep(Game("000000000000000b", 100, 12, now - 40));
    Keep(Game("000000000000000c", 100, 12, now - 60));
    Keep(Game("000000000000000d", 300, 1, now - 10));
    Keep(Game("000000000000000e", 0, 0, now));
    // Sent again with other figures and another name: the entry as it was.
    KeptGame again = Game("000000000000000a", 999, 99, now);
    again.name = "MALLORY";
    KeptGame kept;
    bool wasNew = true;
    ASSERT_EQ(KeepGame(*store, again, "other bytes", kept, wasNew), "");
    EXPECT_FALSE(wasNew);
    EXPECT_EQ(kept.name, "N0a");
    EXPECT_EQ(kept.score, 100);
    EXPECT_EQ(kept.rows, 10);
    EXPECT_EQ(kept.keptAt, now - 50);

    const std::vector<std::string> best = {"000000000000000d", "000000000000000c",
                                           "000000000000000b", "000000000000000a",
                                           "000000000000000e"};
    EXPECT_EQ(IdsOf(Period::kAll, "", now), best);
    // Each row as it was kept.
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*store, Period::kAll, "", now, 1, rows), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "N0d");
    EXPECT_EQ(rows[0].score, 300);
    EXPECT_EQ(rows[0].rows, 1);
    EXPECT_EQ(rows[0].level, 1);
    EXPECT_EQ(rows[0].day, "");
    EXPECT_EQ(rows[0].keptAt, now - 10);
    EXPECT_EQ(IdsOf(Period::kAll, "", now, 2),
              std::vector<std::string>(best.begin(), best.begin() + 2));
    for (size_t i = 0; i < best.size(); ++i) {
        std::vector<KeptGame> rows;
        ASSERT_EQ(ReadTable(*store, Period::kAll, "", now, 100, rows), "");
        int rank = 0;
        ASSERT_EQ(RankOf(*store, rows[i], rank), "");
        EXPECT_EQ(rank, static_cast<int>(i) + 1) << rows[i].id;
    }
    std::optional<std::string> replay;
    ASSERT_EQ(ReadReplay(*store, "000000000000000a", replay), "");
    EXPECT_EQ(replay, "replay of 000000000000000a");
    ASSERT_EQ(ReadReplay(*store, "00000000000000ff", replay), "");
    EXPECT_EQ(replay, std::nullopt);
}

// The month and the ISO week of `now` (UTC), their first second in and the second before out;
// a day's table holds that day's games alone, by their own date.
TEST_P(RankStoreTest, PeriodsAreCalendarMonthsWeeksAndDays) {
    // Wednesday 2026-12-30: its week runs from Monday 2026-12-28 into 2027.
    Keep(Game("0000000000000001", 10, 1, Utc(2026, 12, 27, 23, 59, 59)));
    Keep(Game("0000000000000002", 20, 2, Utc(2026, 12, 28)));
    Keep(Game("0000000000000003", 30, 3, Utc(2026, 12, 31, 23, 59, 59)));
    Keep(Game("0000000000000004", 40, 4, Utc(2027, 1, 1)));
    Keep(Game("0000000000000005", 50, 5, Utc(2027, 1, 3, 23, 59, 59)));
    Keep(Game("0000000000000006", 60, 6, Utc(2027, 1, 4)));
    Keep(Game("0000000000000007", 70, 7, Utc(2026, 11, 30, 23, 59, 59)));
    Keep(Game("0000000000000008", 80, 8, Utc(2027, 1, 1, 5), "2027-01-01"));
    Keep(Game("0000000000000009", 90, 9, Utc(2027, 1, 2, 5), "2027-01-01"));
    Keep(Game("000000000000000a", 5, 0, Utc(2027, 1, 1, 6), "2027-01-02"));
    const int64_t wednesday = Utc(2026, 12, 30, 12);
    using Ids = std::vector<std::string>;
    EXPECT_EQ(IdsOf(Period::kWeek, "", wednesday),
              (Ids{"0000000000000009", "0000000000000008", "0000000000000005", "0000000000000004",
                   "0000000000000003", "0000000000000002", "000000000000000a"}));
    EXPECT_EQ(IdsOf(Period::kMonth, "", wednesday),
              (Ids{"0000000000000003", "0000000000000002", "0000000000000001"}));
    // A Sunday is the last day of its week; January's month starts on its first second.
    EXPECT_EQ(IdsOf(Period::kWeek, "", Utc(2027, 1, 3, 23, 59, 59)),
              IdsOf(Period::kWeek, "", wednesday));
    EXPECT_EQ(IdsOf(Period::kMonth, "", Utc(2027, 1, 1)),
              (Ids{"0000000000000009", "0000000000000008", "0000000000000006", "0000000000000005",
                   "0000000000000004", "000000000000000a"}));
    // All time is every game, whenever it was kept.
    EXPECT_EQ(IdsOf(Period::kAll, "", wednesday).size(), 10u);
    EXPECT_EQ(IdsOf(Period::kDay, "2027-01-01", wednesday),
              (Ids{"0000000000000009", "0000000000000008"}));
    EXPECT_EQ(IdsOf(Period::kDay, "2027-01-02", wednesday), (Ids{"000000000000000a"}));
    EXPECT_EQ(IdsOf(Period::kDay, "2027-01-05", wednesday), Ids{});
}

// What a client sent is data, never SQL.
TEST_P(RankStoreTest, FieldsAreNeverSql) {
    KeptGame game = Game("0000000000000001", 10, 1, 1000);
    game.name = "'); DROP TABLE games;--";
    Keep(game);
    std::vector<KeptGame> rows;
    ASSERT_EQ(ReadTable(*store, Period::kDay, "' OR '1'='1", 0, 100, rows), "");
    EXPECT_TRUE(rows.empty());
    std::optional<std::string> replay;
    ASSERT_EQ(ReadReplay(*store, "' OR '1'='1", replay), "");
    EXPECT_EQ(replay, std::nullopt);
    ASSERT_EQ(ReadTable(*store, Period::kAll, "", 0, 100, rows), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "'); DROP TABLE games;--");
}

// Opened again, the store has what it kept.
TEST_P(RankStoreTest, KeptGamesOutliveTheirHandle) {
    Keep(Game("0000000000000001", 10, 1, 1000));
    CloseStore(store);
    std::string problem;
    store = OpenStore(address, problem);
    ASSERT_NE(store, nullptr) << problem;
    Keep(Game("0000000000000001", 10, 1, 1000), false);
    EXPECT_EQ(IdsOf(Period::kAll, "", 0), std::vector<std::string>{"0000000000000001"});
}

// A server's threads open their handles as their first sends come in: a burst of them on a
// store no one has opened yet (its log mode and table still to be made) all open, and all keep.
TEST_P(RankStoreTest, HandlesOpenedAllAtOnceOnANewStoreAllOpen) {
    const std::string folder = scratch.path + "/burst";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string fresh = FreshStore(GetParam(), folder);
    ASSERT_FALSE(fresh.empty());
    constexpr int kHandles = 40;
    std::atomic<int> ready{0};
    std::vector<std::string> problems(kHandles);
    std::vector<std::thread> threads;
    for (int i = 0; i < kHandles; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (ready < kHandles) {
                std::this_thread::yield();
            }
            std::string problem;
            Store* handle = OpenStore(fresh, problem);
            if (handle == nullptr) {
                problems[i] = "open: " + problem;
                return;
            }
            char id[17];
            std::snprintf(id, sizeof id, "%016x", i + 1);
            KeptGame kept;
            bool wasNew = false;
            problems[i] = KeepGame(*handle, Game(id, i, 0, 1000), "replay", kept, wasNew);
            CloseStore(handle);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kHandles; ++i) {
        EXPECT_EQ(problems[i], "") << "handle " << i;
    }
    std::string problem;
    Store* reader = OpenStore(fresh, problem);
    ASSERT_NE(reader, nullptr) << problem;
    std::vector<KeptGame> rows;
    EXPECT_EQ(ReadTable(*reader, Period::kAll, "", 0, 100, rows), "");
    EXPECT_EQ(rows.size(), static_cast<size_t>(kHandles));
    CloseStore(reader);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, RankStoreTest, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, RankStoreTest, ::testing::Values("postgresql"));

// A PostgreSQL address in any of its forms is taken for one, whether or not this server was
// built with PostgreSQL (nothing listens at these).
TEST(RankStoreAddresses, PostgresAddressesAreTakenForPostgres) {
    for (const char* address :
         {"postgresql://127.0.0.1:1/vorna", "postgres://127.0.0.1:1/vorna",
          "host=127.0.0.1 port=1 dbname=vorna", "dbname=vorna host=127.0.0.1 port=1"}) {
        std::string problem;
        Store* store = OpenStore(address, problem);
        EXPECT_EQ(store, nullptr) << address;
        EXPECT_EQ(problem.find("starts with sqlite:"), std::string::npos) << problem;
        EXPECT_NE(problem, "") << address;
        CloseStore(store);
    }
}

// Addresses that are no store, and SQLite files that cannot be one, refused at once.
TEST(RankStoreAddresses, ThatAreNoStoreAreRefused) {
    const ScratchFolder scratch;
    ASSERT_EQ(mkfifo((scratch.path + "/pipe.db").c_str(), 0600), 0);
    // A file that is no database (the player's notes given by mistake) is left as it was.
    const std::string notes = scratch.path + "/notes.txt";
    const std::string text(8192, 'x');
    FILE* file = std::fopen(notes.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    for (const std::string& address : std::vector<std::string>{
             "mysql://localhost/vorna", "vorna.db", "sqlite:", "sqlite:" + scratch.path,
             "sqlite:" + scratch.path + "/pipe.db", "sqlite:" + scratch.path + "/none/table.db",
             "sqlite:" + notes}) {
        std::string problem;
        Store* store = OpenStore(address, problem);
        EXPECT_EQ(store, nullptr) << address;
        EXPECT_NE(problem, "") << address;
        // Neither SQLite nor PostgreSQL: said so.
        if (!address.starts_with("sqlite:")) {
            EXPECT_NE(problem.find("starts with sqlite:"), std::string::npos) << problem;
        }
        CloseStore(store);
    }
    std::string problem;
    EXPECT_EQ(OpenStore("sqlite:" + notes, problem), nullptr);
    EXPECT_NE(problem.find("not a database"), std::string::npos) << problem;
    struct stat info {};
    ASSERT_EQ(stat(notes.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 8192);
}
