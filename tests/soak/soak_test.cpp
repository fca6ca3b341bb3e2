// Whole runs of the game, menus to the closing picture, played by a bot and by random keys on the
// virtual clock; after every game the well, the counters, the score file and the memory in use
// are checked, and after every run each of its games' replays is played back to the end the game
// had. VORNA_SOAK_GAMES sets the number of games (the soak label plays 10,000);
// VORNA_SOAK_REPLAYS=DIR keeps every game's replay there as gameN.vrp, for vorna-replay.
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/headless/headless.h"
#include "platform/memory/screen_memory.h"
#include "platform/replay/replay.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "soak/soak_player.h"
#include "soak/soak_replays.h"
#include "support/fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORNA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNA_SOAK_ASAN 1
#endif
#endif
#ifdef VORNA_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);

// Bytes the program holds on its heap now.
size_t HeapInUse() {
#ifdef VORNA_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Stops a run at the first fault found; nothing in the game catches it.
struct StopSoak {};

struct Soak {
    SoakPlayer player;
    SoakFigures figures;
    std::vector<uint8_t> menuPalette;
    size_t heapBound = 0;
    SoakReplays replays;
    int64_t replaysPlayed = 0;
};
Soak* soak = nullptr;

[[noreturn]] void Fault(const std::string& what) {
    ADD_FAILURE() << "after game " << soak->figures.games << ": " << what;
    throw StopSoak{};
}

bool MenuShown() {
    for (int i = 40; i <= 255; ++i) {
        for (int c = 1; c <= 3; ++c) {
            if (SavedPalette[i][c] != soak->menuPalette[3 * i + c - 1]) {
                return false;
            }
        }
    }
    return true;
}

int Counter(int row, int colour) {
    const std::string text = ScreenText(row, 31, 6, colour);
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        Fault("the counter in row " + std::to_string(row) + " reads \"" + text + "\"");
    }
}

void CheckWall(int col, int row) {
    const int colour = headless::Pixel(ColX[col] + 5, RowY[row] + 4);
    if (Board(col, row) != -1 || colour < PieceColor[9] || colour > PieceColor[9] + 2) {
        Fault("wall cell " + std::to_string(col) + "," + std::to_string(row) + " holds " +
              std::to_string(Board(col, row)) + " and shows colour " + std::to_string(colour));
    }
}

void CheckScoreFile() {
    HighScoreTable table{};
    if (const int error = ErrorOf([&] { ReadHighScores(table); }); error != 0) {
        Fault("the score file does not read back: error " + std::to_string(error));
    }
    for (int i = 1; i < 10; ++i) {
        if (table[i].Score < table[i + 1].Score) {
            Fault("the score file is not sorted at entry " + std::to_string(i));
        }
    }
}

// The game-over box is up: the game just ended.
void CheckGame() {
    for (int row = 1; row <= 21; ++row) {
        CheckWall(0, row);
        CheckWall(12, row);
    }
    for (int col = 1; col <= 11; ++col) {
        CheckWall(col, 21);
        for (int row = 1; row <= 20; ++row) {
            const int v = Board(col, row);
            if (!(v == 0 || (v >= 1 && v <= 25) || (v >= 33 && v <= 57))) {
                Fault("well cell " + std::to_string(col) + "," + std::to_string(row) + " holds " +
                      std::to_string(v));
            }
        }
    }
    // The frame of the next-piece panel.
    for (int row = 2; row <= 20; ++row) {
        CheckWall(18, row);
    }
    for (int col = 13; col <= 18; ++col) {
        CheckWall(col, 2);
        CheckWall(col, 20);
    }
    const int lines = Counter(13, 1);
    const int level = Counter(16, 4);
    const int points = Counter(19, 7);
    if (lines < 0 || level < 1 || level > 30 || points < 0 || points != UpdateScore(-2, 0)) {
        Fault("counters out of range: lines " + std::to_string(lines) + ", level " +
              std::to_string(level) + ", points " + std::to_string(points));
    }
    // The score file is read once the game has written its table (OnPoll): a reading of it
    // now, before the game's own, would be the game's end to the recorder.
    // What the test's machine keeps of every tone and retrace grows with the game's length;
    // only what the game itself holds counts.
    headless::ForgetRecords();
    const size_t heap = HeapInUse();
    if (soak->heapBound == 0) {
        // Set after the first game: anything a run keeps for good is in place by then.
        soak->heapBound = heap + (2 << 20);
    } else if (heap > soak->heapBound) {
        Fault("the heap grew to " + std::to_string(heap) + " bytes");
    }
    ++soak->figures.games;
    if (!soak->replays.waiting.empty()) {
        Fault("game " + std::to_string(soak->replays.waiting.front().game) +
              " left no replay in last.vrp");
    }
    soak->replays.waiting.push_back({soak->figures.games, GameStats()});
    soak->figures.rows += lines;
    soak->figures.highestLevel = std::max(soak->figures.highestLevel, level);
}

// The piece that has just appeared at its start place, or 0 when the falling piece is elsewhere.
int SpawnedKind() {
    int kind = 0;
    int cells = 0;
    for (int col = 1; col <= 11; ++col) {
        for (int row = 1; row <= 20; ++row) {
            const int v = Board(col, row);
            if (v >= 1 && v <= 25) {
                kind = (v + 2) / 3;
                ++cells;
            }
        }
    }
    if (kind < 1 || kind > 7) {
        return 0;
    }
    int shape = 0;
    for (int y = 1; y <= 4; ++y) {
        for (int x = 1; x <= 4; ++x) {
            if (PieceShape[kind][1][x][y] == 1) {
                ++shape;
                const int v = Board(5 + x - 1, y);
                if (v != PieceColor[kind]) {
                    return 0;
                }
            }
        }
    }
    return shape == cells ? kind : 0;
}

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(random)];
}

void OnPoll() {
    SoakPlayer& p = soak->player;
    // The game's replay is in last.vrp once its table is written.
    if (!soak->replays.waiting.empty() && TakeNewReplay(soak->replays)) {
        CheckScoreFile();
    }
    // Every game is checked, also one whose box a key waiting in the buffer ends at once.
    const bool over = ShowsText(12, 16, " GAME OVER ", 16);
    if (over && !p.overShown) {
        p.overShown = true;
        CheckGame();
        --p.gamesLeft;
    }
    if (headless::PendingKeys() > 0) {
        return;
    }
    const double now = headless::Now();
    std::uniform_real_distribution<double> gap(0.02, 0.4);
    if (over) {
        headless::QueueKey(now + gap(p.random), " ");
        return;
    }
    if (ShowsText(2, 3, "Please enter your name:", 16)) {
        std::string name = "Bot";
        if (!p.bot) {
            static const std::string kChars = "abcXYZ ,\"-";
            name.clear();
            const int length = std::uniform_int_distribution<int>(0, 25)(p.random);
            for (int i = 0; i < length; ++i) {
                name.push_back(kChars[p.random() % kChars.size()]);
            }
        }
        double at = now + 0.1;
        for (char ch : name + "\r") {
            headless::QueueKey(at, std::string(1, ch));
            at += 0.03;
        }
        return;
    }
    if (ShowsText(3, 2, "Starting Level:", 7)) {
        static const std::vector<std::string> kKeys = {kLeft, kRight, kUp, kDown, "4",
                                                       "6",   "8",    "5", "\r",  "x"};
        headless::QueueKey(now + gap(p.random), p.bot ? "\r" : Pick(p.random, kKeys));
        return;
    }
    if (ShowsText(12, 31, "Lines ", 1)) {
        p.overShown = false;
        if (!p.bot) {
            static const std::vector<std::string> kKeys = {
                kLeft, kRight, kUp, kDown, kDown, kDown, kLeft, kRight, kUp, "s", "p", "q", "7"};
            // Quitting and pausing are rare; most games end at the top of the well.
            std::string key = Pick(p.random, kKeys);
            if ((key == "q" || key == "p") && p.random() % 8 != 0) {
                key = kDown;
            }
            headless::QueueKey(now + gap(p.random), key);
            return;
        }
        const int kind = SpawnedKind();
        if (kind == 0) {
            return;
        }
        ++soak->figures.pieces;
        const std::vector<std::string> keys =
            p.placed++ < p.budget ? SoakBotKeys(kind) : std::vector<std::string>{kDown};
        for (const std::string& key : keys) {
            headless::TypeKey(key);
        }
        return;
    }
    // The menu or a picture screen.
    if (p.bot) {
        if (p.gamesLeft <= 0 && MenuShown()) {
            headless::QueueKey(now + 0.05, "8");
            headless::QueueKey(now + 0.1, "\r");
        } else {
            headless::QueueKey(now + 0.05, "\r");
            // A new game starts: how long the bot plays it well.
            const int kind = std::uniform_int_distribution<int>(0, 19)(p.random);
            p.budget = kind < 14   ? 20 + p.random() % 130
                       : kind < 19 ? 150 + p.random() % 450
                                   : 600 + p.random() % 1200;
            p.placed = 0;
        }
        return;
    }
    static const std::vector<std::string> kKeys = {kUp, kDown, "\r", "\r", "8", "2", "x"};
    headless::QueueKey(now + gap(p.random), Pick(p.random, kKeys));
}

int SoakGames() {
    const char* wanted = std::getenv("VORNA_SOAK_GAMES");
    return wanted ? std::atoi(wanted) : 300;
}

long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class SoakTest : public HeadlessTest {};

TEST_F(SoakTest, BotAndRandomKeysPlayWholeRunsAndNothingBreaks) {
    CopyGameData();
    Soak state;
    state.replays.folder = dir;
    if (const char* keep = std::getenv("VORNA_SOAK_REPLAYS")) {
        state.replays.keepIn = keep;
    }
    soak = &state;
    {
        std::ifstream menu(std::string(VORNA_GAME_DIR) + "/Menu.pal", std::ios::binary);
        state.menuPalette.assign(std::istreambuf_iterator<char>(menu), {});
        state.menuPalette.resize(768);
    }
    const int games = SoakGames();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    state.player.random.seed(seed);
    const auto began = std::chrono::steady_clock::now();
    double virtualSeconds = 0.0;
    int runs = 0;
    while (state.figures.games < games && !HasFailure()) {
        SoakPlayer& p = state.player;
        // Every other run is the bot's, a few games long; then random keys until they quit.
        p.bot = runs % 2 == 0;
        p.gamesLeft = 1 + static_cast<int>(p.random() % 5);
        p.overShown = false;
        // Each run starts at another time of day, so some games run across midnight.
        headless::Reset(dir, std::fmod(36000.0 + virtualSeconds * 7.0, kDaySeconds - 1.0));
        headless::SetTimeLimit(1e9);
        headless::SetPollHook(OnPoll);
        // A fresh program, recording its games as the program's entry has it.
        ResetGlobals();
        SetRecording(true);
        int status = -1;
        try {
            status = RunVorna();
        } catch (const StopSoak&) {
            break;
        }
        FinishRecording();
        SetRecording(false);
        virtualSeconds += headless::Now();
        ++runs;
        ASSERT_EQ(status, 0) << "run " << runs << " ended with " << status << ": "
                             << headless::ConsoleRow(1);
        TakeNewReplay(state.replays);
        ASSERT_TRUE(state.replays.waiting.empty())
            << "game " << state.replays.waiting.front().game << " left no replay in last.vrp";
        const size_t kept = state.replays.kept.size();
        const std::string wrong = PlayBackKeptReplays(state.replays);
        ASSERT_EQ(wrong, "");
        state.replaysPlayed += static_cast<int64_t>(kept);
    }
    CheckScoreFile();
    const double realSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf(
        "soak: %lld games in %d runs, %lld rows cleared, highest level %d, %lld bot pieces, "
        "%lld replays played back as recorded, peak memory %ld KB, %.0f virtual s in %.1f real s "
        "(%.0f virtual s a second)\n",
        static_cast<long long>(state.figures.games), runs,
        static_cast<long long>(state.figures.rows), state.figures.highestLevel,
        static_cast<long long>(state.figures.pieces), static_cast<long long>(state.replaysPlayed),
        PeakResidentKilobytes(), virtualSeconds, realSeconds, virtualSeconds / realSeconds);
    EXPECT_GE(state.figures.games, games);
    // Every game left a replay that plays back to its end.
    EXPECT_EQ(state.replaysPlayed, state.figures.games);
    // The bot really plays: rows come off and levels rise.
    EXPECT_GT(state.figures.rows, 10 * state.figures.games / 4);
    EXPECT_GT(state.figures.highestLevel, 2);
    soak = nullptr;
}

}  // namespace
