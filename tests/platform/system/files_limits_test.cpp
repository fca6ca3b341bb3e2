// Hostile files and a machine short of memory: huge files, pipes, folders and devices under the
// game's names, a failed allocation, a stop signal.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>

#include "display/display.h"
#include "frontend/frontend.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "shell/globals.h"
#include "shell/shell.h"
#include "support/fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VORNA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNA_ADDRESS_SANITIZER 1
#endif
#endif

namespace fs = std::filesystem;

namespace {

// The sanitizer reserves terabytes of address space, so no address-space limit can hold it.
bool CanLimitMemory() {
#ifdef VORNA_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

// Limits this process's address space to what it uses now and `extra` bytes more.
void LimitMemory(size_t extra) {
    size_t pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    const rlimit limit{pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + extra, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) {
        ::_exit(98);
    }
}

// Runs `body` in a child process, ended by an alarm after `seconds`; returns its exit status,
// 250 when an exception escaped it, or 128 + the signal that ended it (142 when the alarm went
// off).
int InChild(int (*body)(), unsigned seconds) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        int status = 0;
        try {
            status = body();
        } catch (...) {
            status = 250;  // anything escaping, say std::bad_alloc
        }
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LimitsTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        InitTables();
        WriteData();
    }
    // Good files under every name the readers below read.
    void WriteData() {
        WritePicture("Title", 77);
        WriteFile("vorna.ini", "[VORNA]\r\n 1 , 0 , -1 , -1 \r\n");
        WriteFile("vorna.pce", std::string(448, '1'));
        WriteTestStartPalette();
        WriteFile("save.pal", std::vector<uint8_t>(768, 9));
        WriteFile("vorna.scr", "");
    }
    // The file made `size` bytes long with nothing written: a sparse file takes no room.
    void Sparse(const std::string& name, off_t size) {
        const int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
};

// What each of the game's readers makes of a file; the code it raises.
struct Reader {
    const char* name;
    int (*read)();
};
const Reader kReaders[] = {
    {"vorna.ini", [] { return ErrorOf([] { ReadSettings(); }); }},
    {"vorna.scr",
     [] {
         return ErrorOf([] {
             HighScoreTable table{};
             ReadHighScores(table);
         });
     }},
    {"vorna.pce", [] { return ErrorOf([] { InitPieces(); }); }},
    {"vorna.pal", [] { return ErrorOf([] { InitVGA(); }); }},
    {"Title.pal", [] { return ErrorOf([] { LoadScreen(1); }); }},
    {"Title_1.vrn", [] { return ErrorOf([] { LoadScreen(1); }); }},
    {"save.pal",
     [] {
         headless::TypeKey("x");  // the cycling ends at the first key
         return ErrorOf([] { CyclePalette("save.pal"); });
     }},
};

const Reader* current = nullptr;

// Three settings, then blanks up to where the fourth, -1234, has only "-12" within the bytes a
// file can have.
std::string CutNumber() {
    std::string text = "[VORNA]\r\n 7 , 3 , 0 , ";
    text.resize(32011 - 3, ' ');
    return text + "-1234\r\n";
}

}  // namespace

TEST_F(LimitsTest, AHugeFileIsReadOnlyAsFarAsItsFormatReaches) {
    if (!CanLimitMemory()) {
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    }
    // Four gigabytes of nothing under each name: a bad text file (62), shapes without a block
    // (62), black palettes, a picture of width 0 (5); each read in a child process that has
    // 64 MB to spare and five seconds.
    const int expected[] = {62, 62, 62, 0, 0, 5, 0};
    for (size_t i = 0; i < std::size(kReaders); ++i) {
        SCOPED_TRACE(kReaders[i].name);
        fs::remove(dir + "/" + kReaders[i].name);
        Sparse(kReaders[i].name, off_t{4} << 30);
        current = &kReaders[i];
        EXPECT_EQ(InChild(
                      [] {
                          LimitMemory(64 << 20);
                          return current->read();
                      },
                      5),
                  expected[i]);
        WriteData();
    }
}

TEST_F(LimitsTest, BytesPastTheFormatsReachAreNeverLookedAt) {
    // A picture with gigabytes after the block it declares loads as the block.
    // Built at its full size first: growing a short list trips a false bounds warning of g++ 12
    // at -O3.
    std::vector<uint8_t> half(11 + 32000, 55);
    const uint8_t blockHeader[] = {0xFD, 0, 0, 0, 0, 0x04, 0x7D, 0x00, 0x0A, 100, 0};
    std::copy(std::begin(blockHeader), std::end(blockHeader), half.begin());
    WriteFile("Title_2.vrn", half);
    Sparse("Title_2.vrn", off_t{3} << 30);
    LoadScreen(1);
    EXPECT_EQ(headless::Pixel(0, 0), 77);
    EXPECT_EQ(headless::Pixel(319, 199), 55);

    struct Case {
        const char* what;
        std::string settings;
        int code;
    };
    const std::string values = " 7 , 3 , 0 , -1 \r\n";
    const std::string header = "[VORNA]\r\n";
    const size_t room = 32011 - header.size() - values.size();
    const Case cases[] = {
        {"values ending at the last byte a file can have", header + std::string(room, ' ') + values,
         0},
        {"the same with anything after it", header + std::string(room, ' ') + values + "junk", 0},
        {"values that begin past it", header + std::string(room + 1, ' ') + values, 62},
        {"a header line past it", std::string(40000, '[') + "\r\n" + values, 62},
        {"a number cut by it", CutNumber(), 62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile("vorna.ini", c.settings);
        StartLevel = 0;
        EXPECT_EQ(ErrorOf([] { ReadSettings(); }), c.code);
        if (c.code == 0) {
            EXPECT_EQ(StartLevel, 7);
            EXPECT_EQ(LevelFades, -1);
        }
    }
    // A score file of ten entries whose first name runs on and on.
    WriteFile("vorna.scr", std::string(50000, 'n') + "\r\n 5 \r\n");
    EXPECT_EQ(ErrorOf([] {
                  HighScoreTable table{};
                  ReadHighScores(table);
              }),
              62);
}

TEST_F(LimitsTest, APipeAFolderOrADeviceUnderADataNameIsRefusedAtOnce) {
    struct Kind {
        const char* what;
        void (*make)(const std::string& path);
    };
    const Kind kinds[] = {
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); }},
        // A device of the test's own: no test points a game's file at the machine's.
        {"a link to a device",
         [](const std::string& path) {
             const std::string device = path + ".zero";
             if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) != 0) {
                 ASSERT_EQ(::mkfifo(device.c_str(), 0666), 0);
             }
             ASSERT_EQ(::symlink(device.c_str(), path.c_str()), 0);
         }},
    };
    for (const Kind& kind : kinds) {
        for (const Reader& reader : kReaders) {
            SCOPED_TRACE(std::string(kind.what) + " as " + reader.name);
            fs::remove(dir + "/" + reader.name);
            kind.make(dir + "/" + reader.name);
            current = &reader;
            // A reader that waited on the pipe would be ended by the alarm: 142.
            EXPECT_EQ(InChild([] { return current->read(); }, 5), 75);
            fs::remove(dir + "/" + reader.name);
            fs::remove(dir + "/" + reader.name + ".zero");
            WriteData();
        }
    }
}

TEST_F(LimitsTest, AFailedAllocationEndsInTheReportWithCode7) {
    if (!CanLimitMemory()) {
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    }
    CopyGameData();
    const int status = InChild(
        [] {
            LimitMemory(64 << 20);
            // Somewhere in the title screen the game wants more memory than there is.
            headless::SetPollHook([] {
                std::vector<uint8_t> tooMuch(size_t{256} << 20);
                tooMuch[0] = 1;
            });
            const int code = RunVorna();
            return code == 7 && headless::ConsoleRow(1) == "Error Num:  7" ? 0 : 1;
        },
        20);
    EXPECT_EQ(status, 0);
}

TEST_F(LimitsTest, AStopThatBreaksOffACallEndsTheProgramAsAStop) {
    CopyGameData();
    // A stop signal arrives while the game waits in a call, and the call fails because of it.
    headless::SetPollHook([] {
        headless::RequestStop();
        RaiseError(kPathFileAccessError);
    });
    EXPECT_EQ(RunVorna(), 0);
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(headless::ConsoleRow(row).find("Error Num"), std::string::npos) << row;
    }
}

// A file-size limit (ulimit -f) as the player's shell sets it, with the signal the system sends
// at the limit left as a new process gets it: a save past the limit is a full disk (61), said
// on standard error, with the old file whole and no temporary left; the game is not ended by
// the signal.
TEST_F(LimitsTest, ASaveOverTheFileSizeLimitIsAFullDisk) {
    WriteFile("vorna.ini", "[VORNA]\r\n 3 , 0 , -1 , -1 \r\n");
    const int status = InChild(
        [] {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 1024;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::testing::internal::CaptureStderr();
            const int code = ErrorOf([] { ReplaceFile("vorna.ini", std::string(5000, 'x')); });
            const std::string said = ::testing::internal::GetCapturedStderr();
            return code == 61 && said.find("vorna: cannot write ") == 0 &&
                           said.find("vorna.ini: File too large\n") != std::string::npos
                       ? 0
                       : 1;
        },
        10);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBack("vorna.ini"), "[VORNA]\r\n 3 , 0 , -1 , -1 \r\n");
    EXPECT_TRUE(HiddenEntries().empty());
}
