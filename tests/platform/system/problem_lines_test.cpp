// The game's own last lines, kept for the error box of a program whose standard error leads
// nowhere (a Windows game started from the Start menu has none at all).
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/shell.h"
#include "support/fixture.h"

namespace {

class ProblemLinesTest : public HeadlessTest {};

TEST_F(ProblemLinesTest, TheLastSixLinesAreKeptEscapedTheOldestDropped) {
    ::testing::internal::CaptureStderr();
    for (int i = 1; i <= 8; ++i) {
        ReportProblem("line " + std::to_string(i) + (i == 8 ? "\x1b[2J" : ""));
    }
    const std::string written = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> expected{"vorna: line 3", "vorna: line 4", "vorna: line 5",
                                            "vorna: line 6", "vorna: line 7",
                                            "vorna: line 8\\x1b[2J"};
    EXPECT_EQ(RecentProblemLines(), expected);
    // Standard error still has every line, whole.
    EXPECT_NE(written.find("vorna: line 1\n"), std::string::npos);
    EXPECT_NE(written.find("vorna: line 8\\x1b[2J\n"), std::string::npos);
}

TEST_F(ProblemLinesTest, AFileFaultLeavesItsWholeLineLast) {
    ::testing::internal::CaptureStderr();
    ReportProblem("an earlier line");
    WriteFile("vorna.ini", "[VORNA]\r\n99999\r\n");
    EXPECT_EQ(ErrorOf([] { ReadSettings(); }), 6);
    ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = RecentProblemLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "vorna: an earlier line");
    const std::string& last = lines.back();
    EXPECT_EQ(last.rfind("vorna: ", 0), 0u) << last;
    EXPECT_NE(last.find("vorna.ini: line 2: \"99999\" does not fit -32768..32767"),
              std::string::npos)
        << last;
    EXPECT_NE(last.find(dir.substr(dir.find_last_of("/\\") + 1)), std::string::npos) << last;
}

}  // namespace
