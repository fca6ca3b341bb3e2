// The high-score table: its file "vorna.scr", the table screen, and entering a new score.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "base/formats.h"
#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"

namespace {
const std::string kScoreFile = "vorna.scr";
}  // namespace

void ReadHighScores(HighScoreTable& table) {
    std::vector<uint8_t> bytes = ReadFile(kScoreFile, kLongestFile + 1);
    // A table whose lines all end in LF alone (a player's editor writes them so) holds no CR at
    // all, so it could never be read with CR line ends: there, and only there, LF ends its
    // lines. The next save writes CR LF again.
    const bool lineFeedsOnly = std::find(bytes.begin(), bytes.end(), '\r') == bytes.end();
    TextReader reader(std::move(bytes), kLongestFile);
    reader.lineFeedEndsLine = lineFeedsOnly;
    try {
        for (int i = 1; i <= 10; ++i) {
            table[i].Name = NameField(reader.ReadLine());
            table[i].Score = reader.ReadInteger();
        }
    } catch (const VornaError& error) {
        BadFileContent(kScoreFile, reader.problem, error.code);
    }
    // Anything after the tenth entry is ignored, and the next rewrite drops it.
}

void WriteHighScores(const HighScoreTable& table) {
    TextWriter writer;
    for (int i = 1; i <= 10; ++i) {
        writer.Text(NameField(table[i].Name));
        writer.LineEnd();
        writer.Number(table[i].Score);
        writer.LineEnd();
    }
    // Through a temporary file: a write that fails half way keeps the old table.
    ReplaceFile(kScoreFile, writer.content);
}

void ShowHighScores() {
    HighScoreTable table{};
    LoadScreen(7);
    ReadHighScores(table);
    // In the file's order: a hand-edited file is shown as it stands.
    for (int i = 1; i <= 10; ++i) {
        PrintAt(i + 10, 3, 1, NameField(table[i].Name) + "     " + FieldText(table[i].Score, 6));
    }
    SetPalette(1);
    DelayOrKey(6000);
    SetPalette(2);
}

void CheckHighScore() {
    HighScoreTable table{};
    const int16_t score = UpdateScore(-2, 0);
    ReadHighScores(table);
    SortHighScores(table);
    // Equal to the lowest entry is not enough.
    const bool entered = table[10].Score < score;
    std::string name;
    if (entered) {
        name = NameField(EnterName());
    }
    // Another game of the same player may have saved its own table while the name was typed:
    // the table is read again, with the other games kept out until it is written, and the
    // entry goes where it belongs now.
    const PlayerFilesLock lock;
    ReadHighScores(table);
    SortHighScores(table);
    if (entered && table[10].Score < score) {
        table[10].Score = score;
        // The new entry climbs past every lower score and stays below the older equal ones.
        SortHighScores(table);
        const int16_t rank = FindScoreRank(table, score);
        table[rank].Name = name;
    }
    // Rewritten after every game, so the file ends up sorted even when nothing entered.
    WriteHighScores(table);
}

void SortHighScores(HighScoreTable& table) {
    // Entries with equal scores never exchange, so they keep their order.
    for (int pass = 10; pass >= 2; --pass) {
        for (int i = 1; i <= pass - 1; ++i) {
            if (table[i].Score < table[i + 1].Score) {
                std::swap(table[i], table[i + 1]);
            }
        }
    }
}

int16_t FindScoreRank(const HighScoreTable& table, int16_t score) {
    for (int16_t i = 10; i >= 1; --i) {
        if (table[i].Score == score) {
            return i;
        }
    }
    return 0;
}
