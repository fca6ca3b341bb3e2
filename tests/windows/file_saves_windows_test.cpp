// The Windows file layer where a save meets the system: a pipe or a device under a path is
// refused at once, a file exactly at its cap is whole, the player files' lock is exclusive and
// waits for the other game, the content is flushed before it takes the old file's place, a move
// refused by a passing holder is tried again, and new files of one second are numbered.
#include <windows.h>
// windows.h names its own ReplaceFile; the game's is the one meant here.
#undef ReplaceFile

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

class WindowsSavesTest : public HeadlessTest {
   protected:
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// Puts `replacement` in the program's own import of a system function for as long as it
// lives: what the file layer asks of the system, seen and steered from the test.
class ImportSwap {
   public:
    ImportSwap(const char* function, void* replacement) {
        auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports =
            nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             module->Name != 0 && !slot_; ++module) {
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
                base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                    continue;
                }
                const auto* named =
                    reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(named->Name), function) == 0) {
                    slot_ = &slots->u1.Function;
                    break;
                }
            }
        }
        if (slot_) {
            original_ = reinterpret_cast<void*>(*slot_);
            Put(replacement);
        }
    }
    ~ImportSwap() {
        if (slot_) {
            Put(original_);
        }
    }
    ImportSwap(const ImportSwap&) = delete;
    ImportSwap& operator=(const ImportSwap&) = delete;
    bool Swapped() const { return slot_ != nullptr; }
    void* Original() const { return original_; }

   private:
    void Put(void* function) {
        DWORD was = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was);
        *slot_ = reinterpret_cast<ULONG_PTR>(function);
        VirtualProtect(slot_, sizeof *slot_, was, &was);
    }
    ULONG_PTR* slot_ = nullptr;
    void* original_ = nullptr;
};

// What the swapped system functions saw and do.
struct SystemSeen {
    std::vector<std::string> calls;  // "flush" and "move", in order
    std::string movedContent;        // what the file being moved held at its first move
    int moveFailures = 0;            // this many moves fail first with moveError
    DWORD moveError = ERROR_SHARING_VIOLATION;
    bool flushFails = false;
    void* flush = nullptr;
    void* move = nullptr;
};
SystemSeen seen;

BOOL WINAPI SeenFlush(HANDLE file) {
    seen.calls.push_back("flush");
    if (seen.flushFails) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    return reinterpret_cast<decltype(&FlushFileBuffers)>(seen.flush)(file);
}

BOOL WINAPI SeenMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
    seen.calls.push_back("move");
    if (seen.movedContent.empty()) {
        std::ifstream moved{fs::path(from), std::ios::binary};
        seen.movedContent.assign(std::istreambuf_iterator<char>(moved), {});
    }
    if (seen.moveFailures > 0) {
        --seen.moveFailures;
        SetLastError(seen.moveError);
        return FALSE;
    }
    return reinterpret_cast<decltype(&MoveFileExW)>(seen.move)(from, to, flags);
}

}  // namespace

TEST_F(WindowsSavesTest, APipeOrADeviceUnderAPathIsRefusedAtOnce) {
    // A pipe whose other end never writes: a read would wait for ever.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\vorna-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::string pipePath = fs::path(pipeName).string();
    for (const std::string& path : {pipePath, std::string("\\\\.\\NUL"), dir + "\\CON",
                                    dir + "\\nul.vrp", std::string("\\\\.\\COM1")}) {
        SCOPED_TRACE(path);
        auto read = std::async(std::launch::async, [&] {
            testing::internal::CaptureStderr();
            bool whole = true;
            const int code = ErrorOf([&] { ReadNamedFile(path, kLongestFile, whole); });
            const std::string said = testing::internal::GetCapturedStderr();
            return std::make_pair(code, said);
        });
        // Refused without reading: far within this bound on any machine.
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            CloseHandle(pipe);  // lets a read that waits on it fail, so the test ends
            pipe = INVALID_HANDLE_VALUE;
            ADD_FAILURE() << "the read waited";
            read.wait();
            continue;
        }
        const auto [code, said] = read.get();
        EXPECT_EQ(code, kPathFileAccessError) << said;
        EXPECT_NE(said.find("cannot read "), std::string::npos) << said;
    }
    if (pipe != INVALID_HANDLE_VALUE) {
        CloseHandle(pipe);
    }
}

TEST_F(WindowsSavesTest, AFileExactlyAtItsCapIsWhole) {
    constexpr size_t kCap = 4096;
    struct Case {
        size_t size;
        bool whole;
    };
    for (const Case c : {Case{kCap - 1, true}, Case{kCap, true}, Case{kCap + 1, false}}) {
        SCOPED_TRACE(c.size);
        WriteFile("desktop.ini", std::string(c.size, 'k'));
        const OptionalFile optional = ReadOptionalFile("desktop.ini", kCap);
        EXPECT_TRUE(optional.found);
        EXPECT_EQ(optional.whole, c.whole);
        EXPECT_EQ(optional.bytes.size(), std::min(c.size, kCap));
        bool whole = !c.whole;
        const std::string named = ReadNamedFile(dir + "\\desktop.ini", kCap, whole);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(named.size(), std::min(c.size, kCap));
    }
}

TEST_F(WindowsSavesTest, TheLockIsExclusiveAndWaitsForTheOtherGame) {
    std::atomic<bool> taken{false};
    std::atomic<int> otherHandle{-2};
    auto first = std::make_unique<PlayerFilesLock>();
    ASSERT_NE(first->handle, -1);
    testing::internal::CaptureStderr();
    std::thread other([&] {
        const PlayerFilesLock second;  // the other game's save
        otherHandle = second.handle;
        taken = true;
    });
    // Held here, the other game's lock waits (a save takes milliseconds; it waits seconds).
    Sleep(400);
    EXPECT_FALSE(taken) << "two games held the lock at once";
    // Let go, the other game has it, without saving unguarded.
    first.reset();
    other.join();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(taken);
    EXPECT_NE(otherHandle, -1);
    EXPECT_EQ(said, "");
}

TEST_F(WindowsSavesTest, TheContentIsOnTheDiskBeforeItTakesTheOldFilesPlace) {
    seen = {};
    const ImportSwap flush("FlushFileBuffers", reinterpret_cast<void*>(SeenFlush));
    const ImportSwap move("MoveFileExW", reinterpret_cast<void*>(SeenMove));
    ASSERT_TRUE(flush.Swapped() && move.Swapped());
    seen.flush = flush.Original();
    seen.move = move.Original();
    WriteFile("vorna.scr", "old table");
    ReplaceFile("vorna.scr", "new table");
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"flush", "move"}));
    EXPECT_EQ(seen.movedContent, "new table");  // whole before the move
    EXPECT_EQ(ReadBack("vorna.scr"), "new table");
    // A flush that fails (the disk full at the last moment) leaves the old file in place.
    seen.calls.clear();
    seen.flushFails = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.scr", "newer table"); }), kDiskFull);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write " + dir + "\\vorna.scr"), std::string::npos) << said;
    EXPECT_EQ(seen.calls, std::vector<std::string>{"flush"});
    EXPECT_EQ(ReadBack("vorna.scr"), "new table");
    EXPECT_EQ(Entries(), std::vector<std::string>{"vorna.scr"});
}

TEST_F(WindowsSavesTest, AMoveRefusedByAPassingHolderIsTriedAgain) {
    struct Case {
        int failures;
        DWORD error;
        int moves;    // tried this often
        int code;     // 0: saved
    };
    const Case cases[] = {
        {2, ERROR_SHARING_VIOLATION, 3, 0},    // a scanner held it for a moment
        {9, ERROR_LOCK_VIOLATION, 10, 0},      // the last try is enough
        {10, ERROR_SHARING_VIOLATION, 10, 70},  // held for good: refused, the old file kept
        {5, ERROR_ACCESS_DENIED, 1, 70},       // no holder to wait for: refused at once
        {5, ERROR_DISK_FULL, 1, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.failures) + " failures of " + std::to_string(c.error));
        seen = {};
        const ImportSwap move("MoveFileExW", reinterpret_cast<void*>(SeenMove));
        ASSERT_TRUE(move.Swapped());
        seen.move = move.Original();
        seen.moveFailures = c.failures;
        seen.moveError = c.error;
        WriteFile("vorna.ini", "old");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.ini", "new"); }), c.code);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<int>(seen.calls.size()), c.moves);
        EXPECT_EQ(ReadBack("vorna.ini"), c.code == 0 ? "new" : "old");
        EXPECT_EQ(said.empty(), c.code == 0) << said;
        if (c.error == ERROR_SHARING_VIOLATION && c.code != 0) {
            EXPECT_NE(said.find("in use by another program"), std::string::npos) << said;
        }
        EXPECT_EQ(Entries(), std::vector<std::string>{"vorna.ini"});  // no temporary left
    }
}

TEST_F(WindowsSavesTest, NewFilesOfOneSecondAreNumbered) {
    // Two screenshots in one second: the second is numbered, the first kept as it was.
    const std::string first = WriteNewPlayerFile("vorna-20270102-101500", ".png", "first");
    const std::string second = WriteNewPlayerFile("vorna-20270102-101500", ".png", "second");
    EXPECT_EQ(first, dir + "\\vorna-20270102-101500.png");
    EXPECT_EQ(second, dir + "\\vorna-20270102-101500-2.png");
    EXPECT_EQ(ReadBack("vorna-20270102-101500.png"), "first");
    EXPECT_EQ(ReadBack("vorna-20270102-101500-2.png"), "second");
    // A name taken by another file (or a folder) is passed over, never written through.
    fs::create_directory(fs::path(dir) / "shot-3.png");
    WriteFile("shot.png", "theirs");
    WriteFile("shot-2.png", "theirs too");
    EXPECT_EQ(WriteNewPlayerFile("shot", ".png", "mine"), dir + "\\shot-4.png");
    EXPECT_EQ(ReadBack("shot.png"), "theirs");
    // The thousandth name of a second is used; past it the file is refused, nothing left.
    for (int number = 5; number <= 999; ++number) {
        WriteFile("shot-" + std::to_string(number) + ".png", "");
    }
    EXPECT_EQ(WriteNewPlayerFile("shot", ".png", "last"), dir + "\\shot-1000.png");
    testing::internal::CaptureStderr();
    EXPECT_NE(ErrorOf([] { WriteNewPlayerFile("shot", ".png", "one too many"); }), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Entries().size(), 1002u);  // 999 shots, the folder, and the two of one second
}
