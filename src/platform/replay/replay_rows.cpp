// The score rows' replays: scoreN.vrp holds the replay of the game whose score is row N of the
// table. When a new score enters the table, the rows below it move down one and the tenth
// leaves; their replays are moved with them by a plan of the move, kept in the player's folder
// until the move is done, so that a move broken off (the game killed) is finished by the next
// game of the player, and ends as it would have.
#include "platform/replay/replay_rows.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"

namespace {

// What the rows' replays are to become while they are moved: kept until the move is done, so a
// move broken off (the game killed) is finished by the next game of the player.
const std::string kMovingRows = ".vorna-rows.vrp";

std::string RowReplayName(int row) {
    return "score" + std::to_string(row) + ".vrp";
}

// A row's replay by the digest of its bytes; none for a row without one.
std::optional<uint64_t> ReplayDigest(const std::string& name) {
    const OptionalFile file = ReadOptionalFile(name, kLongestReplay);
    if (!file.found) {
        return std::nullopt;
    }
    return Digest64(file.bytes.data(), file.bytes.size());
}

// The plan of a move: the table it goes with, and for each row from the new score's down to the
// tenth the replay it is to hold. On the disk: the first row (1 byte), the table's digest (8),
// then for each row a mark (1 when it is to hold a replay, else 0) and the replay's digest (8).
struct RowPlan {
    int first = 0;
    uint64_t table = 0;
    std::optional<uint64_t> wanted[kTableRows + 1];
};

RowPlan movePlan;  // the move of the rows' replays that goes with the table being saved

void PutDigest(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

uint64_t TakeDigest(std::string_view in) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= uint64_t{static_cast<uint8_t>(in[i])} << (8 * i);
    }
    return value;
}

std::string PlanBytes(const RowPlan& plan) {
    std::string bytes(1, static_cast<char>(plan.first));
    PutDigest(bytes, plan.table);
    for (int row = plan.first; row <= kTableRows; ++row) {
        bytes.push_back(plan.wanted[row] ? '\1' : '\0');
        PutDigest(bytes, plan.wanted[row].value_or(0));
    }
    return bytes;
}

bool ReadPlan(std::string_view bytes, RowPlan& plan) {
    plan = RowPlan{};
    if (bytes.empty()) {
        return false;
    }
    plan.first = static_cast<uint8_t>(bytes[0]);
    if (plan.first < 1 || plan.first > kTableRows ||
        bytes.size() != 9 + 9 * static_cast<size_t>(kTableRows + 1 - plan.first)) {
        return false;
    }
    plan.table = TakeDigest(bytes.substr(1));
    for (int row = plan.first, at = 9; row <= kTableRows; ++row, at += 9) {
        if (bytes[at] != '\0') {
            plan.wanted[row] = TakeDigest(bytes.substr(at + 1));
        }
    }
    return true;
}

// Carries out a plan from the tenth row up, each row's replay taken from the row above (or,
// for the new score's row, from last.vrp). A row that holds what it is to hold already is left
// alone, so carrying out a plan again, after a move broken off anywhere, ends the same way.
void CarryOut(const RowPlan& plan) {
    for (int row = kTableRows; row > plan.first; --row) {
        const auto& wanted = plan.wanted[row];
        if (ReplayDigest(RowReplayName(row)) == wanted) {
            continue;
        }
        if (wanted && ReplayDigest(RowReplayName(row - 1)) == wanted) {
            MovePlayerFile(RowReplayName(row - 1), RowReplayName(row));
        } else {
            // Nothing to move here (the row above has none): the row's old replay leaves.
            RemovePlayerFile(RowReplayName(row));
        }
    }
    const std::string name = RowReplayName(plan.first);
    const auto& wanted = plan.wanted[plan.first];
    if (ReplayDigest(name) != wanted) {
        const OptionalFile last = ReadOptionalFile("last.vrp", kLongestReplay);
        // Whatever stood here belongs to another row (or to nobody) now.
        RemovePlayerFile(name);
        if (!wanted || !last.found || Digest64(last.bytes.data(), last.bytes.size()) != *wanted) {
            ReportProblem("row " + std::to_string(plan.first) +
                          " of the score table is left without its replay");
            return;
        }
        ReplaceOwnFile(name, last.bytes);
    }
}

}  // namespace

// The replays the rows below the new score's are to hold: those of the rows above them. The
// plan is made aside and put in force whole, so a row that cannot be read leaves none.
void PlanRowsMove(int row, std::string_view table, std::string_view replay) {
    movePlan = RowPlan{};
    RowPlan plan;
    plan.first = row;
    plan.table = Digest64(table.data(), table.size());
    plan.wanted[plan.first] = Digest64(replay.data(), replay.size());
    for (int i = plan.first + 1; i <= kTableRows; ++i) {
        plan.wanted[i] = ReplayDigest(RowReplayName(i - 1));
    }
    movePlan = plan;
}

void DropRowsMove() {
    movePlan = RowPlan{};
}

bool RowsMovePlanned() {
    return movePlan.first != 0;
}

void WriteRowsMovePlan() {
    ReplaceOwnFile(kMovingRows, PlanBytes(movePlan));
}

void RemoveRowsMovePlan() {
    RemovePlayerFile(kMovingRows);
}

void CarryOutRowsMove() {
    CarryOut(movePlan);
    RemoveRowsMovePlan();
}

// A move that a killed game left unfinished is finished, when its table was saved: a game
// killed before that changed nothing, and its plan goes.
void FinishBrokenRowsMove() {
    const OptionalFile moving = ReadOptionalFile(kMovingRows, 4096);
    if (!moving.found) {
        return;
    }
    RowPlan plan;
    if (moving.whole && ReadPlan(moving.bytes, plan)) {
        const OptionalFile table = ReadOptionalFile("vorna.scr", kLongestFile + 1);
        if (table.found && Digest64(table.bytes.data(), table.bytes.size()) == plan.table) {
            CarryOut(plan);
        }
    }
    RemovePlayerFile(kMovingRows);
}

void FinishBrokenRowsMoveOfEarlierRun() {
    if (ReadOptionalFile(kMovingRows, 4096).found) {
        const PlayerFilesLock lock;
        FinishBrokenRowsMove();
    }
}
