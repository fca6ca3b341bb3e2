// Start-up: the report, the wait before the graphics mode, the error trap.
#include "fixture.h"
#include "shell/shell.h"

TEST_F(HeadlessTest, Placeholder) { EXPECT_EQ(1, 1); }
