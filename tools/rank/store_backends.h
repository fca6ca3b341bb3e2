// The two stores behind store.h, each in a file of its own (store_sqlite.cpp,
// store_postgres.cpp); store.cpp chooses by the address and works out the periods, so both
// backends only filter and sort.
//
// Both keep one table, the same columns:
//   games(id text primary key, name text not null, score integer not null,
//         rows integer not null, level integer not null, day text not null default '',
//         kept_at bigint not null, replay blob/bytea not null)
// with indexes for the three orders the table is read in: (score desc, rows desc, kept_at),
// (day, score desc, rows desc, kept_at) and (kept_at).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store.h"

struct sqlite3;
struct pg_conn;

// A range of games to read: the games of `day` when it is not empty, else those kept in
// [from, to).
struct TableRange {
    std::string day;
    int64_t from = 0;
    int64_t to = INT64_MAX;
};

sqlite3* SqliteOpen(const std::string& path, std::string& problem);
void SqliteClose(sqlite3* db);
std::string SqliteKeepGame(sqlite3* db, const KeptGame& game, const std::string& replay,
                           KeptGame& kept, bool& wasNew);
std::string SqliteReadTable(sqlite3* db, const TableRange& range, int limit,
                            std::vector<KeptGame>& rows);
std::string SqliteRankOf(sqlite3* db, const KeptGame& game, int& rank);
std::string SqliteReadReplay(sqlite3* db, const std::string& id,
                             std::optional<std::string>& replay);

// Present when the server is built with libpq (VORNA_RANK_POSTGRES).
pg_conn* PostgresOpen(const std::string& address, std::string& problem);
void PostgresClose(pg_conn* db);
std::string PostgresKeepGame(pg_conn* db, const KeptGame& game, const std::string& replay,
                             KeptGame& kept, bool& wasNew);
std::string PostgresReadTable(pg_conn* db, const TableRange& range, int limit,
                              std::vector<KeptGame>& rows);
std::string PostgresRankOf(pg_conn* db, const KeptGame& game, int& rank);
std::string PostgresReadReplay(pg_conn* db, const std::string& id,
                               std::optional<std::string>& replay);
