// What the store tests make their entries of, for both stores' tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "store.h"

// The libpq address of the scratch PostgreSQL database (tests/rank/scratch_postgres.sh sets
// it); "" when the tests run without one.
inline std::string ScratchPostgres() {
    const char* address = std::getenv("VORNA_TEST_POSTGRES");
    return address ? address : "";
}

// Seconds since 1970 of a UTC moment.
inline int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm moment{};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    return static_cast<int64_t>(timegm(&moment));
}

// An entry with the level its rows give; named "N" and its id's last two digits unless named.
inline KeptGame Game(const std::string& id, int score, int rows, int64_t keptAt,
                     const std::string& day = "", const std::string& name = "") {
    KeptGame game;
    game.id = id;
    game.name = name.empty() ? "N" + id.substr(14) : name;
    game.score = score;
    game.rows = rows;
    game.level = rows / 10 + 1;
    game.day = day;
    game.keptAt = keptAt;
    return game;
}
