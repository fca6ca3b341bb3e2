// The SQLite store: one file, written ahead in WAL mode and synced at every commit, so a game
// answered as kept survives a kill of the server or a power cut. Prepared statements only:
// what a client sent never becomes SQL.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "store_backends.h"

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS games (id TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " score INTEGER NOT NULL, rows INTEGER NOT NULL, level INTEGER NOT NULL,"
    " day TEXT NOT NULL DEFAULT '', kept_at BIGINT NOT NULL, replay BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS games_best ON games (score DESC, rows DESC, kept_at);"
    "CREATE INDEX IF NOT EXISTS games_day ON games (day, score DESC, rows DESC, kept_at);"
    "CREATE INDEX IF NOT EXISTS games_kept ON games (kept_at);";

constexpr const char* kColumns = "id, name, score, rows, level, day, kept_at";

// A statement that finalizes itself.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

std::string Problem(sqlite3* db, const char* what) {
    return std::string(what) + ": " + sqlite3_errmsg(db);
}

bool Prepare(sqlite3* db, const char* sql, Statement& statement) {
    return sqlite3_prepare_v2(db, sql, -1, &statement.handle, nullptr) == SQLITE_OK;
}

void BindText(Statement& statement, int at, const std::string& text) {
    sqlite3_bind_text(statement.handle, at, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
}

std::string ColumnText(Statement& statement, int at) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, at));
    return text == nullptr ? "" : std::string(text, sqlite3_column_bytes(statement.handle, at));
}

KeptGame RowOf(Statement& statement) {
    KeptGame game;
    game.id = ColumnText(statement, 0);
    game.name = ColumnText(statement, 1);
    game.score = sqlite3_column_int(statement.handle, 2);
    game.rows = sqlite3_column_int(statement.handle, 3);
    game.level = sqlite3_column_int(statement.handle, 4);
    game.day = ColumnText(statement, 5);
    game.keptAt = sqlite3_column_int64(statement.handle, 6);
    return game;
}

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The log mode, the sync at every commit, the table: "" or what went wrong.
std::string SetUpStore(sqlite3* db, const std::string& path) {
    // The pragma's statement is done with before the table is made: left open it holds a read
    // lock, and a handle that must go up from a read lock to the write lock while another waits
    // for it is refused at once, without the busy wait (waiting could deadlock the two), so
    // handles opened all at once on a new store failed with "database is locked".
    {
        Statement mode;
        if (!Prepare(db, "PRAGMA journal_mode=WAL", mode)) {
            return Problem(db, "the store cannot keep a write-ahead log");
        }
        const int stepped = sqlite3_step(mode.handle);
        if (stepped != SQLITE_ROW) {
            return Problem(db, "the store cannot keep a write-ahead log");
        }
        if (ColumnText(mode, 0) != "wal") {
            return "the store cannot keep a write-ahead log: " + path;
        }
    }
    // FULL: every commit is synced before it returns, so an answer given after it is kept.
    if (!Execute(db, "PRAGMA synchronous=FULL") || !Execute(db, kSchema)) {
        return Problem(db, path.c_str());
    }
    return "";
}

}  // namespace

sqlite3* SqliteOpen(const std::string& path, std::string& problem) {
    if (path.empty()) {
        problem = "the SQLite store needs a file name (sqlite:FILE)";
        return nullptr;
    }
    // Only a regular file or none: a pipe or a device under the name would hang the opening.
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        problem = path + " is not a file";
        return nullptr;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        problem = db != nullptr ? Problem(db, path.c_str()) : path + ": out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // Several threads (or processes) each with a handle: a writer waits for the one before it.
    sqlite3_busy_timeout(db, 10000);
    const std::string failed = SetUpStore(db, path);
    if (!failed.empty()) {
        problem = failed;
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void SqliteClose(sqlite3* db) {
    sqlite3_close(db);
}

std::string SqliteKeepGame(sqlite3* db, const KeptGame& game, const std::string& replay,
                           KeptGame& kept, bool& wasNew) {
    wasNew = false;
    {
        Statement insert;
        if (!Prepare(db,
                     "INSERT INTO games (id, name, score, rows, level, day, kept_at, replay)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING",
                     insert)) {
            return Problem(db, "the game cannot be kept");
        }
        BindText(insert, 1, game.id);
        BindText(insert, 2, game.name);
        sqlite3_bind_int(insert.handle, 3, game.score);
        sqlite3_bind_int(insert.handle, 4, game.rows);
        sqlite3_bind_int(insert.handle, 5, game.level);
        BindText(insert, 6, game.day);
        sqlite3_bind_int64(insert.handle, 7, game.keptAt);
        sqlite3_bind_blob(insert.handle, 8, replay.data(), static_cast<int>(replay.size()),
                          SQLITE_TRANSIENT);
        // One statement is its own transaction: committed (and synced) when it is done.
        if (sqlite3_step(insert.handle) != SQLITE_DONE) {
            return Problem(db, "the game cannot be kept");
        }
        wasNew = sqlite3_changes(db) == 1;
    }
    if (wasNew) {
        kept = game;
        return "";
    }
    Statement select;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM games WHERE id = ?";
    if (!Prepare(db, sql.c_str(), select)) {
        return Problem(db, "the kept game cannot be read");
    }
    BindText(select, 1, game.id);
    if (sqlite3_step(select.handle) != SQLITE_ROW) {
        return Problem(db, "the kept game cannot be read");
    }
    kept = RowOf(select);
    return "";
}

std::string SqliteReadTable(sqlite3* db, const TableRange& range, int limit,
                            std::vector<KeptGame>& rows) {
    rows.clear();
    Statement select;
    const std::string sql = std::string("SELECT ") + kColumns + " FROM games WHERE " +
                            (range.day.empty() ? "kept_at >= ? AND kept_at < ?" : "day = ?") +
                            " ORDER BY score DESC, rows DESC, kept_at, id LIMIT ?";
    if (!Prepare(db, sql.c_str(), select)) {
        return Problem(db, "the table cannot be read");
    }
    int next = 1;
    if (range.day.empty()) {
        sqlite3_bind_int64(select.handle, next++, range.from);
        sqlite3_bind_int64(select.handle, next++, range.to);
    } else {
        BindText(select, next++, range.day);
    }
    sqlite3_bind_int(select.handle, next, limit);
    int status = 0;
    while ((status = sqlite3_step(select.handle)) == SQLITE_ROW) {
        rows.push_back(RowOf(select));
    }
    if (status != SQLITE_DONE) {
        rows.clear();
        return Problem(db, "the table cannot be read");
    }
    return "";
}

std::string SqliteRankOf(sqlite3* db, const KeptGame& game, int& rank) {
    Statement count;
    if (!Prepare(db,
                 "SELECT count(*) FROM games WHERE score > ?1 OR (score = ?1 AND rows > ?2)"
                 " OR (score = ?1 AND rows = ?2 AND kept_at < ?3)"
                 " OR (score = ?1 AND rows = ?2 AND kept_at = ?3 AND id < ?4)",
                 count)) {
        return Problem(db, "the rank cannot be read");
    }
    sqlite3_bind_int(count.handle, 1, game.score);
    sqlite3_bind_int(count.handle, 2, game.rows);
    sqlite3_bind_int64(count.handle, 3, game.keptAt);
    BindText(count, 4, game.id);
    if (sqlite3_step(count.handle) != SQLITE_ROW) {
        return Problem(db, "the rank cannot be read");
    }
    rank = sqlite3_column_int(count.handle, 0) + 1;
    return "";
}

std::string SqliteReadReplay(sqlite3* db, const std::string& id,
                             std::optional<std::string>& replay) {
    replay.reset();
    Statement select;
    if (!Prepare(db, "SELECT replay FROM games WHERE id = ?", select)) {
        return Problem(db, "the replay cannot be read");
    }
    BindText(select, 1, id);
    const int status = sqlite3_step(select.handle);
    if (status == SQLITE_ROW) {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select.handle, 0));
        replay = std::string(
            bytes == nullptr ? "" : std::string(bytes, sqlite3_column_bytes(select.handle, 0)));
        return "";
    }
    if (status != SQLITE_DONE) {
        return Problem(db, "the replay cannot be read");
    }
    return "";
}
