// Saves killed at random moments: each file is always one whole version, old or new, at most one
// temporary file of the game's own is left behind, and the next start cleans it and saves.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <thread>

#include "frontend/frontend.h"
#include "platform/headless/headless.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// Versions count round in 30000, inside the 16-bit numbers of both files.
constexpr int kVersions = 30000;

void SetSettingsVersion(int n) {
    StartLevel = static_cast<int16_t>(n % 30 + 1);
    StartLines = static_cast<int16_t>(n % 15);
    SoundOn = static_cast<int16_t>(-(n % 2));
    LevelFades = static_cast<int16_t>(n);
}

void SetTableVersion(HighScoreTable& table, int n) {
    for (int i = 1; i <= 10; ++i) {
        table[i].Name = "Save " + std::to_string(n) + " entry " + std::to_string(i);
        table[i].Score = static_cast<int16_t>(i == 1 ? n : 10 - i);
    }
}

// The bytes the game writes for version n of each file.
struct Reference {
    std::string dir;
    std::string settings(int n) {
        headless::Reset(dir);
        SetSettingsVersion(n);
        WriteSettings();
        return Slurp("vorna.ini");
    }
    std::string table(int n) {
        headless::Reset(dir);
        HighScoreTable t{};
        SetTableVersion(t, n);
        WriteHighScores(t);
        return Slurp("vorna.scr");
    }
    std::string Slurp(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The saving process: from the versions on disk on, each round saves the next version of the
// settings and then of the table, until it is killed or has made `rounds` rounds. Once its first
// round is saved it says so with a byte on `told`, when that is open.
[[noreturn]] void Saver(const std::string& dir, int rounds, int told) {
    headless::Reset(dir);
    int n = 0;
    try {
        // The game's start reads both files.
        ReadSettings();
        HighScoreTable table{};
        ReadHighScores(table);
        // The table is saved last in each round, so its version is the last whole round.
        n = table[1].Score;
        for (int round = 0; round < rounds; ++round) {
            n = (n + 1) % kVersions;
            SetSettingsVersion(n);
            WriteSettings();
            SetTableVersion(table, n);
            WriteHighScores(table);
            if (round == 0 && told >= 0) {
                const char saved = 1;
                (void)!::write(told, &saved, 1);
                ::close(told);
            }
        }
    } catch (const VornaError& error) {
        std::_Exit(100 + error.code % 100);
    }
    std::_Exit(0);
}

int KillCount() {
    const char* wanted = std::getenv("VORNA_SAVE_KILLS");
    return wanted ? std::atoi(wanted) : 200;
}

class InterruptedSaves : public HeadlessTest {
   protected:
    // The version a file holds, when it is exactly one whole version the game writes; -1 when
    // it is torn, empty, missing or anything else.
    int SettingsVersion() {
        if (!FileExists("vorna.ini")) {
            return -1;
        }
        headless::Reset(dir);
        if (ErrorOf([] { ReadSettings(); }) != 0 || LevelFades < 0) {
            return -1;
        }
        const int n = LevelFades;
        return ReadBack("vorna.ini") == reference.settings(n) ? n : -1;
    }
    int TableVersion() {
        if (!FileExists("vorna.scr")) {
            return -1;
        }
        headless::Reset(dir);
        HighScoreTable table{};
        if (ErrorOf([&] { ReadHighScores(table); }) != 0 || table[1].Score < 0) {
            return -1;
        }
        const int n = table[1].Score;
        return ReadBack("vorna.scr") == reference.table(n) ? n : -1;
    }
    // Files in the folder besides the two the game keeps there.
    std::vector<std::string> Others() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename();
            if (name != "vorna.ini" && name != "vorna.scr") {
                names.push_back(name);
            }
        }
        return names;
    }
    static pid_t Start(const std::string& folder, int rounds, int told = -1) {
        const pid_t child = ::fork();
        if (child == 0) {
            Saver(folder, rounds, told);
        }
        return child;
    }
    // Starts a saver and returns once its first round is on disk (or it has ended), so that
    // every kill falls among saves however slowly this machine starts a process.
    static pid_t StartSaving(const std::string& folder) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return -1;
        }
        const pid_t child = Start(folder, 1 << 30, pipe[1]);
        ::close(pipe[1]);
        char saved = 0;
        while (::read(pipe[0], &saved, 1) < 0 && errno == EINTR) {
        }
        ::close(pipe[0]);
        return child;
    }

    void SetUp() override {
        HeadlessTest::SetUp();
        char pattern[] = "/tmp/vorna-reference-XXXXXX";
        reference.dir = ::mkdtemp(pattern);
        // Version 0 of both files, as a first run would leave them.
        WriteFile("vorna.ini", reference.settings(0));
        WriteFile("vorna.scr", reference.table(0));
        headless::Reset(dir);
    }
    void TearDown() override {
        fs::remove_all(reference.dir);
        HeadlessTest::TearDown();
    }

    Reference reference;
};

// How far version b lies after version a, counting round.
int Ahead(int a, int b) {
    return ((b - a) % kVersions + kVersions) % kVersions;
}

TEST_F(InterruptedSaves, EveryKillLeavesOneWholeVersionOfEachFile) {
    const int kills = KillCount();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // How long a start and ten rounds of saves take here and now (a loaded machine flushes
    // slower); the kills fall anywhere in the first half of that after a saver's first round,
    // so many come in the middle of a save.
    const auto before = std::chrono::steady_clock::now();
    const pid_t trial = Start(dir, 10);
    ASSERT_GT(trial, 0);
    ::waitpid(trial, nullptr, 0);
    const auto tenRounds = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - before)
                               .count();
    std::uniform_int_distribution<int64_t> wait(0, std::max<int64_t>(tenRounds / 2, 200));
    int settings = SettingsVersion();
    int table = TableVersion();
    int advanced = 0;
    int leftOver = 0;
    for (int kill = 0; kill < kills && !HasFailure(); ++kill) {
        const pid_t child = StartSaving(dir);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself, status " << status;

        const int nowSettings = SettingsVersion();
        const int nowTable = TableVersion();
        ASSERT_GE(nowSettings, 0) << "vorna.ini is not one whole version after kill " << kill;
        ASSERT_GE(nowTable, 0) << "vorna.scr is not one whole version after kill " << kill;
        // Never back to an older version; the table is saved after the settings of its round.
        EXPECT_LT(Ahead(settings, nowSettings), kVersions / 2) << "kill " << kill;
        EXPECT_LT(Ahead(table, nowTable), kVersions / 2) << "kill " << kill;
        EXPECT_TRUE(nowTable == nowSettings || Ahead(nowTable, nowSettings) == 1)
            << "settings " << nowSettings << ", table " << nowTable;
        advanced += nowTable != table;
        settings = nowSettings;
        table = nowTable;
        // A fresh temporary file may be another game's save in progress, so only one older
        // than a minute counts as left by a killed save: the next start here comes later.
        for (const std::string& name : Others()) {
            const timespec aged[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
            ::utimensat(AT_FDCWD, (dir + "/" + name).c_str(), aged, AT_SYMLINK_NOFOLLOW);
        }
        const std::vector<std::string> others = Others();
        ASSERT_LE(others.size(), 1u)
            << "after kill " << kill << ": " << others[0] << ", " << others[1];
        leftOver += others.size();
    }
    std::printf(
        "interrupted saves: %d kills, %d after some save went through, %d with a "
        "temporary file left, last version %d\n",
        kills, advanced, leftOver, settings);
    // Each kill came after a round the saver had finished, so each found a newer table on disk
    // (the settings may stand where a save broken off before left them); some caught a save
    // half done.
    EXPECT_EQ(advanced, kills);
    EXPECT_GT(leftOver, 0);

    // The next start cleans up and saves normally: one round, both files its version, nothing
    // else left.
    const pid_t child = Start(dir, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(SettingsVersion(), (table + 1) % kVersions);
    EXPECT_EQ(TableVersion(), (table + 1) % kVersions);
    EXPECT_TRUE(Others().empty());
}

}  // namespace
