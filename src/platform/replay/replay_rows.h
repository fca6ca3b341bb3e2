// The score rows' replays, for the recorder: score1.vrp .. score10.vrp beside the table's rows,
// and the move that takes them along when a new score enters the table.
//
// A move is planned while the new table waits beside the old one, its plan is written to the
// player's folder before the table takes its place, and it is carried out once it has; a game
// killed in between leaves the plan, and the next game of the player finishes the move. Each
// function here does the player's files' work and throws the file layer's error when it fails:
// the recorder runs them quietly (a failure never ends a game).
#pragma once

#include <string_view>

// The rows of the score table.
constexpr int kTableRows = 10;

// The move that goes with the table about to be saved: the new score's row gets `replay` (the
// game's, to be kept as last.vrp), the rows below it the replays of the rows above them. The
// plan in force before is dropped; when this fails, no move is planned.
void PlanRowsMove(int row, std::string_view table, std::string_view replay);
// No move goes with the table.
void DropRowsMove();
// Whether a move is planned.
bool RowsMovePlanned();
// The plan of the move, kept in the player's folder until the move is done; and its removal,
// when the table could not take its place and the rows stay as they are.
void WriteRowsMovePlan();
void RemoveRowsMovePlan();
// Once the table has taken its place: the move done, and its plan gone.
void CarryOutRowsMove();
// A move that a killed game left unfinished is finished, when its table was saved; else its
// plan goes. Called while the other games of the player are kept out.
void FinishBrokenRowsMove();
// The same at the start of a run, taking the player's files only when a plan is there.
void FinishBrokenRowsMoveOfEarlierRun();
