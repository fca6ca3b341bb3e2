// The PostgreSQL store: one table that several vorna-rank processes share, each of their
// threads on a connection of its own. Every statement is parameterised (nothing a client sends
// is ever part of a statement's text), and a replay sent to two processes at once is one entry:
// the insert that loses the race does nothing and reads the winner's entry.
#include <libpq-fe.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "store_backends.h"

namespace {

// Every process makes the table when it is missing; the lock keeps two of them starting at once
// from both creating it (CREATE ... IF NOT EXISTS alone races on the catalogue).
constexpr const char* kMakeTable =
    "SELECT pg_advisory_xact_lock(5671942);"
    "CREATE TABLE IF NOT EXISTS games (id text PRIMARY KEY, name text NOT NULL,"
    " score integer NOT NULL, rows integer NOT NULL, level integer NOT NULL,"
    " day text NOT NULL DEFAULT '', kept_at bigint NOT NULL, replay bytea NOT NULL);"
    "CREATE INDEX IF NOT EXISTS games_best ON games (score DESC, rows DESC, kept_at, id);"
    "CREATE INDEX IF NOT EXISTS games_day ON games (day, score DESC, rows DESC, kept_at, id);"
    "CREATE INDEX IF NOT EXISTS games_kept ON games (kept_at);";

constexpr const char* kColumns = "id, name, score, rows, level, day, kept_at";
// Best first: score, rows, the earlier kept; the id last so that equal games keep one order.
constexpr const char* kBestFirst = " ORDER BY score DESC, rows DESC, kept_at, id";

std::string Problem(pg_conn* db, const char* what) {
    std::string message = PQerrorMessage(db);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    return std::string("the database ") + what + ": " + message;
}

// Whether a statement failed because the connection is gone rather than for what it said:
// libpq may still call such a connection good (the server's end closed while it was idle), and
// its own errors, which are all of the connection's, carry no SQLSTATE; the server's own errors
// (a table missing, a constraint) always do.
bool ConnectionLost(pg_conn* db, const PGresult* result) {
    return PQstatus(db) == CONNECTION_BAD || result == nullptr ||
           PQresultErrorField(result, PG_DIAG_SQLSTATE) == nullptr;
}

struct Result {
    PGresult* result = nullptr;
    ~Result() { PQclear(result); }
};

// Runs one statement. A connection that dropped (the database restarted, or a proxy closed it
// while idle) is reopened once and the statement run again: every statement here may run twice
// (the insert does nothing the second time when the first one was committed).
bool Run(pg_conn* db, const std::string& sql, const std::vector<std::string>& texts,
         const std::string* bytes, ExecStatusType wanted, Result& out, std::string& problem,
         bool bytesBack = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const std::string& text : texts) {
        values.push_back(text.c_str());
        lengths.push_back(0);
        formats.push_back(0);
    }
    if (bytes != nullptr) {
        values.push_back(bytes->data());
        lengths.push_back(static_cast<int>(bytes->size()));
        formats.push_back(1);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        PQclear(out.result);
        out.result = PQexecParams(db, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                  values.data(), lengths.data(), formats.data(), bytesBack ? 1 : 0);
        if (out.result != nullptr && PQresultStatus(out.result) == wanted) {
            return true;
        }
        if (attempt == 0 && ConnectionLost(db, out.result)) {
            PQreset(db);
            if (PQstatus(db) == CONNECTION_OK) {
                continue;
            }
        }
        break;
    }
    problem = Problem(db, "refused");
    return false;
}

int64_t Number(const PGresult* result, int row, int column) {
    return std::strtoll(PQgetvalue(result, row, column), nullptr, 10);
}

KeptGame GameAt(const PGresult* result, int row) {
    KeptGame game;
    game.id = PQgetvalue(result, row, 0);
    game.name = PQgetvalue(result, row, 1);
    game.score = static_cast<int>(Number(result, row, 2));
    game.rows = static_cast<int>(Number(result, row, 3));
    game.level = static_cast<int>(Number(result, row, 4));
    game.day = PQgetvalue(result, row, 5);
    game.keptAt = Number(result, row, 6);
    return game;
}

}  // namespace

pg_conn* PostgresOpen(const std::string& address, std::string& problem) {
    // The address may set its own connect_timeout: keywords given after it would override it.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "vorna-rank", address.c_str(), nullptr};
    pg_conn* db = PQconnectdbParams(keywords, values, 1);
    if (db == nullptr) {
        problem = "the database cannot be reached: out of memory";
        return nullptr;
    }
    if (PQstatus(db) != CONNECTION_OK) {
        problem = Problem(db, "cannot be reached");
        PQfinish(db);
        return nullptr;
    }
    // A game is answered kept only once its commit is on the database's disk, whatever the
    // database's own default says; the notices of a table that exists already are no news.
    PQsetNoticeProcessor(
        db, [](void*, const char*) {}, nullptr);
    Result made;
    made.result = PQexec(
        db, ("SET synchronous_commit = on; BEGIN;" + std::string(kMakeTable) + "COMMIT;").c_str());
    if (made.result == nullptr || PQresultStatus(made.result) != PGRES_COMMAND_OK) {
        problem = Problem(db, "cannot make its table");
        PQfinish(db);
        return nullptr;
    }
    return db;
}

void PostgresClose(pg_conn* db) {
    PQfinish(db);
}

std::string PostgresKeepGame(pg_conn* db, const KeptGame& game, const std::string& replay,
                             KeptGame& kept, bool& wasNew) {
    wasNew = false;
    std::string problem;
    Result inserted;
    if (!Run(db,
             "INSERT INTO games (id, name, score, rows, level, day, kept_at, replay)"
             " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (id) DO NOTHING RETURNING id",
             {game.id, game.name, std::to_string(game.score), std::to_string(game.rows),
              std::to_string(game.level), game.day, std::to_string(game.keptAt)},
             &replay, PGRES_TUPLES_OK, inserted, problem)) {
        return problem;
    }
    if (PQntuples(inserted.result) == 1) {
        wasNew = true;
        kept = game;
        return "";
    }
    // Kept before (perhaps a moment ago by another process): the entry as it was first kept.
    Result found;
    if (!Run(db, std::string("SELECT ") + kColumns + " FROM games WHERE id = $1", {game.id},
             nullptr, PGRES_TUPLES_OK, found, problem)) {
        return problem;
    }
    if (PQntuples(found.result) != 1) {
        return "the database lost the entry " + game.id;
    }
    kept = GameAt(found.result, 0);
    return "";
}

std::string PostgresReadTable(pg_conn* db, const TableRange& range, int limit,
                              std::vector<KeptGame>& rows) {
    rows.clear();
    std::string problem;
    Result found;
    const std::string select = std::string("SELECT ") + kColumns + " FROM games WHERE ";
    const bool read =
        range.day.empty()
            ? Run(db, select + "kept_at >= $1 AND kept_at < $2" + kBestFirst + " LIMIT $3",
                  {std::to_string(range.from), std::to_string(range.to), std::to_string(limit)},
                  nullptr, PGRES_TUPLES_OK, found, problem)
            : Run(db, select + "day = $1" + kBestFirst + " LIMIT $2",
                  {range.day, std::to_string(limit)}, nullptr, PGRES_TUPLES_OK, found, problem);
    if (!read) {
        return problem;
    }
    const int count = PQntuples(found.result);
    for (int row = 0; row < count; ++row) {
        rows.push_back(GameAt(found.result, row));
    }
    return "";
}

std::string PostgresRankOf(pg_conn* db, const KeptGame& game, int& rank) {
    std::string problem;
    Result counted;
    // The games before it in the all-time order, as the table is read.
    if (!Run(db,
             "SELECT count(*) FROM games WHERE score > $1 OR (score = $1 AND rows > $2)"
             " OR (score = $1 AND rows = $2 AND kept_at < $3)"
             " OR (score = $1 AND rows = $2 AND kept_at = $3 AND id < $4)",
             {std::to_string(game.score), std::to_string(game.rows), std::to_string(game.keptAt),
              game.id},
             nullptr, PGRES_TUPLES_OK, counted, problem)) {
        return problem;
    }
    rank = static_cast<int>(Number(counted.result, 0, 0)) + 1;
    return "";
}

std::string PostgresReadReplay(pg_conn* db, const std::string& id,
                               std::optional<std::string>& replay) {
    replay.reset();
    std::string problem;
    Result found;
    if (!Run(db, "SELECT replay FROM games WHERE id = $1", {id}, nullptr, PGRES_TUPLES_OK, found,
             problem, true)) {
        return problem;
    }
    if (PQntuples(found.result) == 1) {
        replay.emplace(PQgetvalue(found.result, 0, 0),
                       static_cast<size_t>(PQgetlength(found.result, 0, 0)));
    }
    return "";
}
