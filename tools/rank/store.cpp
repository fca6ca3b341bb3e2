// The store: the address chooses the backend; the periods become ranges of time here, so both
// backends only filter and sort.
#include <ctime>

#include "store_backends.h"

// Hands each store operation to the backend chosen by the address when the store was opened. A
// store that OpenStore returns has one of its two handles set, and the other functions test the
// PostgreSQL one first and otherwise use SQLite. In a build without PostgreSQL those tests vanish,
// and OpenStore refuses such addresses, so the SQLite handle is there whenever it is used. Errors
// come back from the backends as text and are passed on unchanged.
struct Store {
    sqlite3* sqlite = nullptr;
    pg_conn* postgres = nullptr;
};

namespace {

// Also takes libpq's keyword form, by looking for a keyword anywhere in the text. OpenStore tests
// "sqlite:" first, so an SQLite file whose path contains "host=" stays SQLite.
bool IsPostgresAddress(const std::string& address) {
    return address.starts_with("postgresql://") || address.starts_with("postgres://") ||
           address.find("dbname=") != std::string::npos ||
           address.find("host=") != std::string::npos;
}

// Seconds since 1970 of a UTC calendar date.
int64_t UtcSeconds(int year, int month, int day) {
    // tm counts years from 1900 and months from 0. timegm reads the fields as UTC and carries days
    // and months out of range into their neighbours, which RangeOf relies on.
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    return static_cast<int64_t>(timegm(&moment));
}

// The ranges include `from` and exclude `to`, so a game kept at midnight on the first falls in the
// new month only. kAll keeps the defaults, which leave nothing out after 1970.
TableRange RangeOf(Period period, const std::string& day, int64_t now) {
    TableRange range;
    const auto seconds = static_cast<time_t>(now);
    std::tm today{};
    gmtime_r(&seconds, &today);
    switch (period) {
        case Period::kAll:
            break;
        case Period::kMonth:
            range.from = UtcSeconds(today.tm_year + 1900, today.tm_mon + 1, 1);
            // timegm carries month 13 into the next year.
            range.to = UtcSeconds(today.tm_year + 1900, today.tm_mon + 2, 1);
            break;
        case Period::kWeek: {
            // An ISO week starts on a Monday (tm_wday 1).
            const int sinceMonday = (today.tm_wday + 6) % 7;
            // The day may be zero or negative: Thursday 1 January 2026 has sinceMonday 3, and day
            // -2 is carried back to Monday 29 December 2025.
            range.from =
                UtcSeconds(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday - sinceMonday);
            // Days in UTC seconds are all 86400 long, with no summer time to allow for.
            range.to = range.from + 7 * 86400;
            break;
        }
        case Period::kDay:
            // A day that is not empty makes the backend ignore `from` and `to`.
            range.day = day;
            break;
    }
    return range;
}

}  // namespace

Store* OpenStore(const std::string& address, std::string& problem) {
    auto* store = new Store;
    if (address.starts_with("sqlite:")) {
        store->sqlite = SqliteOpen(address.substr(7), problem);
    } else if (IsPostgresAddress(address)) {
#ifdef VORNA_RANK_POSTGRES
        store->postgres = PostgresOpen(address, problem);
#else
        problem = "this vorna-rank is built without PostgreSQL";
#endif
    } else {
        problem = "the store's address starts with sqlite:, postgresql:// or postgres://";
    }
    // Each failure above leaves both handles null, so this one test covers them all.
    if (store->sqlite == nullptr && store->postgres == nullptr) {
        if (problem.empty()) {
            problem = "it cannot be opened";
        }
        delete store;
        return nullptr;
    }
    return store;
}

void CloseStore(Store* store) {
    if (store == nullptr) {
        return;
    }
    if (store->sqlite != nullptr) {
        SqliteClose(store->sqlite);
    }
#ifdef VORNA_RANK_POSTGRES
    if (store->postgres != nullptr) {
        PostgresClose(store->postgres);
    }
#endif
    delete store;
}

std::string KeepGame(Store& store, const KeptGame& game, const std::string& replay, KeptGame& kept,
                     bool& wasNew) {
#ifdef VORNA_RANK_POSTGRES
    if (store.postgres != nullptr) {
        return PostgresKeepGame(store.postgres, game, replay, kept, wasNew);
    }
#endif
    return SqliteKeepGame(store.sqlite, game, replay, kept, wasNew);
}

std::string ReadTable(Store& store, Period period, const std::string& day, int64_t now, int limit,
                      std::vector<KeptGame>& rows) {
    // Worked out before the backend is chosen, so both read the same bounds.
    const TableRange range = RangeOf(period, day, now);
#ifdef VORNA_RANK_POSTGRES
    if (store.postgres != nullptr) {
        return PostgresReadTable(store.postgres, range, limit, rows);
    }
#endif
    return SqliteReadTable(store.sqlite, range, limit, rows);
}

std::string RankOf(Store& store, const KeptGame& game, int& rank) {
#ifdef VORNA_RANK_POSTGRES
    if (store.postgres != nullptr) {
        return PostgresRankOf(store.postgres, game, rank);
    }
#endif
    return SqliteRankOf(store.sqlite, game, rank);
}

std::string ReadReplay(Store& store, const std::string& id, std::optional<std::string>& replay) {
#ifdef VORNA_RANK_POSTGRES
    if (store.postgres != nullptr) {
        return PostgresReadReplay(store.postgres, id, replay);
    }
#endif
    return SqliteReadReplay(store.sqlite, id, replay);
}
