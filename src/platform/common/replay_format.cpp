// The replay file: its header, the packed answer stream, and the check sum that closes it.
//
// The stream is a sequence of one-byte tokens, some with operands. A game spends nearly all
// its time polling for a key (none) and reading the clock (the same tick, or the next one), so
// those come in runs:
//   0x00-0x3F  1-64 times: an empty poll, then the clock one tick on
//   0x40-0x7F  1-64 times: an empty poll, then the clock on the same tick
//   0x80-0x9F  1-32 empty polls
//   0xA0-0xBF  1-32 clock readings on the same tick
//   0xC0-0xDF  1-32 clock readings, each one tick on
//   0xE0 n     the clock n ticks on (n as 7-bit groups, low first, 2 <= n < one day)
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

#include "platform/common/replay.h"
#include "platform/common/screen_memory.h"
#include "platform/platform.h"

namespace {

constexpr char kMagic[4] = {'V', 'R', 'P', '\x1a'};
constexpr size_t kLongestVersion = 32;
constexpr size_t kLongestSettings = 1024;
constexpr size_t kMostFiles = 200;
constexpr size_t kLongestName = 64;
// Some hours of play; more is no game but a machine kept busy for ever.
constexpr uint32_t kMostAnswers = 1u << 25;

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

// Reads the header's fields; each read checks what is left.
struct Cursor {
    std::string_view bytes;
    size_t at = 0;
    bool failed = false;

    uint64_t Number(int size) {
        if (failed || bytes.size() - at < static_cast<size_t>(size)) {
            failed = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            value |= uint64_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
        }
        at += size;
        return value;
    }
    std::string Text(size_t length) {
        if (failed || bytes.size() - at < length) {
            failed = true;
            return {};
        }
        std::string text(bytes.substr(at, length));
        at += length;
        return text;
    }
};

}  // namespace

uint64_t Digest64(const void* data, size_t size, uint64_t seed) {
    const auto* p = static_cast<const uint8_t*>(data);
    uint64_t hash = seed;
    for (size_t i = 0; i < size; ++i) {
        hash = (hash ^ p[i]) * 0x100000001b3ull;
    }
    return hash;
}

uint64_t PictureDigest() {
    const uint64_t frame = Digest64(Screen.frame, sizeof Screen.frame);
    return Digest64(Screen.colours, sizeof Screen.colours, frame);
}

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
    auto clock = [&](uint32_t ahead) {
        r.lastTicks = (r.lastTicks + ahead) % kTicksPerDay;
        answer.kind = AnswerKind::kClock;
        answer.ticks = r.lastTicks;
        answer.raw = TicksClock(r.lastTicks);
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
                    clock(ahead);
                    return true;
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
            clock(r.runKind == kPairNext ? 1 : 0);
            return true;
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
            clock(0);
            return true;
        case kEmpty:
            --r.runLeft;
            answer.kind = AnswerKind::kPoll;
            return true;
        default:
            --r.runLeft;
            clock(r.runKind == kNext ? 1 : 0);
            return true;
    }
}

std::string EncodeReplay(const Replay& replay) {
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kReplayFormat));
    Put(out, 0, 4);  // the whole length, filled in below
    out.push_back(static_cast<char>(replay.version.size()));
    out += replay.version;
    Put(out, replay.randomState, 4);
    Put(out, static_cast<uint32_t>(replay.startTicks), 4);
    Put(out, replay.settings.size(), 2);
    out += replay.settings;
    out.push_back(static_cast<char>(replay.files.size()));
    for (const ReplayDataFile& file : replay.files) {
        out.push_back(static_cast<char>(file.name.size()));
        out += file.name;
        Put(out, file.reach, 4);
        Put(out, file.digest, 8);
    }
    Put(out, replay.answers, 4);
    Put(out, replay.stream.size(), 4);
    out += replay.stream;
    Put(out, replay.pictureDigest, 8);
    const size_t total = out.size() + 8;
    for (int i = 0; i < 4; ++i) {
        out[5 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    }
    Put(out, Digest64(out.data(), out.size()), 8);
    return out;
}

std::string DecodeReplay(std::string_view bytes, Replay& replay) {
    replay = Replay{};
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return "not a Vorna replay";
    }
    Cursor in{bytes, sizeof kMagic};
    const auto format = in.Number(1);
    const auto total = static_cast<size_t>(in.Number(4));
    if (in.failed) {
        return "cut short";
    }
    if (format != kReplayFormat) {
        return "written in replay format " + std::to_string(format) + ", this game reads format " +
               std::to_string(kReplayFormat);
    }
    if (bytes.size() < total) {
        return "cut short (" + std::to_string(bytes.size()) + " of its " + std::to_string(total) +
               " bytes)";
    }
    if (bytes.size() > total) {
        return "has bytes past its end";
    }
    if (total < in.at + 8 ||
        Digest64(bytes.data(), total - 8) != Cursor{bytes, total - 8}.Number(8)) {
        return "damaged (its check sum does not match)";
    }
    in.bytes = bytes.substr(0, total - 8);
    auto malformed = [](const std::string& what) { return "malformed: " + what; };
    const auto versionLength = in.Number(1);
    if (versionLength > kLongestVersion) {
        return malformed("the version is too long");
    }
    replay.version = in.Text(versionLength);
    replay.randomState = static_cast<uint32_t>(in.Number(4));
    replay.startTicks = static_cast<int32_t>(in.Number(4));
    if (replay.randomState > 0xFFFFFF || replay.startTicks < 0 ||
        replay.startTicks >= kTicksPerDay) {
        return malformed("the start state is out of range");
    }
    const auto settingsLength = in.Number(2);
    if (settingsLength > kLongestSettings) {
        return malformed("the settings are too long");
    }
    replay.settings = in.Text(settingsLength);
    const auto files = in.Number(1);
    if (files > kMostFiles) {
        return malformed("too many data files");
    }
    for (uint64_t i = 0; i < files && !in.failed; ++i) {
        ReplayDataFile file;
        const auto nameLength = in.Number(1);
        if (nameLength == 0 || nameLength > kLongestName) {
            return malformed("a data file's name has a wrong length");
        }
        file.name = in.Text(nameLength);
        if (file.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
            file.name == "." || file.name == "..") {
            return malformed("a data file's name is no bare name");
        }
        file.reach = static_cast<uint32_t>(in.Number(4));
        if (file.reach > kLongestFile + 1) {
            return malformed("a data file's length is out of range");
        }
        file.digest = in.Number(8);
        replay.files.push_back(file);
    }
    replay.answers = static_cast<uint32_t>(in.Number(4));
    if (replay.answers > kMostAnswers) {
        return malformed("it names more answers than hours of play give");
    }
    const auto streamLength = in.Number(4);
    replay.stream = in.Text(streamLength);
    replay.pictureDigest = in.Number(8);
    if (in.failed) {
        return malformed("a length runs past the end");
    }
    if (in.at != in.bytes.size()) {
        return malformed("bytes between its fields");
    }
    // Every token read once here, so a game played from it never meets a bad one.
    StreamReader reader;
    StartStream(reader, replay.stream, static_cast<uint32_t>(replay.startTicks));
    Answer answer;
    std::string problem;
    uint64_t count = 0;
    while (count <= replay.answers && NextAnswer(reader, answer, problem)) {
        ++count;
    }
    if (!problem.empty()) {
        return malformed(problem);
    }
    if (count != replay.answers) {
        return malformed("it holds " + std::to_string(count) + " answers, not the " +
                         std::to_string(replay.answers) + " it names");
    }
    return "";
}
