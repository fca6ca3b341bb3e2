// The system calls of a save, watched and made to fail: their order, a full disk at the flush,
// an interrupted write, a rename the system refuses. Whatever fails, the old file stays whole
// and no temporary file is left.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"
#include "platform/system/files.h"
#include "platform/system/system_calls.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    std::string name;
    std::string path;
    bool operator==(const Call&) const = default;
};

// What the hook saw, and the one call it makes fail.
std::vector<Call> calls;
struct Fault {
    std::string call;  // "" for none
    int error = 0;
    int times = 0;  // how many of those calls fail; then they go through
    int after = 0;  // how many of them go through before the first that fails
} fault;

int Watch(const char* call, const std::string& path) {
    calls.push_back({call, path});
    if (fault.call == call && fault.after > 0) {
        --fault.after;
    } else if (fault.times > 0 && fault.call == call) {
        --fault.times;
        return fault.error;
    }
    return 0;
}

class FaultsTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        calls.clear();
        fault = Fault{};
        WatchSystemCalls = Watch;
    }
    void TearDown() override {
        WatchSystemCalls = nullptr;
        HeadlessTest::TearDown();
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The calls that concern the temporary file (its path has the game's marker), the saved
    // file or its folder, in their order, each as "call what".
    std::vector<std::string> SaveCalls(const std::string& file) {
        std::vector<std::string> seen;
        for (const Call& call : calls) {
            std::string what;
            if (call.path.find(kTemporaryMarker) != std::string::npos) {
                what = "temporary";
            } else if (call.path == dir + "/" + file) {
                what = file;
            } else if (call.path == dir) {
                what = "folder";
            } else {
                continue;
            }
            // The writes of one save are one step, however the system cuts them.
            const std::string step = call.name + " " + what;
            if (seen.empty() || seen.back() != step) {
                seen.push_back(step);
            }
        }
        return seen;
    }
};

}  // namespace

TEST_F(FaultsTest, ASaveFlushesItsTemporaryBeforeTheRename) {
    WriteFile("vorna.scr", "the old table");
    ReplaceFile("vorna.scr", "the new table");
    EXPECT_EQ(ReadBack("vorna.scr"), "the new table");
    const std::vector<std::string> expected = {
        "mkostemp temporary", "fchmod temporary", "write temporary",
        "fsync temporary",    "close temporary",  "rename vorna.scr",
        "open folder",        "fsync folder",     "close folder",
    };
    EXPECT_EQ(SaveCalls("vorna.scr"), expected);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"vorna.scr"}));
}

TEST_F(FaultsTest, AFailedCallLeavesTheOldFileWholeAndNoTemporary) {
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    struct Case {
        const char* call;
        int error;
        int code;  // 0: the save goes through
        const char* reason;
    };
    const Case cases[] = {
        {"fsync", ENOSPC, 61, "No space left on device"},
        {"fsync", EIO, 57, "Input/output error"},
        {"write", ENOSPC, 61, "No space left on device"},
        {"write", EDQUOT, 61, "Disk quota exceeded"},
        {"rename", EIO, 57, "Input/output error"},
        {"rename", EPERM, 70, "Operation not permitted"},
        // A network file system may tell of a lost write only when the file is closed.
        {"close", EIO, 57, "Input/output error"},
        {"mkostemp", EACCES, 70, "Permission denied"},
        {"mkostemp", EROFS, 70, "Read-only file system"},
        {"fchmod", EPERM, 70, "Operation not permitted"},
        // A signal that breaks off a call that is no stop: tried again.
        {"write", EINTR, 0, ""},
        {"fsync", EINTR, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::strerror(c.error));
        WriteFile("vorna.scr", "the old table");
        fault = {c.call, c.error, 1};
        ::testing::internal::CaptureStderr();
        const int code = ErrorOf([] { ReplaceFile("vorna.scr", "the new table"); });
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(fault.times, 0) << "the call was never made";
        if (c.code == 0) {
            EXPECT_EQ(ReadBack("vorna.scr"), "the new table");
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(ReadBack("vorna.scr"), "the old table");
            EXPECT_EQ(said, "vorna: cannot write " + dir + "/vorna.scr: " + c.reason + "\n");
        }
        EXPECT_EQ(Entries(), (std::vector<std::string>{"vorna.scr"}));
    }
}

TEST_F(FaultsTest, AStopThatBreaksOffASaveLeavesTheOldFileAndNoTemporary) {
    // A read broken off by the stop ends the program too, rather than reading on.
    for (const char* call : {"write", "fsync", "read"}) {
        SCOPED_TRACE(call);
        WriteFile("vorna.ini", "the old settings");
        headless::RequestStop();
        fault = {call, EINTR, 1};
        int status = -1;  // none: the program went on
        try {
            if (std::string(call) == "read") {
                ReadFile("vorna.ini", kLongestFile);
            } else {
                ReplaceFile("vorna.ini", "new settings");
            }
        } catch (const ProgramExit& exit) {
            status = exit.status;
        }
        // As every stop ends: with status 0.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fault.times, 0) << "the call was never made";
        EXPECT_EQ(ReadBack("vorna.ini"), "the old settings");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"vorna.ini"}));
        headless::Reset(dir);
    }
}

namespace {
std::string scratch;
}  // namespace

// As in a shared folder with the sticky bit (/tmp, a family's save folder): the player may
// write another user's file but not rename over it, and the system says so at the rename.
TEST_F(FaultsTest, ARenameTheSystemRefusesEndsIn70WithTheOldFileWhole) {
    WatchSystemCalls = nullptr;
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string shared = dir + "/shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFile("shared/vorna.scr", "root's table");
    ASSERT_EQ(::chmod((shared + "/vorna.scr").c_str(), 0666), 0);
    scratch = shared;
    const int status = RunAsNobody([] {
        UseOneFolder(scratch);
        ::testing::internal::CaptureStderr();
        const int code = ErrorOf([] { ReplaceFile("vorna.scr", "nobody's table"); });
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (said != "vorna: cannot write " + scratch + "/vorna.scr: Operation not permitted\n") {
            return 1;
        }
        return code;
    });
    EXPECT_EQ(status, 70);
    EXPECT_EQ(ReadBack("shared/vorna.scr"), "root's table");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(shared)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{"vorna.scr"}));
}

TEST_F(FaultsTest, ANewFileNeverTakesANameThatIsTaken) {
    // Planted where the picture will go: a link to a file of the player's, and the name the
    // second picture of the same second would take.
    WriteFile("victim", "the player's own");
    ASSERT_EQ(::symlink((dir + "/victim").c_str(), (dir + "/shot.png").c_str()), 0);
    WriteFile("shot-2.png", "an older picture");
    EXPECT_EQ(WriteNewPlayerFile("shot", ".png", "picture"), dir + "/shot-3.png");
    EXPECT_EQ(ReadBack("shot-3.png"), "picture");
    EXPECT_EQ(ReadBack("victim"), "the player's own");
    EXPECT_EQ(ReadBack("shot-2.png"), "an older picture");
    EXPECT_TRUE(fs::is_symlink(dir + "/shot.png"));
    // Flushed before it takes its name.
    std::vector<std::string> order;
    for (const Call& call : calls) {
        if (call.name == "fsync" || call.name == "rename") {
            order.push_back(call.name);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"fsync", "rename", "rename", "rename", "fsync"}));
    // A failure names the file and its reason and leaves nothing; a name refused for another
    // reason than being taken is no reason to try the next one.
    const struct {
        Fault fault;
        int code;
        const char* said;
    } failures[] = {
        {{"fsync", ENOSPC, 1}, 61, "shot.png: No space left on device"},
        {{"rename", EIO, 1, 1}, 57, "shot-2.png: Input/output error"},
        {{"rename", EACCES, 1, 2}, 70, "shot-3.png: Permission denied"},
        {{"rename", EROFS, 1}, 70, "shot.png: Read-only file system"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.said);
        fault = failure.fault;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ErrorOf([] { WriteNewPlayerFile("shot", ".png", "picture"); }), failure.code);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "vorna: cannot write " + dir + "/" + failure.said + "\n");
        EXPECT_EQ(fault.times, 0) << "the call was never made";
        EXPECT_EQ(Entries(),
                  (std::vector<std::string>{"shot-2.png", "shot-3.png", "shot.png", "victim"}));
    }
}

// A thousand pictures in one second: the thousandth takes the last name there is, and the one
// after it is refused with its reason, leaving nothing behind.
TEST_F(FaultsTest, TheThousandthNewFileOfAStemIsTheLast) {
    WatchSystemCalls = nullptr;
    WriteFile("shot.png", "the first");
    for (int number = 2; number < 1000; ++number) {
        WriteFile("shot-" + std::to_string(number) + ".png", "an older picture");
    }
    EXPECT_EQ(WriteNewPlayerFile("shot", ".png", "picture"), dir + "/shot-1000.png");
    EXPECT_EQ(ReadBack("shot-1000.png"), "picture");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] { WriteNewPlayerFile("shot", ".png", "one too many"); }), 75);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorna: cannot write " + dir + "/shot.png: File exists\n");
    EXPECT_EQ(Entries().size(), 1000u);
    EXPECT_EQ(ReadBack("shot.png"), "the first");
    EXPECT_EQ(ReadBack("shot-1000.png"), "picture");
}

// A lock the system cannot give is no reason to lose a save: said with the system's reason
// (another game holding it is a different matter), and the save goes ahead unguarded.
TEST_F(FaultsTest, ALockTheSystemRefusesIsSaidAndTheSaveGoesAhead) {
    const struct {
        Fault fault;
        const char* reason;
    } cases[] = {
        {{"flock", ENOLCK, 1}, "No locks available"},
        {{"open", EACCES, 1}, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteFile("vorna.scr", "the old table");
        fault = c.fault;
        ::testing::internal::CaptureStderr();
        {
            PlayerFilesLock lock;
            ReplaceFile("vorna.scr", "the new table");
        }
        EXPECT_EQ(
            ::testing::internal::GetCapturedStderr(),
            "vorna: cannot lock " + dir + "/.vorna.lock: " + c.reason + "; saving without it\n");
        EXPECT_EQ(fault.times, 0) << "the call was never made";
        EXPECT_EQ(ReadBack("vorna.scr"), "the new table");
    }
}
