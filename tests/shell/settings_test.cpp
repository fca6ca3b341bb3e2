// The settings file: exact bytes written, what the reader accepts, the failures.
#include "base/errors.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

// Nine bytes of header line, then three values each padded to a zone of 14, then the last value
// with one blank and CR LF: 9 + 3 * 14 + 5 = 56. A number of zero or more has a blank where the
// minus sign would stand.
const std::string kDefaults =
    "[VORNA]\r\n"
    " 1            "
    " 0            "
    "-1            "
    "-1 \r\n";

class SettingsTest : public HeadlessTest {};

}  // namespace

TEST_F(SettingsTest, DefaultsWriteTheFiftySixByteFile) {
    StartLevel = 1;
    StartLines = 0;
    SoundOn = -1;
    LevelFades = -1;
    WriteSettings();
    EXPECT_EQ(ReadBack("vorna.ini"), kDefaults);
    EXPECT_EQ(ReadBack("vorna.ini").size(), 56u);
}

TEST_F(SettingsTest, TwoDigitValuesFillTheirZones) {
    // A second digit takes one blank from the padding, so the next value still starts 14 bytes
    // further on.
    StartLevel = 30;
    StartLines = 14;
    SoundOn = 0;
    LevelFades = -1;
    WriteSettings();
    EXPECT_EQ(ReadBack("vorna.ini"),
              "[VORNA]\r\n"
              " 30           "
              " 14           "
              " 0            "
              "-1 \r\n");
}

TEST_F(SettingsTest, ReadsValuesSeparatedByCommasBlanksOrLines) {
    // A comma with blanks around it counts as one separator, so "3 ,0" gives two values and no
    // empty one between them. The third file also shows that the last value may end at the end of
    // the file, without CR LF.
    const char* files[] = {
        "[VORNA]\r\n5,3,0,-1\r\n",
        "[VORNA]\r\n5\r\n3\r\n0\r\n-1\r\n",
        "[VORNA]\r\n   5   3 ,0   -1",
        "[VORNA]\r\n 5             3             0            -1 \r\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        WriteFile("vorna.ini", file);
        ReadSettings();
        EXPECT_EQ(StartLevel, 5);
        EXPECT_EQ(StartLines, 3);
        EXPECT_EQ(SoundOn, 0);
        EXPECT_EQ(LevelFades, -1);
    }
    EXPECT_TRUE(headless::ConsoleTranscript().empty());
}

TEST_F(SettingsTest, ValuesAreStoredAsReadWithoutLimits) {
    // Each of these lies outside what the game plays with or the options screen writes; correcting
    // them is not the reader's work.
    WriteFile("vorna.ini", "[VORNA]\r\n40,-3,1,7\r\n");
    ReadSettings();
    EXPECT_EQ(StartLevel, 40);
    EXPECT_EQ(StartLines, -3);
    EXPECT_EQ(SoundOn, 1);
    EXPECT_EQ(LevelFades, 7);
}

TEST_F(SettingsTest, WrongHeaderGivesDefaultsAndTheInvalidLine) {
    // The header must match in case and in length, so one blank before or after it is enough to
    // refuse the file. An empty first line is a wrong header too, not an error.
    const char* files[] = {
        "[vorna]\r\n5,3,0,0\r\n",
        "[VORNA] \r\n5,3,0,0\r\n",
        " [VORNA]\r\n5,3,0,0\r\n",
        "[VORNA]\n5\n3\n0\n0\n",  // LF alone ends no line: the header line is the whole file
        "\r\n",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // The transcript is compared whole below, so each file needs a console without the lines
        // of the one before.
        headless::Reset(dir);
        // 9 is none of the defaults, so the checks pass only if the reader assigns all four
        // values.
        StartLevel = StartLines = SoundOn = LevelFades = 9;
        WriteFile("vorna.ini", file);
        ReadSettings();
        EXPECT_EQ(StartLevel, 1);
        EXPECT_EQ(StartLines, 0);
        EXPECT_EQ(SoundOn, -1);
        EXPECT_EQ(LevelFades, -1);
        EXPECT_EQ(headless::ConsoleTranscript(), std::vector<std::string>{"Invalid vorna.ini file"});
        EXPECT_EQ(ReadBack("vorna.ini"), file);  // the file is left as it was
    }
}

TEST_F(SettingsTest, FailuresRaiseTheirCodes) {
    struct Case {
        const char* what;
        // An empty string still makes a file, so "missing" and "empty" are different cases with
        // different codes, 53 and 62.
        const char* content;  // nullptr: no file
        int code;
    };
    const Case cases[] = {
        {"missing", nullptr, 53},
        {"empty", "", 62},
        {"header only", "[VORNA]\r\n", 62},
        {"three values", "[VORNA]\r\n1,0,-1\r\n", 62},
        {"too large", "[VORNA]\r\n1,0,-1,32768\r\n", 6},
        {"too small", "[VORNA]\r\n-32769,0,-1,-1\r\n", 6},
        {"far too large", "[VORNA]\r\n99999999999999,0,-1,-1\r\n", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the file of the previous case, or one already in the directory, could stand
        // in for a missing one.
        std::remove((dir + "/vorna.ini").c_str());
        if (c.content) {
            WriteFile("vorna.ini", std::string(c.content));
        }
        EXPECT_EQ(ErrorOf(ReadSettings), c.code);
        EXPECT_EQ(FileExists("vorna.ini"), c.content != nullptr);  // nothing creates it
    }
    // Both ends of the signed 16-bit range still read without error; one step beyond either gives
    // 6 above.
    WriteFile("vorna.ini", "[VORNA]\r\n-32768,32767,0,0\r\n");
    ReadSettings();
    EXPECT_EQ(StartLevel, -32768);
    EXPECT_EQ(StartLines, 32767);
}

// A limit on file sizes is POSIX's (setrlimit).
#ifndef _WIN32
TEST_F(SettingsTest, FailedWriteLeavesThePreviousFileIntact) {
    WriteFile("vorna.ini", kDefaults);
    // All four values differ from the defaults on disk, so any part of the new text in the old
    // file would show.
    StartLevel = 12;
    StartLines = 4;
    SoundOn = 0;
    LevelFades = 0;
    // A write that really fails part way, as on a full disk.
    const int code = ErrorOfWithFileLimit(20, WriteSettings);
    EXPECT_EQ(code, 61);
    EXPECT_EQ(ReadBack("vorna.ini"), kDefaults);
    EXPECT_TRUE(HiddenEntries().empty());  // no temporary file left behind
    // And once the disk has room again the same write goes through.
    WriteSettings();
    // Nothing sets the globals again in between: the failed write must have left them as they
    // were.
    EXPECT_EQ(ReadBack("vorna.ini"),
              "[VORNA]\r\n"
              " 12           "
              " 4            "
              " 0            "
              " 0 \r\n");
}
#endif
