// The front end: title, menu, help, closing screen, game-over box, options, high scores.
#pragma once

#include <cstdint>
#include <string>

// ---- screens.cpp ------------------------------------------------------------------------
void TitleScreen();
void HelpScreen();
void EndScreen();
void GameOverBox();

// ---- menu.cpp ---------------------------------------------------------------------------
int16_t MainMenu();  // -1 when the player quits
// Busy-polls the keyboard until a keystroke arrives (the menu and the options screen).
std::string WaitForKey();

// ---- options.cpp ------------------------------------------------------------------------
void OptionsScreen();

// ---- high_scores.cpp --------------------------------------------------------------------
struct HighScoreEntry {
    std::string Name;  // always 20 characters, blank-padded
    int16_t Score;
};
using HighScoreTable = HighScoreEntry[11];  // 1..10

void ShowHighScores();
void CheckHighScore();
void SortHighScores(HighScoreTable& table);
int16_t FindScoreRank(const HighScoreTable& table, int16_t score);
// The ten entries of "vorna.scr", and the file's content for a table.
void ReadHighScores(HighScoreTable& table);
void WriteHighScores(const HighScoreTable& table);

// ---- name_entry.cpp ---------------------------------------------------------------------
std::string EnterName();
