// The packed answer stream of a replay.
//
// A sequence of one-byte tokens, some with operands. A game spends nearly all its time polling
// for a key (none) and reading the clock (the same tick, or the next one), so those come in runs:
//   0x00-0x3F  1-64 times: an empty poll, then the clock one tick on
//   0x40-0x7F  1-64 times: an empty poll, then the clock on the same tick
//   0x80-0x9F  1-32 empty polls
//   0xA0-0xBF  1-32 clock readings on the same tick
//   0xC0-0xDF  1-32 clock readings, each one tick on
//   0xE0 n     the clock n ticks on (n as 7-bit groups, low first, 2 <= n <= a minute)
//   0xE1 f     a clock reading that is no whole tick (four bytes of the float, low first)
//   0xE2 c     the keystroke c
//   0xE3 s     the extended keystroke 0, s
//   0xE4 n k   another keystroke of n bytes (1..255)
//   0xE5 k n   a run of the kind of block k (0 for 0x00, .., 5 for 0xF0) n times (n as 7-bit
//              groups, low first, longer than one token of the block holds)
//   0xE6-0xE9  the extended keystrokes of the arrows: Left, Right, Up, Down
//   0xEB n     an empty poll, then the clock on the same tick, n times (as 0xE5 1 n)
//   0xF0-0xFF  1-16 times: the clock on the same tick, an empty poll, the clock again (a piece
//              dropping reads the clock twice a row)
// "One tick on" turns over at midnight.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform.h"
#include "platform/replay/replay.h"

namespace {

// The runs, by token block, and the answers they pack.
enum Run : int { kPairNext, kPairSame, kEmpty, kSame, kNext, kTriple };
constexpr int kRunBase[6] = {0x00, 0x40, 0x80, 0xA0, 0xC0, 0xF0};
constexpr int kRunMost[6] = {64, 64, 32, 32, 32, 16};
// The scan codes of the arrow keys, Left, Right, Up, Down, each a token of its own.
constexpr char kArrows[4] = {'K', 'M', 'H', 'P'};
// The answers of a run: an empty poll, a reading of the same tick, of the next tick.
enum Symbol : int { kE, kS, kN };

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void PutCount(std::string& out, uint32_t count) {
    do {
        out.push_back(static_cast<char>((count & 0x7F) | (count >= 0x80 ? 0x80 : 0)));
        count >>= 7;
    } while (count != 0);
}

// A count of 7-bit groups, low first, of at most four groups; false when it runs past the end.
bool TakeCount(StreamReader& r, uint32_t& count) {
    count = 0;
    for (int shift = 0; shift <= 21; shift += 7) {
        if (r.at >= r.bytes.size()) {
            return false;
        }
        const auto byte = static_cast<uint8_t>(r.bytes[r.at++]);
        count |= uint32_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

void FlushRun(StreamWriter& w) {
    const int kind = w.runKind;
    if (kind >= 0) {
        // A run that a token or two holds goes in them; a longer one (a busy loop's thousands
        // of passes within one tick) in a counted token.
        if (w.runCount > 2 * kRunMost[kind]) {
            if (kind == kPairSame) {
                w.bytes.push_back('\xEB');
            } else {
                w.bytes.push_back('\xE5');
                w.bytes.push_back(static_cast<char>(kind));
            }
            PutCount(w.bytes, static_cast<uint32_t>(w.runCount));
        } else {
            for (int left = w.runCount; left > 0; left -= kRunMost[kind]) {
                w.bytes.push_back(
                    static_cast<char>(kRunBase[kind] + std::min(left, kRunMost[kind]) - 1));
            }
        }
    }
    w.runKind = -1;
    w.runCount = 0;
}

void AddRun(StreamWriter& w, int kind) {
    if (kind == w.runKind && w.runCount < (1 << 27)) {
        ++w.runCount;
        return;
    }
    FlushRun(w);
    w.runKind = kind;
    w.runCount = 1;
}

// Packs the oldest held answers into a run: three as a drop's row, two as a pair, else one.
void PackHeld(StreamWriter& w) {
    const int* h = w.held;
    int used = 1;
    if (w.heldCount >= 3 && h[0] == kS && h[1] == kE && h[2] == kS) {
        AddRun(w, kTriple);
        used = 3;
    } else if (w.heldCount >= 2 && h[0] == kE && h[1] != kE) {
        AddRun(w, h[1] == kN ? kPairNext : kPairSame);
        used = 2;
    } else {
        AddRun(w, h[0] == kE ? kEmpty : (h[0] == kS ? kSame : kNext));
    }
    for (int i = used; i < w.heldCount; ++i) {
        w.held[i - used] = w.held[i];
    }
    w.heldCount -= used;
}

void Hold(StreamWriter& w, int symbol) {
    w.held[w.heldCount++] = symbol;
    if (w.heldCount == 3) {
        PackHeld(w);
    }
}

// A token that is no run: whatever was held goes out before it.
void FlushAll(StreamWriter& w) {
    while (w.heldCount > 0) {
        PackHeld(w);
    }
    FlushRun(w);
}

}  // namespace

float TicksClock(uint32_t ticks) {
    return static_cast<float>(static_cast<double>(ticks) * kTickSeconds);
}

void WritePoll(StreamWriter& w, const std::string& key) {
    ++w.count;
    if (key.empty()) {
        Hold(w, kE);
        return;
    }
    FlushAll(w);
    if (key.size() == 1) {
        w.bytes.push_back('\xE2');
        w.bytes.push_back(key[0]);
    } else if (key.size() == 2 && key[0] == '\0' &&
               std::memchr(kArrows, key[1], sizeof kArrows) != nullptr) {
        w.bytes.push_back(static_cast<char>(
            0xE6 +
            (static_cast<const char*>(std::memchr(kArrows, key[1], sizeof kArrows)) - kArrows)));
    } else if (key.size() == 2 && key[0] == '\0') {
        w.bytes.push_back('\xE3');
        w.bytes.push_back(key[1]);
    } else {
        // No machine hands out such a key; kept all the same, as far as it fits.
        const std::string kept = key.substr(0, 255);
        w.bytes.push_back('\xE4');
        w.bytes.push_back(static_cast<char>(kept.size()));
        w.bytes += kept;
    }
}

void WriteClock(StreamWriter& w, float value) {
    ++w.count;
    const double ticksNear = std::round(static_cast<double>(value) / kTickSeconds);
    const bool whole = ticksNear >= 0 && ticksNear < kTicksPerDay &&
                       TicksClock(static_cast<uint32_t>(ticksNear)) == value;
    if (!whole) {
        FlushAll(w);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        w.bytes.push_back('\xE1');
        Put(w.bytes, bits, 4);
        return;
    }
    const auto ticks = static_cast<uint32_t>(ticksNear);
    if (!w.haveTicks) {
        w.haveTicks = true;
        w.startTicks = ticks;
        w.lastTicks = ticks;
    }
    const uint32_t ahead = (ticks + kTicksPerDay - w.lastTicks) % kTicksPerDay;
    w.lastTicks = ticks;
    if (ahead <= 1) {
        Hold(w, ahead == 1 ? kN : kS);
        return;
    }
    FlushAll(w);
    w.bytes.push_back('\xE0');
    PutCount(w.bytes, ahead);
}

void FinishStream(StreamWriter& w) {
    FlushAll(w);
}

void StartStream(StreamReader& r, std::string_view bytes, uint32_t startTicks) {
    r = StreamReader{};
    r.bytes = bytes;
    r.lastTicks = startTicks;
}

bool NextAnswer(StreamReader& r, Answer& answer, std::string& problem) {
    answer = Answer{};
    // A game's clock runs a day at the most: past that its readings would show the same time
    // of day again, and a player pacing the game would wait until then.
    auto clock = [&](uint32_t ahead) {
        r.lastTicks = (r.lastTicks + ahead) % kTicksPerDay;
        r.elapsed += ahead;
        answer.kind = AnswerKind::kClock;
        answer.ticks = r.lastTicks;
        answer.raw = TicksClock(r.lastTicks);
        if (r.elapsed >= static_cast<uint64_t>(kTicksPerDay)) {
            problem = "its clock runs on for a day or more";
            return false;
        }
        return true;
    };
    if (r.runLeft == 0) {
        if (r.at >= r.bytes.size()) {
            return false;
        }
        const auto token = static_cast<uint8_t>(r.bytes[r.at++]);
        if (token < 0xE0 || token >= 0xF0) {
            int kind = 5;
            while (token < kRunBase[kind]) {
                --kind;
            }
            r.runKind = kind;
            r.runLeft = token - kRunBase[kind] + 1;
            r.phase = 0;
        } else {
            const size_t left = r.bytes.size() - r.at;
            switch (token) {
                case 0xE6:
                case 0xE7:
                case 0xE8:
                case 0xE9:
                    answer.kind = AnswerKind::kPoll;
                    answer.key = std::string{'\0', kArrows[token - 0xE6]};
                    return true;
                case 0xE5:
                case 0xEB: {
                    uint32_t count = 0;
                    if (token == 0xE5 &&
                        (left < 1 || static_cast<uint8_t>(r.bytes[r.at]) > kTriple)) {
                        problem = "a long run of no kind";
                        return false;
                    }
                    r.runKind =
                        token == 0xEB ? int{kPairSame} : static_cast<uint8_t>(r.bytes[r.at++]);
                    if (!TakeCount(r, count) || count == 0 || count >= (1u << 27)) {
                        problem = "a long run's count is out of range";
                        return false;
                    }
                    r.runLeft = static_cast<int>(count);
                    r.phase = 0;
                    break;
                }
                case 0xE0: {
                    uint32_t ahead = 0;
                    if (!TakeCount(r, ahead)) {
                        problem = "a clock step runs past its end";
                        return false;
                    }
                    if (ahead < 2 || ahead >= static_cast<uint32_t>(kTicksPerDay)) {
                        problem = "a clock step is out of range";
                        return false;
                    }
                    // The game looks at the clock many times a tick; its machine never
                    // stands for minutes between two looks.
                    if (ahead > kLongestClockStep) {
                        problem = "its clock jumps further than a game's goes between two looks";
                        return false;
                    }
                    return clock(ahead);
                }
                case 0xE1: {
                    if (left < 4) {
                        problem = "a clock reading is cut off";
                        return false;
                    }
                    uint32_t bits = 0;
                    for (int i = 0; i < 4; ++i) {
                        bits |= uint32_t{static_cast<uint8_t>(r.bytes[r.at + i])} << (8 * i);
                    }
                    r.at += 4;
                    answer.kind = AnswerKind::kClock;
                    std::memcpy(&answer.raw, &bits, sizeof bits);
                    if (!std::isfinite(answer.raw)) {
                        problem = "a clock reading is no number";
                        return false;
                    }
                    return true;
                }
                case 0xE2:
                case 0xE3:
                    if (left < 1) {
                        problem = "a keystroke is cut off";
                        return false;
                    }
                    answer.kind = AnswerKind::kPoll;
                    answer.key = token == 0xE2 ? std::string(1, r.bytes[r.at])
                                               : std::string{'\0', r.bytes[r.at]};
                    ++r.at;
                    return true;
                case 0xE4: {
                    const size_t length = left < 1 ? 0 : static_cast<uint8_t>(r.bytes[r.at]);
                    if (length == 0 || left - 1 < length) {
                        problem = "a keystroke is cut off";
                        return false;
                    }
                    answer.kind = AnswerKind::kPoll;
                    answer.key = std::string(r.bytes.substr(r.at + 1, length));
                    r.at += 1 + length;
                    return true;
                }
                default:
                    problem = "an unknown token";
                    return false;
            }
        }
    }
    switch (r.runKind) {
        case kPairNext:
        case kPairSame:
            if (r.phase == 0) {
                r.phase = 1;
                answer.kind = AnswerKind::kPoll;
                return true;
            }
            r.phase = 0;
            --r.runLeft;
            return clock(r.runKind == kPairNext ? 1 : 0);
        case kTriple:
            if (r.phase == 1) {
                r.phase = 2;
                answer.kind = AnswerKind::kPoll;
                return true;
            }
            if (r.phase == 2) {
                r.phase = 0;
                --r.runLeft;
            } else {
                r.phase = 1;
            }
            return clock(0);
        case kEmpty:
            --r.runLeft;
            answer.kind = AnswerKind::kPoll;
            return true;
        default:
            --r.runLeft;
            return clock(r.runKind == kNext ? 1 : 0);
    }
}
