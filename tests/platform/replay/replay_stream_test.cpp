// The replay file's parts on their own: the packed answer stream and the header round trip.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/replay/replay.h"

namespace {

const std::string kLeft("\0K", 2);

// A clock answer of a tick, or a poll of a key ("" for none).
Answer ClockAt(uint32_t ticks) {
    return {AnswerKind::kClock, "", ticks, TicksClock(ticks)};
}
Answer Poll(const std::string& key) {
    return {AnswerKind::kPoll, key, 0, 0.0f};
}

std::string Pack(const std::vector<Answer>& answers, StreamWriter& writer) {
    for (const Answer& a : answers) {
        if (a.kind == AnswerKind::kPoll) {
            WritePoll(writer, a.key);
        } else {
            WriteClock(writer, a.raw);
        }
    }
    FinishStream(writer);
    return writer.bytes;
}

std::vector<Answer> Unpack(const std::string& bytes, uint32_t start) {
    StreamReader reader;
    StartStream(reader, bytes, start);
    std::vector<Answer> answers;
    Answer answer;
    std::string problem;
    while (NextAnswer(reader, answer, problem)) {
        answers.push_back(answer);
    }
    EXPECT_EQ(problem, "");
    return answers;
}

void ExpectSame(const std::vector<Answer>& want, const std::vector<Answer>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].kind, got[i].kind) << "answer " << i;
        EXPECT_EQ(want[i].key, got[i].key) << "answer " << i;
        // The very float the game was given.
        EXPECT_EQ(std::memcmp(&want[i].raw, &got[i].raw, sizeof(float)), 0) << "answer " << i;
    }
}

}  // namespace

TEST(ReplayStream, EveryKindOfAnswerComesBackAsGiven) {
    const uint32_t lastTick = kTicksPerDay - 1;
    struct Case {
        const char* what;
        std::vector<Answer> answers;
    };
    const std::vector<Case> cases = {
        {"polls before any clock", {Poll(""), Poll("x"), ClockAt(1000), Poll("")}},
        {"a dropping piece",
         {ClockAt(5), Poll(""), ClockAt(5), ClockAt(5), Poll(""), ClockAt(5), Poll(""), ClockAt(5),
          ClockAt(5), Poll(""), Poll(""), ClockAt(5)}},
        {"the busy loop of a wait",
         {ClockAt(5), Poll(""), ClockAt(5), Poll(""), ClockAt(6), Poll(""), ClockAt(6)}},
        {"across midnight", {ClockAt(lastTick - 1), ClockAt(lastTick), ClockAt(0), ClockAt(1)}},
        {"a jump across midnight", {ClockAt(lastTick - 3), ClockAt(2)}},
        {"the longest jump, a minute", {ClockAt(7), ClockAt(7 + kLongestClockStep)}},
        {"a jump of a minute across midnight",
         {ClockAt(lastTick - 9), ClockAt(kLongestClockStep - 10)}},
        {"keys of every form",
         {Poll(kLeft), Poll(std::string("\0M", 2)), Poll(std::string("\0H", 2)),
          Poll(std::string("\0P", 2)), Poll(std::string("\0G", 2)), Poll("\r"),
          Poll(std::string(1, '\0')), Poll(std::string("\xE0\x48", 2)), Poll("abc"),
          Poll(std::string("\0", 1) + "\xFF")}},
        {"a reading that is no whole tick", {ClockAt(9), {AnswerKind::kClock, "", 0, 12.3456f}}},
    };
    for (const Case& c : cases) {
        StreamWriter writer;
        const std::string bytes = Pack(c.answers, writer);
        EXPECT_EQ(writer.count, c.answers.size()) << c.what;
        SCOPED_TRACE(c.what);
        ExpectSame(c.answers, Unpack(bytes, writer.startTicks));
    }
}

TEST(ReplayStream, WaitingPacksIntoFewBytes) {
    // A minute of a game waiting for its piece to fall: one empty poll and one reading a tick.
    std::vector<Answer> minute;
    for (uint32_t t = 0; t < 1092; ++t) {
        minute.push_back(Poll(""));
        minute.push_back(ClockAt(60000 + t));
    }
    StreamWriter writer;
    const std::string bytes = Pack(minute, writer);
    EXPECT_LE(bytes.size(), 1092u / 64 + 2);
    ExpectSame(minute, Unpack(bytes, writer.startTicks));
    // A piece dropped down twenty rows, each row two readings around an empty poll.
    std::vector<Answer> drop;
    for (int row = 0; row < 20; ++row) {
        drop.insert(drop.end(), {ClockAt(70), Poll(""), ClockAt(70)});
    }
    StreamWriter dropWriter;
    EXPECT_EQ(Pack(drop, dropWriter).size(), 2u);
    // A run a little longer than a token holds goes on in the next token, a long one (a busy
    // loop within one tick) in one counted token.
    for (const auto& [polls, bytes] :
         {std::pair{40, 2u}, {64, 2u}, {65, 3u}, {100, 3u}, {100000, 5u}}) {
        const std::vector<Answer> answers(polls, Poll(""));
        StreamWriter pollWriter;
        const std::string packed = Pack(answers, pollWriter);
        EXPECT_EQ(packed.size(), bytes) << polls << " polls";
        ExpectSame(answers, Unpack(packed, 0));
    }
    std::vector<Answer> busy;
    for (int i = 0; i < 1000; ++i) {
        busy.insert(busy.end(), {Poll(""), ClockAt(80)});
    }
    StreamWriter busyWriter;
    const std::string packed = Pack(busy, busyWriter);
    EXPECT_EQ(packed.size(), 3u);
    ExpectSame(busy, Unpack(packed, busyWriter.startTicks));
}

// The clock of a game goes on by a tick at a time, a little more where the machine was busy: one
// that jumps for minutes, goes back, or runs for a day is none a game could have had, and a
// player pacing it would stand still that long.
TEST(ReplayStream, AClockThatRunsFurtherThanAGameIsRefused) {
    const std::string jump = "its clock jumps further than a game's goes between two looks";
    const std::string day = "its clock runs on for a day or more";
    std::string ticksOfADay = "\xE5\x04";
    for (uint32_t count = kTicksPerDay; count != 0; count >>= 7) {
        ticksOfADay.push_back(static_cast<char>((count & 0x7F) | (count >= 0x80 ? 0x80 : 0)));
    }
    std::string ticksOfADayLessOne = ticksOfADay;
    ticksOfADayLessOne[2] = static_cast<char>(ticksOfADayLessOne[2] - 1);
    const struct {
        const char* what;
        std::vector<Answer> answers;
        std::string bytes;  // instead of the answers
        std::string problem;
    } cases[] = {
        {"a minute and a tick", {ClockAt(7), ClockAt(7 + kLongestClockStep + 1)}, "", jump},
        {"some hours", {ClockAt(7), ClockAt(7 + 300000)}, "", jump},
        {"back by a tick", {ClockAt(10), ClockAt(9), ClockAt(10)}, "", jump},
        // The first fault is the one named, whatever follows it.
        {"a jump, then an unknown token", {}, "\xE0\xC5\x08\xEA", jump},
        {"a day less a tick in ticks", {}, ticksOfADayLessOne, ""},
        {"a day in ticks", {}, ticksOfADay, day},
        {"a day in steps of a minute",
         {},
         [&] {
             std::string bytes;
             for (uint32_t t = 0; t <= kTicksPerDay / kLongestClockStep; ++t) {
                 bytes += "\xE0\xC4\x08";  // 1092
             }
             return bytes;
         }(),
         day},
    };
    for (const auto& c : cases) {
        StreamWriter writer;
        const std::string bytes = c.bytes.empty() ? Pack(c.answers, writer) : c.bytes;
        StreamReader reader;
        StartStream(reader, bytes, writer.startTicks);
        Answer answer;
        std::string problem;
        uint64_t count = 0;
        while (NextAnswer(reader, answer, problem)) {
            ++count;
        }
        EXPECT_EQ(problem, c.problem) << c.what;
        if (c.problem.empty()) {
            EXPECT_EQ(count, kTicksPerDay - 1u) << c.what;
        }
    }
}

TEST(ReplayStream, BadTokensAreNamed) {
    const struct {
        std::string bytes;
        const char* problem;
    } cases[] = {
        {"\xE0", "a clock step runs past its end"},
        {"\xE0\x80\x80\x80\x80\x01", "a clock step runs past its end"},
        {"\xE0\x01", "a clock step is out of range"},
        {"\xE0\xFF\xFF\x7F", "a clock step is out of range"},
        {"\xE1\x00\x00", "a clock reading is cut off"},
        {std::string("\xE1\x00\x00\xC0\x7F", 5), "a clock reading is no number"},
        {"\xE2", "a keystroke is cut off"},
        {"\xE4\x05"
         "ab",
         "a keystroke is cut off"},
        {std::string("\xE4\x00", 2), "a keystroke is cut off"},
        {"\xEA", "an unknown token"},
        {"\xE5", "a long run of no kind"},
        {"\xE5\x06\x10", "a long run of no kind"},
        {std::string("\xE5\x02\x00", 3), "a long run's count is out of range"},
        {"\xE5\x02\x80", "a long run's count is out of range"},
        {"\xE5\x02\xFF\xFF\xFF\x7F", "a long run's count is out of range"},
    };
    for (const auto& c : cases) {
        StreamReader reader;
        StartStream(reader, c.bytes, 0);
        Answer answer;
        std::string problem;
        // Each bad token is the stream's first: the reading stops there, giving nothing.
        int given = 0;
        while (given < 3 && NextAnswer(reader, answer, problem)) {
            ++given;
        }
        EXPECT_EQ(problem, c.problem) << c.problem;
        EXPECT_EQ(given, 0) << c.problem;
    }
}

TEST(ReplayFile, HeaderRoundTripsAndTheCheckSumCoversEveryByte) {
    Replay replay;
    replay.version = "1.0.0";
    replay.randomState = 0xABCDEF;
    replay.startTicks = 654321;
    replay.settings = "[VORNA]\r\n 3 \r\n";
    replay.files = {{"vorna.pce", 448, 0x1122334455667788ull}, {"Lev3_1.vrn", 32011, 42}};
    StreamWriter writer;
    WriteClock(writer, TicksClock(654321));
    WritePoll(writer, "s");
    FinishStream(writer);
    replay.answers = writer.count;
    replay.stream = writer.bytes;
    replay.pictureDigest = 0xFEDCBA9876543210ull;
    replay.day = "2027-01-02";
    const std::string bytes = EncodeReplay(replay);
    Replay back;
    ASSERT_EQ(DecodeReplay(bytes, back), "");
    EXPECT_EQ(back.day, "2027-01-02");
    EXPECT_EQ(back.version, "1.0.0");
    EXPECT_EQ(back.randomState, 0xABCDEFu);
    EXPECT_EQ(EncodeReplay(back), bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string flipped = bytes;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        EXPECT_NE(DecodeReplay(flipped, back), "") << "byte " << i;
    }
    for (size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_NE(DecodeReplay(std::string_view(bytes).substr(0, length), back), "")
            << length << " bytes";
    }
    EXPECT_EQ(DecodeReplay(bytes + "x", back), "has bytes past its end");
    EXPECT_EQ(DecodeReplay(bytes.substr(0, bytes.size() - 1), back).substr(0, 10), "cut short ");
    EXPECT_EQ(DecodeReplay("GIF89a", back), "not a Vorna replay");
}

// The bytes of a replay with its length and check sum made good again.
static std::string Sealed(std::string bytes) {
    bytes.resize(bytes.size() - 8);
    const size_t total = bytes.size() + 8;
    for (int i = 0; i < 4; ++i) {
        bytes[5 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
    }
    const uint64_t sum = Digest64(bytes.data(), bytes.size());
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<char>((sum >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// Format 2 has the day after the version; the replays of format 1, written before there was a
// game of the day, have none and still play as the ordinary games they are.
TEST(ReplayFile, FormatOneHasNoDayAndIsStillRead) {
    Replay replay;
    replay.version = "1.0.0";
    replay.randomState = 0x123456;
    replay.settings = "[VORNA]\r\n";
    StreamWriter writer;
    WritePoll(writer, "");
    FinishStream(writer);
    replay.answers = writer.count;
    replay.stream = writer.bytes;
    const std::string two = EncodeReplay(replay);
    ASSERT_EQ(two[4], '\2');
    // The day's length right after the version ("1.0.0": its length byte at 9, text 10..14).
    ASSERT_EQ(two[15], '\0');
    std::string one = two;
    one[4] = '\1';
    one.erase(15, 1);
    Replay back;
    ASSERT_EQ(DecodeReplay(Sealed(one), back), "");
    EXPECT_EQ(back.day, "");
    EXPECT_EQ(back.randomState, 0x123456u);
    EXPECT_EQ(back.settings, replay.settings);
    // Format 1 holds no day: the same bytes with one are format 2's, not 1's.
    replay.day = "2027-01-02";
    std::string dayInOne = EncodeReplay(replay);
    dayInOne[4] = '\1';
    EXPECT_NE(DecodeReplay(Sealed(dayInOne), back), "");
    for (const char format : {'\0', '\3', '\xff'}) {
        std::string other = two;
        other[4] = format;
        const std::string number = std::to_string(static_cast<uint8_t>(format));
        EXPECT_EQ(DecodeReplay(Sealed(other), back),
                  "written in replay format " + number + ", this game reads formats 1 and 2");
    }
}
