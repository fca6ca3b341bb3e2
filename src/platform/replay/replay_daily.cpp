// The game of the day: the generator's state made from the date, the same on every machine.
#include <ctime>

#include "base/errors.h"
#include "base/formats.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"

std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &now);
#else
    gmtime_r(&now, &parts);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

bool IsDayText(std::string_view day) {
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') {
        return false;
    }
    for (const size_t at : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (day[at] < '0' || day[at] > '9') {
            return false;
        }
    }
    const int year =
        (day[0] - '0') * 1000 + (day[1] - '0') * 100 + (day[2] - '0') * 10 + (day[3] - '0');
    const int month = (day[5] - '0') * 10 + (day[6] - '0');
    const int date = (day[8] - '0') * 10 + (day[9] - '0');
    if (year < 2000 || month < 1 || month > 12 || date < 1) {
        return false;
    }
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return date <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

uint32_t DailyRandomState(std::string_view day) {
    // The digest spreads neighbouring dates over the whole state; folded to the generator's 24
    // bits.
    const uint64_t digest = Digest64(day.data(), day.size());
    return static_cast<uint32_t>((digest ^ (digest >> 24) ^ (digest >> 48)) & 0xFFFFFF);
}

std::string DailyReplayProblem(const Replay& replay) {
    if (replay.day.empty()) {
        return "";
    }
    if (!IsDayText(replay.day)) {
        return "its day is no date";
    }
    if (replay.randomState != DailyRandomState(replay.day)) {
        return "it is no game of " + replay.day;
    }
    // The settings as the game takes them from vorna.ini: its first line, then the start level
    // and the start rows. Every game of a day is recorded with the file the day's game writes,
    // so anything else (even what the game would read as level 1) is no game of the day.
    const std::vector<uint8_t> bytes(replay.settings.begin(), replay.settings.end());
    TextReader reader(bytes, kLongestFile);
    int16_t level = 0;
    int16_t rows = 0;
    try {
        if (reader.ReadLine() != "[VORNA]") {
            return "its settings are not those of a game of " + replay.day;
        }
        level = reader.ReadInteger();
        rows = reader.ReadInteger();
    } catch (const VornaError&) {
        return "its settings are not those of a game of " + replay.day;
    }
    if (level != 1) {
        return "it starts at level " + std::to_string(level) + ", and every game of " + replay.day +
               " at level 1";
    }
    if (rows != 0) {
        return "it starts with " + std::to_string(rows) + " rows, and every game of " + replay.day +
               " with none";
    }
    return "";
}
