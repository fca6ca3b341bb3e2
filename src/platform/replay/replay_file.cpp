// The replay file: its header, the answer stream it carries (replay_stream.cpp), and the check
// sum that closes it; and the digests of data files and pictures.
#include <cstring>

#include "platform/memory/screen_memory.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"

namespace {

// Four plain chars with no closing zero, so sizeof gives exactly 4, and building a string from it
// needs the explicit length.
constexpr char kMagic[4] = {'V', 'R', 'P', '\x1a'};
constexpr size_t kLongestVersion = 32;
// These bounds are enforced on reading only; EncodeReplay writes whatever it is given. EndGame
// decodes each replay it has just encoded, which is where settings that are too long come to
// light.
constexpr size_t kLongestDay = 10;  // "2027-01-02"
constexpr size_t kLongestSettings = 1024;
constexpr size_t kMostFiles = 200;
constexpr size_t kLongestName = 64;
// Some hours of play; more is no game but a machine kept busy for ever.
constexpr uint32_t kMostAnswers = 1u << 25;

// Lowest byte first whatever the machine's own order, and bits above the asked width are dropped:
// Put(out, 0x0102, 2) appends 02 then 01. Cursor::Number reads the same order back.
void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Reads the header's fields; each read checks what is left.
struct Cursor {
    std::string_view bytes;
    size_t at = 0;
    // Once set it stays set: later reads give 0 or "" and leave `at` alone, so DecodeReplay can
    // read several fields and test this once afterwards.
    bool failed = false;

    uint64_t Number(int size) {
        // `at` never passes the end, so the subtraction cannot wrap. Comparing `at + size` with
        // the end instead could wrap for a huge length.
        if (failed || bytes.size() - at < static_cast<size_t>(size)) {
            failed = true;
            return 0;
        }
        uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            // The byte goes through uint8_t first because a signed char of 0x80 or more would fill
            // the higher bits with ones, and is widened to 64 bits before a shift that can reach
            // 56.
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

// With size 0 the seed comes back and the pointer is not read, so CheckReplayFits may pass nullptr
// for the digest of no bytes.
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
    // The frame's digest is the seed here, which gives the same value as one digest over the frame
    // followed by the colours.
    return Digest64(Screen.colours, sizeof Screen.colours, frame);
}

// The order and widths of the fields must match the reads in DecodeReplay; a change to either
// needs the other changed and a new format number.
std::string EncodeReplay(const Replay& replay) {
    std::string out(kMagic, sizeof kMagic);
    out.push_back(static_cast<char>(kReplayFormat));
    Put(out, 0, 4);  // the whole length, filled in below
    out.push_back(static_cast<char>(replay.version.size()));
    out += replay.version;
    out.push_back(static_cast<char>(replay.day.size()));
    out += replay.day;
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
    // The 8 is the check sum still to come. The length sits at offset 5, after four magic bytes
    // and the format byte, and is filled in before the digest is taken because the check sum
    // covers it too.
    const size_t total = out.size() + 8;
    for (int i = 0; i < 4; ++i) {
        out[5 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    }
    Put(out, Digest64(out.data(), out.size()), 8);
    return out;
}

// On failure `replay` may be left partly filled, so its fields count only when "" is returned.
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
    // Format 1 replays are ordinary games without the day field; they play as they always did.
    if (format != 1 && format != kReplayFormat) {
        return "written in replay format " + std::to_string(format) +
               ", this game reads formats 1 and " + std::to_string(kReplayFormat);
    }
    if (bytes.size() < total) {
        return "cut short (" + std::to_string(bytes.size()) + " of its " + std::to_string(total) +
               " bytes)";
    }
    if (bytes.size() > total) {
        return "has bytes past its end";
    }
    // The first test keeps `total - 8` from wrapping when the file names a tiny length: with 9
    // bytes read so far, anything under 17 is refused.
    if (total < in.at + 8 ||
        Digest64(bytes.data(), total - 8) != Cursor{bytes, total - 8}.Number(8)) {
        return "damaged (its check sum does not match)";
    }
    // The check sum is cut off so that no field can read into it; `at` still holds because the
    // start has not moved.
    in.bytes = bytes.substr(0, total - 8);
    auto malformed = [](const std::string& what) { return "malformed: " + what; };
    const auto versionLength = in.Number(1);
    if (versionLength > kLongestVersion) {
        return malformed("the version is too long");
    }
    replay.version = in.Text(versionLength);
    if (format >= 2) {
        const auto dayLength = in.Number(1);
        if (dayLength > kLongestDay) {
            return malformed("its day is no date");
        }
        replay.day = in.Text(dayLength);
        if (!in.failed && !replay.day.empty() && !IsDayText(replay.day)) {
            return malformed("its day is no date");
        }
    }
    replay.randomState = static_cast<uint32_t>(in.Number(4));
    // A stored value of 2^31 or more turns negative in this cast and is refused by the test below.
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
        // The explicit length 3 keeps the zero byte in the set; without it the string would end
        // before it. CheckReplayFits opens these names, so a path must not get through.
        if (file.name.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
            file.name == "." || file.name == "..") {
            return malformed("a data file's name is no bare name");
        }
        // The game reads its data for a game, never the player's own files.
        if (IsPlayerFileName(file.name)) {
            return malformed("its data files name " + file.name + ", a file of the player's");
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
    // Tested before the position check, since a failed read leaves `at` short of the end and would
    // be reported as stray bytes.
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
    // The `<=` lets the count go one past the named number, enough to show a surplus without
    // reading it all: with 5 named and 9 held it stops at 6, with 3 held at 3.
    while (count <= replay.answers && NextAnswer(reader, answer, problem)) {
        ++count;
    }
    // NextAnswer returns false both at the end and at a bad token; only `problem` tells them
    // apart, so it is looked at before the count.
    if (!problem.empty()) {
        return malformed(problem);
    }
    if (count != replay.answers) {
        return malformed("it holds " + std::to_string(count) + " answers, not the " +
                         std::to_string(replay.answers) + " it names");
    }
    return "";
}
