// The file layer: names without regard to case, raw reads, atomic replacement, error codes.
#include "platform/system/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "platform/platform.h"
#include "support/fixture.h"

namespace {

class FilesTest : public HeadlessTest {};

}  // namespace

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseExactFirst) {
    WriteFile("title_1.vrn", "lower");
    EXPECT_EQ(ReadFile("Title_1.vrn", kLongestFile),
              std::vector<uint8_t>({'l', 'o', 'w', 'e', 'r'}));
    WriteFile("Title_1.vrn", "exact");
    EXPECT_EQ(ReadFile("Title_1.vrn", kLongestFile),
              std::vector<uint8_t>({'e', 'x', 'a', 'c', 't'}));
    // However the folder happens to list them, beside names of every other case (made after
    // it, as a folder that lists its newest entries first would show them first).
    for (const char* other : {"TITLE_1.VRN", "title_1.VRN", "TITLE_1.vrn", "tITLE_1.vrn",
                              "Title_1.Vrn", "TiTlE_1.vRn", "title_1.vRN"}) {
        WriteFile(other, "another case");
    }
    EXPECT_EQ(ReadFile("Title_1.vrn", kLongestFile),
              std::vector<uint8_t>({'e', 'x', 'a', 'c', 't'}));
    // Replacing a file found under another case keeps its name.
    WriteFile("Save.pal", "old");
    ReplaceFile("save.pal", "new");
    EXPECT_EQ(ReadBack("Save.pal"), "new");
    EXPECT_FALSE(FileExists("save.pal"));
}

// A missing file opened for raw bytes reads as no bytes and is not made: the data folder is
// never written. One line names each missing file, however often it is read.
TEST_F(FilesTest, RawReadOfAMissingFileMakesNothingAndNamesItOnce) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadRawFile("vorna.pal", kLongestFile).empty());
    EXPECT_TRUE(ReadRawFile("vorna.pal", kLongestFile).empty());
    EXPECT_TRUE(ReadRawFile("Menu.pal", 768).empty());
    EXPECT_TRUE(ReadRawFile("menu.pal", 768).empty());
    const auto line = [&](const std::string& name) {
        return "vorna: " + dir + "/" + name + " is missing: its colours are black\n";
    };
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              line("vorna.pal") + line("Menu.pal") + line("menu.pal"));
    EXPECT_FALSE(FileExists("vorna.pal"));
    EXPECT_FALSE(FileExists("Menu.pal"));
    EXPECT_FALSE(FileExists("menu.pal"));
    EXPECT_EQ(ErrorOf([] { ReadFile("missing.scr", kLongestFile); }), 53);
    EXPECT_FALSE(FileExists("missing.scr"));
    // Once there, it is read as any file is.
    WriteFile("Menu.pal", std::string("\x01\x02", 2));
    EXPECT_EQ(ReadRawFile("menu.pal", 768), (std::vector<uint8_t>{1, 2}));
}

// A game started with its standard input closed gets descriptor 0 for the first file it
// opens: that palette is read as any other.
TEST_F(FilesTest, ARawReadOnDescriptorZeroIsRead) {
    WriteFile("Menu.pal", std::string("\x05\x06", 2));
    ::testing::internal::CaptureStderr();  // its file first, so that 0 stays free
    const int input = ::dup(0);
    ASSERT_GE(input, 0);
    ::close(0);
    const std::vector<uint8_t> bytes = ReadRawFile("Menu.pal", 768);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ::dup2(input, 0);
    ::close(input);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(said, "");
}

// A link to nothing under a palette's name is a missing file: nothing is made, neither under
// the name nor where the link points.
TEST_F(FilesTest, ARawReadOfALinkToNothingIsAMissingFile) {
    ASSERT_EQ(::symlink((dir + "/elsewhere/gone.pal").c_str(), (dir + "/vorna.pal").c_str()), 0);
    ::mkdir((dir + "/elsewhere").c_str(), 0755);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadRawFile("vorna.pal", 768).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorna: " + dir + "/vorna.pal is missing: its colours are black\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/vorna.pal"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/elsewhere/gone.pal"));
}

TEST_F(FilesTest, BareNamesOnly) {
    EXPECT_EQ(ErrorOf([] { ReadFile("../vorna.ini", kLongestFile); }), 64);
    EXPECT_EQ(ErrorOf([] { ReplaceFile("sub/vorna.ini", "x"); }), 64);
    EXPECT_EQ(ErrorOf([] { ReadFile("", kLongestFile); }), 64);
}

TEST_F(FilesTest, ReplaceWritesWholeContentAndLeavesNoTemporary) {
    ReplaceFile("vorna.scr", std::string("a\r\nb\0c", 6));
    EXPECT_EQ(ReadBack("vorna.scr"), std::string("a\r\nb\0c", 6));
    ReplaceFile("vorna.scr", "");
    EXPECT_EQ(ReadBack("vorna.scr"), "");
    // Nothing but the file itself is left in the folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(FilesTest, WriteIntoMissingDirectoryFails) {
    UseOneFolder(dir + "/nowhere");
    EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.ini", "x"); }), 53);
    EXPECT_EQ(ErrorOf([] { ReadFile("vorna.ini", kLongestFile); }), 53);
}

TEST(ErrorCodes, SystemErrorsMapToTheGameCodes) {
    struct Case {
        int error;
        int code;
    };
    const Case cases[] = {{ENOENT, 53},  {ENOSPC, 61}, {EFBIG, 61}, {EACCES, 70}, {EROFS, 70},
                          {ENOTDIR, 76}, {EMFILE, 67}, {EIO, 57},   {EISDIR, 75}};
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorCodeFromErrno(c.error), c.code) << c.error;
    }
}

namespace {

std::string scratch;

// The code an operation raises and what it wrote to standard error meanwhile.
template <typename Operation>
std::pair<int, std::string> FailureOf(Operation operation) {
    ::testing::internal::CaptureStderr();
    const int code = operation();
    return {code, ::testing::internal::GetCapturedStderr()};
}

}  // namespace

TEST_F(FilesTest, AFailureNamesTheFileAndTheReasonOnStandardError) {
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    scratch = dir;
    WriteFile("vorna.ini", "[VORNA]\r\n");
    struct Case {
        const char* what;
        int (*operation)();
        int code;
        std::string line;
    };
    const Case cases[] = {
        {"a missing data file",
         [] { return ErrorOf([] { ReadFile("Lev7_1.vrn", kLongestFile); }); }, 53,
         "vorna: cannot read " + dir + "/Lev7_1.vrn: No such file or directory\n"},
        {"a missing score file",
         [] { return ErrorOf([] { ReadFile("vorna.scr", kLongestFile); }); }, 53,
         "vorna: cannot read " + dir + "/vorna.scr: No such file or directory\n"},
        {"a folder the player may not write",
         [] { return RunAsNobody([] { return ErrorOf([] { ReplaceFile("vorna.scr", "x"); }); }); },
         70, "vorna: cannot write " + dir + "/vorna.scr: Permission denied\n"},
        // The limit leaves room for the captured line itself.
        {"a full disk",
         [] {
             return ErrorOfWithFileLimit(200,
                                         [] { ReplaceFile("vorna.scr", std::string(300, 'x')); });
         },
         61, "vorna: cannot write " + dir + "/vorna.scr: File too large\n"},
        {"a folder that is gone",
         [] {
             UseOneFolder(scratch + "/gone");
             const int code = ErrorOf([] { ReplaceFile("vorna.ini", "x"); });
             UseOneFolder(scratch);
             return code;
         },
         53, "vorna: cannot write " + dir + "/gone/vorna.ini: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [code, said] = FailureOf(c.operation);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(said, c.line);
    }
    EXPECT_EQ(ReadBack("vorna.ini"), "[VORNA]\r\n");
    EXPECT_FALSE(FileExists("vorna.scr"));
}

TEST_F(FilesTest, APlayersFolderThatCannotBeMadeIsNamed) {
    WriteFile("home", "a file where the folder should be");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string savedXdg = xdg ? xdg : "";
    ::setenv("XDG_DATA_HOME", (dir + "/home").c_str(), 1);
    ChooseFolders(dir + "/vorna", "", "");
    const auto [code, said] =
        FailureOf([] { return ErrorOf([] { ReadFile("vorna.ini", kLongestFile); }); });
    if (xdg) {
        ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(code, 76);
    EXPECT_EQ(said, "vorna: cannot create " + dir + "/home/vorna: Not a directory\n");
}
