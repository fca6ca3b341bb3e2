// The store of kept games: SQLite in one file (the default, nothing else to install) or a
// PostgreSQL database that several vorna-rank processes share. The same functions for both; the
// address chooses ("sqlite:/var/lib/vorna-rank/table.db", "postgresql://..." or "postgres://..."
// or a libpq "host=... dbname=..." string).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KeptGame {
    std::string id;    // 16 lowercase hex digits: the replay's digest
    std::string name;  // as sent, checked
    int score = 0;
    int rows = 0;
    int level = 0;
    std::string day;     // a game of the day: its date "2027-01-02"; else ""
    int64_t keptAt = 0;  // seconds since 1970 (UTC) when it was kept
};

struct Store;  // one connection (or one SQLite handle); each server thread has its own

// Opens the store at `address`, making its tables when they are missing. nullptr and `problem`
// set when it cannot.
Store* OpenStore(const std::string& address, std::string& problem);
void CloseStore(Store* store);

// Keeps a game with its replay's bytes, durably (committed and synced) before it returns. A game
// whose id is kept already is not kept again: `kept` is then the entry as it was first kept.
// Returns "" or what went wrong.
std::string KeepGame(Store& store, const KeptGame& game, const std::string& replay, KeptGame& kept,
                     bool& wasNew);

enum class Period { kAll, kMonth, kWeek, kDay };
// The best `limit` games of the period: kMonth and kWeek by when they were kept (UTC calendar
// month, ISO week, of `now`); kDay the games of the day `day`. Best first: score, rows, earlier.
std::string ReadTable(Store& store, Period period, const std::string& day, int64_t now, int limit,
                      std::vector<KeptGame>& rows);
// The all-time row a score would hold (1-based).
std::string RankOf(Store& store, const KeptGame& game, int& rank);
// A kept game's replay bytes; nullopt for no such id.
std::string ReadReplay(Store& store, const std::string& id, std::optional<std::string>& replay);
