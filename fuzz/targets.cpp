// The fuzz targets: each file reader of the game and the picture tool, then a use of what it read.
#include "targets.h"

#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "pic/png_picture.h"
#include "picture/picture_files.h"
#include "platform/headless/headless.h"
#include "platform/memory/screen_memory.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "shell/globals.h"
#include "shell/replay_playback.h"
#include "shell/shell.h"
#include "workspace.h"

namespace fuzz {
namespace {

const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kEsc = "\x1b";

// Enough virtual time for every script below with room to spare; a run still going after it
// is stuck.
constexpr double kRunLimit = 900.0;

// Ends any game, pause or screen saver still running: one Esc a second for half a minute.
void QueueEnd(double at) {
    QueueKeys(at, 1.0, std::vector<std::string>(30, kEsc));
}

// A short game that drops a few pieces, moving and turning some, then quits.
void ShortGame() {
    const double now = headless::Now();
    QueueKeys(now + 3.0, 0.2, {kLeft, kDown, kUp, kRight, kRight, kDown, "s", kDown, kDown});
    QueueEnd(now + 6.0);
    PlayGame();
    CheckWell();
}

std::string Settings(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    PutFile("vorna.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    // Whatever the file held, once it is read the game goes on without any error.
    bool read = false;
    if (const std::string verdict = Verdict([] { ReadSettings(); }, read); !read) {
        return verdict;
    }
    return MustWork([] {
        const int16_t read[4] = {StartLevel, StartLines, SoundOn, LevelFades};
        WriteSettings();
        StartLevel = StartLines = SoundOn = LevelFades = 12345;
        ReadSettings();
        const int16_t back[4] = {StartLevel, StartLines, SoundOn, LevelFades};
        if (std::memcmp(read, back, sizeof read) != 0) {
            Fail("the settings written do not read back the same");
        }
        // A game with the settings as the file gave them, however odd.
        ShortGame();
        SetPalette(2);
        const double now = headless::Now();
        QueueKeys(now + 0.1, 0.05,
                  {kRight, kRight, kDown, kRight, kLeft, kLeft, kDown, "6", kDown, "4", kUp, kUp,
                   kRight, std::string(1, '\r')});
        OptionsScreen();
        if (StartLevel > 30 || StartLines > 14 || (SoundOn != 0 && SoundOn != -1) ||
            (LevelFades != 0 && LevelFades != -1)) {
            Fail("the options screen left a setting out of its range");
        }
        const int16_t saved[4] = {StartLevel, StartLines, SoundOn, LevelFades};
        ReadSettings();
        const int16_t reread[4] = {StartLevel, StartLines, SoundOn, LevelFades};
        if (std::memcmp(saved, reread, sizeof saved) != 0) {
            Fail("the options screen saved other settings than it shows");
        }
        ShortGame();
    });
}

bool Sorted(const HighScoreTable& table) {
    for (int i = 1; i < 10; ++i) {
        if (table[i].Score < table[i + 1].Score) {
            return false;
        }
    }
    return true;
}

std::string Scores(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::vector<std::string> parts = Unpack(data, size, 2);
    PutFile("vorna.scr", parts[0]);
    const std::string& typed = parts[1];
    HighScoreTable table{};
    bool read = false;
    if (const std::string verdict = Verdict([&] { ReadHighScores(table); }, read); !read) {
        return verdict;
    }
    return MustWork([&] {
        WriteHighScores(table);
        HighScoreTable back{};
        ReadHighScores(back);
        for (int i = 1; i <= 10; ++i) {
            if (back[i].Name != table[i].Name || back[i].Score != table[i].Score) {
                Fail("score entry " + std::to_string(i) + " does not read back the same");
            }
        }
        QueueKeys(headless::Now() + 0.5, 1.0, {" "});
        ShowHighScores();
        // Points of a game: the first byte typed says how many rows, four at a time.
        UpdateScore(-1, 1);
        const int rounds = typed.empty() ? 0 : static_cast<uint8_t>(typed[0]) % 40;
        for (int i = 0; i < rounds; ++i) {
            UpdateScore(static_cast<int16_t>(1 + i % 4), 1);
        }
        const int16_t score = UpdateScore(-2, 0);
        int16_t lowest = 32767;
        HighScoreTable before{};
        ReadHighScores(before);
        for (int i = 1; i <= 10; ++i) {
            lowest = std::min(lowest, before[i].Score);
        }
        // The rest is the name typed, a key every hundredth, and a plain name should the
        // typed line be refused.
        std::vector<std::string> keys;
        for (size_t i = 1; i < typed.size() && keys.size() < 200; ++i) {
            keys.emplace_back(1, typed[i]);
        }
        for (const char* key : {"\r", "x", "\r"}) {
            keys.emplace_back(key);
        }
        QueueKeys(headless::Now() + 0.1, 0.01, keys);
        CheckHighScore();
        HighScoreTable after{};
        ReadHighScores(after);
        if (!Sorted(after)) {
            Fail("the score table is not sorted after a new score");
        }
        if (score > lowest && FindScoreRank(after, score) == 0) {
            Fail("a score above the lowest entry is missing from the table");
        }
        QueueKeys(headless::Now() + 0.5, 1.0, {" "});
        ShowHighScores();
    });
}

std::string Shapes(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::vector<std::string> parts = Unpack(data, size, 2);
    PutFile("vorna.pce", parts[0]);
    const std::string& script = parts[1];
    bool read = false;
    if (const std::string verdict = Verdict([] { InitPieces(); }, read); !read) {
        return verdict;
    }
    return MustWork([&] {
        // Each byte a key (low three bits) and the pause before it (the next three).
        static const std::string kKeys[8] = {kLeft, kRight, kUp, kDown, "s", "p", "x", ""};
        double at = 2.5;
        for (size_t i = 0; i < script.size() && i < 400; ++i) {
            const uint8_t byte = static_cast<uint8_t>(script[i]);
            at += 0.02 + 0.04 * ((byte >> 3) & 7);
            if (!kKeys[byte & 7].empty()) {
                headless::QueueKey(at, kKeys[byte & 7]);
            }
        }
        QueueEnd(at + 0.5);
        PlayGame();
        CheckWell();
    });
}

std::string Palette(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::vector<std::string> parts = Unpack(data, size, 2);
    PutFile("vorna.pal", parts[0]);
    PutFile("save.pal", parts[1]);
    bool read = false;
    if (const std::string verdict = Verdict([] { InitVGA(); }, read); !read) {
        return verdict;
    }
    return MustWork([&] {
        auto showsSaved = [](int from, const char* after) {
            for (int i = from; i <= 255; ++i) {
                for (int c = 1; c <= 3; ++c) {
                    if (Screen.colours[i][c - 1] != static_cast<uint8_t>(SavedPalette[i][c])) {
                        Fail(std::string("colour ") + std::to_string(i) + " is not the saved one " +
                             after);
                    }
                }
            }
        };
        showsSaved(0, "after the start");
        for (int i = 0; i < 768; ++i) {
            const uint8_t byte = i < static_cast<int>(parts[0].size()) ? parts[0][i] : 0;
            if (SavedPalette[i / 3][i % 3 + 1] != byte) {
                Fail("the start palette is not the file's bytes");
            }
        }
        SetPalette(4);
        SetPalette(3);
        SetPalette(1);
        showsSaved(0, "after the fades");
        const int level = parts[1].empty() ? 1 : 1 + static_cast<uint8_t>(parts[1][0]) % 30;
        QueueKeys(headless::Now() + 1.5, 1.0, {" "});
        ScreenSaver(static_cast<int16_t>(level));
        // The saver ends on the playfield with its colours: the start palette below 40.
        showsSaved(0, "after the screen saver");
    });
}

std::string ReadBackPicture(const std::string& name, Picture& picture) {
    return ReadPicture(WorkFolder(), name, picture);
}

// The screen and the colours the game keeps after LoadScreen(1) are the picture's.
void CheckShown(const Picture& picture) {
    for (int y = 0; y < kPictureHeight; ++y) {
        if (std::memcmp(Screen.frame[y], picture.pixels[y], kPictureWidth) != 0) {
            Fail("row " + std::to_string(y) + " of the screen is not the picture's");
        }
    }
    for (int i = 40; i <= 255; ++i) {
        for (int c = 1; c <= 3; ++c) {
            if (SavedPalette[i][c] != picture.palette[i][c - 1]) {
                Fail("colour " + std::to_string(i) + " is not the picture's");
            }
        }
    }
}

std::string PictureFiles(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::vector<std::string> parts = Unpack(data, size, 3);
    PutFile("Title.pal", parts[0]);
    PutFile("Title_1.vrn", parts[1]);
    PutFile("Title_2.vrn", parts[2]);
    const std::string game = Verdict([] { LoadScreen(1); });
    if (!game.empty()) {
        return "LoadScreen: " + game;
    }
    return Verdict([] {
        Picture picture;
        if (!ReadBackPicture("Title", picture).empty()) {
            return;
        }
        const std::string png = WorkFolder() + "/fuzz.png";
        if (const std::string problem = ToPng(WorkFolder(), "Title", png); !problem.empty()) {
            Fail("a picture the tool reads does not become a PNG: " + problem);
        }
        if (const std::string problem = FromPng(png, WorkFolder(), "Title"); !problem.empty()) {
            Fail("the tool's own PNG does not come back: " + problem);
        }
        Picture back;
        if (const std::string problem = ReadBackPicture("Title", back); !problem.empty()) {
            Fail("the picture from the PNG does not read: " + problem);
        }
        if (std::memcmp(&picture, &back, sizeof picture) != 0) {
            Fail("the picture through a PNG is not the same picture");
        }
        // What the tool wrote, the game shows as it is.
        const std::string shown = MustWork([] { LoadScreen(1); });
        if (!shown.empty()) {
            Fail("the tool's picture does not load: " + shown);
        }
        CheckShown(back);
    });
}

// Every chunk's check sum made right again, so a changed byte reaches the decoder instead of
// failing the check sum of its chunk.
std::string WithChunkSums(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t at = 8;  // after the signature
    while (at + 12 <= bytes.size()) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
        const uint32_t length = (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (length > bytes.size() - at - 12) {
            break;
        }
        const uint32_t sum = static_cast<uint32_t>(crc32(0, p + 4, length + 4));
        for (int i = 0; i < 4; ++i) {
            bytes[at + 8 + length + i] = static_cast<char>(sum >> (24 - 8 * i));
        }
        at += 12 + length;
    }
    return bytes;
}

std::string PngFiles(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::string png = WorkFolder() + "/in.png";
    PutFile("in.png", WithChunkSums(data, size));
    return Verdict([&] {
        if (!FromPng(png, WorkFolder(), "Title").empty()) {
            return;
        }
        Picture picture;
        if (const std::string problem = ReadBackPicture("Title", picture); !problem.empty()) {
            Fail("the picture made from a PNG does not read back: " + problem);
        }
        const std::string shown = MustWork([] { LoadScreen(1); });
        if (!shown.empty()) {
            Fail("a PNG the tool took does not load in the game: " + shown);
        }
        CheckShown(picture);
    });
}

// The length field and the check sum made right again, so a changed byte reaches the fields
// and the answer stream instead of failing the check sum.
std::string WithReplaySum(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() >= 17 && bytes.compare(0, 4, "VRP\x1a") == 0) {
        for (int i = 0; i < 4; ++i) {
            bytes[5 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
        }
        const uint64_t sum = Digest64(bytes.data(), bytes.size() - 8);
        for (int i = 0; i < 8; ++i) {
            bytes[bytes.size() - 8 + i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
        }
    }
    return bytes;
}

std::string ReplayFiles(const uint8_t* data, size_t size) {
    BeginRun(kRunLimit);
    const std::string bytes = WithReplaySum(data, size);
    Replay replay;
    // A replay that names millions of answers is a game of hours: real, but no input to try
    // thousands of times a second.
    if (DecodeReplay(bytes, replay).empty() && replay.answers > 2000000) {
        return "";
    }
    PutFile("game.vrp", bytes);
    return MustWork([] {
        const ReplayOutcome outcome = WatchReplay(WorkFolder() + "/game.vrp", false);
        if (!outcome.refusal.empty()) {
            return;
        }
        // Played: to its recorded end, or to where the game parted from it, and said so.
        if (outcome.asRecorded != outcome.difference.empty()) {
            Fail("a replay played to its end is said to differ, or the other way round");
        }
        if (outcome.stats.Level < 1 || outcome.stats.Level > 30 || outcome.stats.Lines < 0) {
            Fail("a replay left the counters out of their range");
        }
    });
}

}  // namespace

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"settings", Settings},  {"scores", Scores},        {"shapes", Shapes},
        {"palette", Palette},    {"picture", PictureFiles}, {"png", PngFiles},
        {"replay", ReplayFiles},
    };
    return targets;
}

TargetRun FindTarget(const std::string& name) {
    for (const Target& target : Targets()) {
        if (name == target.name) {
            return target.run;
        }
    }
    return nullptr;
}

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

void WriteSeeds(const std::string& gameDirectory, const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string g = gameDirectory + "/";
    auto seed = [&](const std::string& target, const std::string& name, const std::string& bytes) {
        fs::create_directories(folder + "/" + target);
        std::ofstream(folder + "/" + target + "/" + name, std::ios::binary) << bytes;
    };
    seed("settings", "default", Slurp(g + "vorna.ini"));
    seed("settings", "edited", "[VORNA]\r\n 30           14           0            0\r\n");
    seed("scores", "empty", Pack({Slurp(g + "vorna.scr"), std::string("\x07Ann Lee\r")}));
    std::string table;
    for (int i = 0; i < 10; ++i) {
        std::string name = "Player " + std::to_string(i);
        name.resize(20, ' ');
        table += name + "\r\n " + std::to_string(1000 - 100 * i) + " \r\n";
    }
    seed("scores", "full", Pack({table, std::string("\x27\"Quoted, name\"\r")}));
    const std::string moves = "\x00\x01\x02\x03\x13\x1b\x04\x23\x05\x3e\x06\x07\x0b";
    seed("shapes", "generated", Pack({Slurp(g + "vorna.pce"), moves}));
    seed("palette", "generated", Pack({Slurp(g + "vorna.pal"), Slurp(g + "save.pal")}));
    for (const char* name : {"Title", "Lev1", "Save"}) {
        seed("picture", name,
             Pack({Slurp(g + name + ".pal"), Slurp(g + name + "_1.vrn"),
                   Slurp(g + name + "_2.vrn")}));
    }
    // The replay seeds are the games kept for the tests, recorded on the desktop.
    for (const auto& entry : fs::directory_iterator(VORNA_KEPT_REPLAYS)) {
        if (entry.path().extension() == ".vrp") {
            seed("replay", entry.path().stem().string(), Slurp(entry.path().string()));
        }
    }
    // The PNG seeds are the tool's own pictures of the data set.
    Prepare(gameDirectory);
    for (const char* name : {"Title", "Menu"}) {
        const std::string png = WorkFolder() + "/seed.png";
        if (ToPng(gameDirectory, name, png).empty()) {
            seed("png", name, Slurp(png));
        }
        fs::remove(png);
    }
}

}  // namespace fuzz
