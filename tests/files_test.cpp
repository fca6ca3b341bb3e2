// The file layer: names without regard to case, raw reads, atomic replacement, error codes.
#include <cerrno>

#include "fixture.h"
#include "platform/common/files.h"
#include "platform/platform.h"
#include "shell/errors.h"

namespace {

// Each FilesTest case runs in the scratch folder HeadlessTest makes for it, so no case sees
// another's files. Input is planted with WriteFile and results are checked with ReadBack and
// FileExists, which go straight to the file system instead of through the layer being tested.
// Failures are compared as the numbers ErrorOf returns.
class FilesTest : public HeadlessTest {};

}  // namespace

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseExactFirst) {
    WriteFile("title_1.vrn", "lower");
    EXPECT_EQ(ReadFile("Title_1.vrn"), std::vector<uint8_t>({'l', 'o', 'w', 'e', 'r'}));
    WriteFile("Title_1.vrn", "exact");
    EXPECT_EQ(ReadFile("Title_1.vrn"), std::vector<uint8_t>({'e', 'x', 'a', 'c', 't'}));
    // Replacing a file found under another case keeps its name.
    WriteFile("Save.pal", "old");
    ReplaceFile("save.pal", "new");
    EXPECT_EQ(ReadBack("Save.pal"), "new");
    // This holds only on a case-sensitive file system, where a second file would be visible under
    // the new spelling.
    EXPECT_FALSE(FileExists("save.pal"));
}

TEST_F(FilesTest, RawReadCreatesAMissingFileEmpty) {
    EXPECT_TRUE(ReadRawFile("vorna.pal").empty());
    EXPECT_TRUE(FileExists("vorna.pal"));
    EXPECT_EQ(ReadBack("vorna.pal"), "");
    // Unlike the raw read, ReadFile reports a missing file and must not create it.
    EXPECT_EQ(ErrorOf([] { ReadFile("missing.scr"); }), 53);
    EXPECT_FALSE(FileExists("missing.scr"));
}

TEST_F(FilesTest, BareNamesOnly) {
    EXPECT_EQ(ErrorOf([] { ReadFile("../vorna.ini"); }), 64);
    EXPECT_EQ(ErrorOf([] { ReplaceFile("sub/vorna.ini", "x"); }), 64);
    EXPECT_EQ(ErrorOf([] { ReadFile(""); }), 64);
}

TEST_F(FilesTest, ReplaceWritesWholeContentAndLeavesNoTemporary) {
    // The explicit length keeps the NUL and the c after it; a bare literal would end at b.
    ReplaceFile("vorna.scr", std::string("a\r\nb\0c", 6));
    EXPECT_EQ(ReadBack("vorna.scr"), std::string("a\r\nb\0c", 6));
    // Empty content must leave none of the earlier six bytes behind.
    ReplaceFile("vorna.scr", "");
    EXPECT_EQ(ReadBack("vorna.scr"), "");
    EXPECT_FALSE(FileExists("vorna.scr.new"));
}

TEST_F(FilesTest, WriteIntoMissingDirectoryFails) {
    UseOneFolder(dir + "/nowhere");
    EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.ini", "x"); }), 53);
    EXPECT_EQ(ErrorOf([] { ReadFile("vorna.ini"); }), 53);
}

TEST(ErrorCodes, SystemErrorsMapToTheGameCodes) {
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {{ENOENT, 53}, {ENOSPC, 61}, {EFBIG, 61}, {EACCES, 70}, {EROFS, 70},
                          {ENOTDIR, 76}, {EMFILE, 67}, {EIO, 57}, {EISDIR, 75}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorCodeFromErrno(c.error), c.code) << c.error;
    }
}
