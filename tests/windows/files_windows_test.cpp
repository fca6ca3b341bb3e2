// The file layer's Windows rules: names in UTF-8 inside the game and wide at the system, only
// regular files read (a folder or a device name is 75), a read-only file refused untouched, a
// file that another program holds refused with its reason, the replacement in one step, reads
// stopped at their reach, and the two folders.
#include <windows.h>
// windows.h names its own ReplaceFile; the game's is the one meant here.
#undef ReplaceFile

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "support/fixture.h"

namespace {

namespace fs = std::filesystem;

class WindowsFilesTest : public HeadlessTest {
   protected:
    std::wstring Wide(const std::string& name) { return (fs::path(dir) / name).wstring(); }
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

// Another process that opens the file sharing it with nobody, until it is let go.
struct Holder {
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr;
    bool holding = false;

    explicit Holder(const std::wstring& path) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childInput = nullptr;
        HANDLE output = nullptr;
        HANDLE childOutput = nullptr;
        if (!CreatePipe(&childInput, &input, &inherit, 0) ||
            !CreatePipe(&output, &childOutput, &inherit, 0)) {
            return;
        }
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = childInput;
        start.hStdOutput = childOutput;
        start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring command = fs::path(VORNA_HOLD_FILE_PROGRAM).wstring();
        command = L"\"" + command + L"\" \"" + path + L"\"";
        if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &start, &process)) {
            char said[5] = {};
            DWORD got = 0;
            CloseHandle(childOutput);
            childOutput = nullptr;
            holding = ::ReadFile(output, said, 4, &got, nullptr) && std::string(said) == "held";
        }
        CloseHandle(childInput);
        if (childOutput) {
            CloseHandle(childOutput);
        }
        CloseHandle(output);
    }
    ~Holder() {
        CloseHandle(input);
        if (process.hProcess) {
            WaitForSingleObject(process.hProcess, 10000);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
};

}  // namespace

TEST_F(WindowsFilesTest, ReadOnlyFileIsRefusedUntouched) {
    WriteFile("vorna.scr", "kept");
    ASSERT_TRUE(SetFileAttributesW(Wide("vorna.scr").c_str(), FILE_ATTRIBUTE_READONLY));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.scr", "new"); }), kPermissionDenied);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("vorna.scr: The file is read-only"), std::string::npos) << said;
    SetFileAttributesW(Wide("vorna.scr").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBack("vorna.scr"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"vorna.scr"});
    // Reading a read-only file is no fault.
    SetFileAttributesW(Wide("vorna.scr").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadFile("vorna.scr", kLongestFile), std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    SetFileAttributesW(Wide("vorna.scr").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFilesTest, FileHeldByAnotherProgramIsRefusedWithItsReason) {
    WriteFile("vorna.scr", "kept");
    {
        const Holder holder(Wide("vorna.scr"));
        ASSERT_TRUE(holder.holding);
        for (const bool reading : {true, false}) {
            testing::internal::CaptureStderr();
            const int code = reading ? ErrorOf([] { ReadFile("vorna.scr", kLongestFile); })
                                     : ErrorOf([] { ReplaceFile("vorna.scr", "new"); });
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(code, kPermissionDenied) << (reading ? "read" : "replace");
            EXPECT_NE(said.find("in use by another program"), std::string::npos) << said;
            EXPECT_NE(said.find(reading ? "cannot read " : "cannot write "), std::string::npos);
        }
        // No temporary file is left behind.
        EXPECT_EQ(Entries(), std::vector<std::string>{"vorna.scr"});
    }
    // Let go, the file is as it was and may be replaced.
    EXPECT_EQ(ReadBack("vorna.scr"), "kept");
    ReplaceFile("vorna.scr", "new");
    EXPECT_EQ(ReadBack("vorna.scr"), "new");
}

TEST_F(WindowsFilesTest, DeviceNamesAndFoldersAreNoFiles) {
    // Each opens the device wherever it is named: the console, the empty device, a port.
    for (const char* device : {"CON", "NUL", "nul.pal", "COM1", "Lpt1.vrn", "AUX", "PRN"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(ErrorOf([&] { ReadFile(device, kLongestFile); }), kPathFileAccessError) << device;
        EXPECT_EQ(ErrorOf([&] { ReadRawFile(device, kLongestFile); }), kPathFileAccessError)
            << device;
        EXPECT_EQ(ErrorOf([&] { ReplaceFile(device, "x"); }), kPathFileAccessError) << device;
        testing::internal::GetCapturedStderr();
    }
    // Names merely like them are ordinary files.
    for (const char* name : {"CONSOLE.pal", "COM.vrn", "nullify"}) {
        ReplaceFile(name, "ok");
        EXPECT_EQ(ReadFile(name, kLongestFile), std::vector<uint8_t>({'o', 'k'})) << name;
    }
    fs::create_directory(fs::path(dir) / "Title_1.vrn");
    fs::create_directory(fs::path(dir) / "vorna.scr");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] { ReadFile("Title_1.vrn", kLongestFile); }), kPathFileAccessError);
    EXPECT_EQ(ErrorOf([] { ReadRawFile("Title_1.vrn", kLongestFile); }), kPathFileAccessError);
    EXPECT_EQ(ErrorOf([] { ReplaceFile("vorna.scr", "new"); }), kPathFileAccessError);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Title_1.vrn: Is a directory"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(fs::path(dir) / "vorna.scr"));
    // Bare names never reach another folder, drive or stream.
    for (const char* name : {"..\\vorna.ini", "C:vorna.ini", "vorna.ini:hidden", "a/b"}) {
        EXPECT_EQ(ErrorOf([&] { ReadFile(name, kLongestFile); }), kBadFileName) << name;
    }
}

TEST_F(WindowsFilesTest, Utf8NamesReachTheSystemWide) {
    // A player's folder with accents and CJK characters, and a data file named likewise.
    const std::u8string folder = u8"Jérôme 日本語 ß";
    const fs::path wideFolder = fs::path(dir) / fs::path(folder);
    fs::create_directory(wideFolder);
    const std::string narrow(reinterpret_cast<const char*>(folder.data()), folder.size());
    UseOneFolder(dir + "\\" + narrow);
    ReplaceFile("vorna.ini", "[VORNA]\r\n");
    std::ifstream written(wideFolder / "vorna.ini", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(written)), {});
    EXPECT_EQ(content, "[VORNA]\r\n");
    const std::u8string name = u8"Écran_夜.pal";
    const std::string narrowName(reinterpret_cast<const char*>(name.data()), name.size());
    std::ofstream(wideFolder / fs::path(name), std::ios::binary) << "palette";
    EXPECT_EQ(ReadFile(narrowName, kLongestFile).size(), 7u);
    // The path a failure names is the UTF-8 one.
    testing::internal::CaptureStderr();
    EXPECT_EQ(ErrorOf([] { ReadFile("missing.pal", kLongestFile); }), kFileNotFound);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(narrow + "\\missing.pal"),
              std::string::npos);
    // A name that is no UTF-8 at all is a bad name, not some other file.
    EXPECT_EQ(ErrorOf([] { ReadFile("\xff\xfe.pal", kLongestFile); }), kBadFileName);
}

TEST_F(WindowsFilesTest, ReplacementIsOneStepAndReadsStopAtTheirReach) {
    WriteFile("vorna.scr", "old content");
    ReplaceFile("vorna.scr", "new");
    EXPECT_EQ(ReadBack("vorna.scr"), "new");
    ReplaceFile("VORNA.SCR", "again");  // the system's names ignore letter case
    EXPECT_EQ(ReadBack("vorna.scr"), "again");
    EXPECT_EQ(Entries(), std::vector<std::string>{"vorna.scr"});
    // A stale temporary of a killed save is cleared away by the next save; a fresh one stays.
    WriteFile(".vorna.scr.vorna-save-Ab3dE9", "stale");
    WriteFile(".vorna.scr.vorna-save-Fr3sh0", "fresh");
    HANDLE stale = CreateFileW(Wide(".vorna.scr.vorna-save-Ab3dE9").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    FILETIME old{};
    GetSystemTimeAsFileTime(&old);
    ULARGE_INTEGER value{{old.dwLowDateTime, old.dwHighDateTime}};
    value.QuadPart -= 3600ULL * 10000000ULL;
    old = {value.LowPart, value.HighPart};
    SetFileTime(stale, nullptr, nullptr, &old);
    CloseHandle(stale);
    ReplaceFile("vorna.scr", "third");
    EXPECT_FALSE(FileExists(".vorna.scr.vorna-save-Ab3dE9"));
    EXPECT_TRUE(FileExists(".vorna.scr.vorna-save-Fr3sh0"));
    // A read takes no more than its reach, whatever the file's size.
    WriteFile("big.vrn", std::string(100000, 'x'));
    EXPECT_EQ(ReadFile("big.vrn", 64001).size(), 64001u);
    EXPECT_EQ(ReadRawFile("big.vrn", 10).size(), 10u);
}

TEST_F(WindowsFilesTest, FoldersBesideTheProgramOrInAppData) {
    const std::string game = dir + "\\Game";
    fs::create_directories(fs::path(game) / "data");
    std::ofstream(fs::path(game) / "data" / "vorna.pce") << "";
    // Installed: the data in the data folder beside vorna.exe, the player's files roaming.
    ChooseFolders(game + "\\vorna.exe", "", "");
    EXPECT_EQ(DataFolder, game + "\\data");
    const char* roaming = std::getenv("APPDATA");
    ASSERT_NE(roaming, nullptr);
    EXPECT_EQ(PlayerFolder, std::string(roaming) + "\\Vorna");
    // A portable folder: the data beside vorna.exe, and its own vorna.ini.
    std::ofstream(fs::path(game) / "vorna.pce") << "";
    ChooseFolders(game + "\\vorna.exe", "", "");
    EXPECT_EQ(DataFolder, game);
    EXPECT_EQ(PlayerFolder, std::string(roaming) + "\\Vorna");
    std::ofstream(fs::path(game) / "vorna.ini") << "";
    ChooseFolders(game + "\\vorna.exe", "", "");
    EXPECT_EQ(PlayerFolder, game);
    // The zip's folder: marked portable.txt, with no player's files, which the first start
    // makes there (an update unpacked over it brings none to overwrite the player's).
    fs::remove(fs::path(game) / "vorna.ini");
    std::ofstream(fs::path(game) / "portable.txt") << "";
    ChooseFolders(game + "\\vorna.exe", "", "");
    EXPECT_EQ(PlayerFolder, game);
    EXPECT_EQ(ReadFile("vorna.ini", kLongestFile).empty(), false);
    EXPECT_TRUE(fs::exists(fs::path(game) / "vorna.scr"));
    // An installed game's data folder marked so is no game folder of its own.
    fs::remove(fs::path(game) / "vorna.pce");
    fs::remove(fs::path(game) / "vorna.ini");
    fs::remove(fs::path(game) / "vorna.scr");
    std::ofstream(fs::path(game) / "data" / "portable.txt") << "";
    ChooseFolders(game + "\\vorna.exe", "", "");
    EXPECT_EQ(PlayerFolder, std::string(roaming) + "\\Vorna");
    // --save-dir is made on first use, with the first vorna.ini and vorna.scr.
    ChooseFolders(game + "\\vorna.exe", "", dir + "\\Saves\\Deeper");
    EXPECT_EQ(PlayerFolder, dir + "\\Saves\\Deeper");
    EXPECT_EQ(ReadFile("vorna.scr", kLongestFile).empty(), false);
    EXPECT_TRUE(fs::exists(fs::path(dir) / "Saves" / "Deeper" / "vorna.ini"));
}
