// The two folders: where the data files come from and where the player's files live.
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/player_defaults.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "platform/system/folder_choice.h"
#include "support/fixture.h"

namespace fs = std::filesystem;

namespace {

// Keeps HOME and XDG_DATA_HOME as they were before the test.
class FoldersTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        HeadlessTest::TearDown();
    }
    // Makes a file (and its folders) under the scratch folder.
    void Make(const std::string& relative, const std::string& content = "") {
        fs::create_directories(fs::path(dir + "/" + relative).parent_path());
        WriteFile(relative, content);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

std::string Bytes(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST_F(FoldersTest, RulesForTheDataAndThePlayersFolder) {
    struct Case {
        const char* what;
        std::vector<const char*> files;  // made under the scratch folder, empty but vorna.ini
        const char* executable;
        const char* xdg;  // nullptr: unset; otherwise relative to the scratch folder unless "~"
        const char* dataOption;
        const char* saveOption;
        const char* data;    // expected, relative to the scratch folder
        const char* player;  // expected, relative to the scratch folder
        bool madeOnFirstRun;
    };
    const Case cases[] = {
        {"portable game folder: everything stays in it",
         {"game/vorna", "game/vorna.pce", "game/vorna.ini"},
         "game/vorna",
         "xdg",
         "",
         "",
         "game",
         "game",
         false},
        {"portable folder in another letter case",
         {"game/vorna", "game/VORNA.PCE", "game/VORNA.INI"},
         "game/vorna",
         "xdg",
         "",
         "",
         "game",
         "game",
         false},
        {"game folder without its own vorna.ini: the player's files go to the per-user folder",
         {"game/vorna", "game/vorna.pce"},
         "game/vorna",
         "xdg",
         "",
         "",
         "game",
         "xdg/vorna",
         true},
        {"installed tree: data beside bin, player's files per user",
         {"stage/bin/vorna", "stage/share/vorna/vorna.pce", "stage/share/vorna/vorna.ini"},
         "stage/bin/vorna",
         "xdg",
         "",
         "",
         "stage/share/vorna",
         "xdg/vorna",
         true},
        {"installed tree without XDG_DATA_HOME: ~/.local/share",
         {"stage/bin/vorna", "stage/share/vorna/vorna.pce"},
         "stage/bin/vorna",
         nullptr,
         "",
         "",
         "stage/share/vorna",
         "home/.local/share/vorna",
         true},
        {"a relative XDG_DATA_HOME is ignored",
         {"stage/bin/vorna", "stage/share/vorna/vorna.pce"},
         "stage/bin/vorna",
         "~",
         "",
         "",
         "stage/share/vorna",
         "home/.local/share/vorna",
         true},
        {"--save-dir wins over a portable folder",
         {"game/vorna", "game/vorna.pce", "game/vorna.ini"},
         "game/vorna",
         "xdg",
         "",
         "saves/mine",
         "game",
         "saves/mine",
         true},
        {"--data-dir with its own vorna.ini is a portable folder",
         {"stage/bin/vorna", "other/vorna.pce", "other/vorna.ini"},
         "stage/bin/vorna",
         "xdg",
         "other",
         "",
         "other",
         "other",
         false},
        {"an existing per-user folder keeps the player's files",
         {"stage/bin/vorna", "stage/share/vorna/vorna.pce", "xdg/vorna/vorna.ini"},
         "stage/bin/vorna",
         "xdg",
         "",
         "",
         "stage/share/vorna",
         "xdg/vorna",
         false},
    };
    const std::string playerIni = "[VORNA]\r\n 7 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir + "/home");
        for (const std::string file : c.files) {
            const bool settings = ::strcasecmp(fs::path(file).filename().c_str(), "vorna.ini") == 0;
            Make(file, settings ? playerIni : "");
        }
        ::setenv("HOME", (dir + "/home").c_str(), 1);
        if (c.xdg == nullptr) {
            ::unsetenv("XDG_DATA_HOME");
        } else if (std::string(c.xdg) == "~") {
            ::setenv("XDG_DATA_HOME", "relative/xdg", 1);
        } else {
            ::setenv("XDG_DATA_HOME", (dir + "/" + c.xdg).c_str(), 1);
        }
        const std::string dataOption = *c.dataOption ? dir + "/" + c.dataOption : "";
        const std::string saveOption = *c.saveOption ? dir + "/" + c.saveOption : "";
        ChooseFolders(dir + "/" + c.executable, dataOption, saveOption);
        EXPECT_EQ(DataFolder, dir + "/" + c.data);
        EXPECT_EQ(PlayerFolder, dir + "/" + c.player);
        EXPECT_EQ(DescribeFolders(), "data files:  " + dir + "/" + c.data +
                                         "\nyour files:  " + dir + "/" + c.player + "\n");
        // Choosing writes nothing; the first file the game opens makes the player's folder.
        EXPECT_EQ(fs::exists(dir + "/" + c.player), !c.madeOnFirstRun);
        const std::string settings = Bytes(ReadFile("vorna.ini", kLongestFile));
        if (c.madeOnFirstRun) {
            EXPECT_EQ(settings, DefaultSettingsFile());
            EXPECT_EQ(ReadBack(std::string(c.player) + "/vorna.scr"), EmptyScoreFile());
            struct stat info {};
            ASSERT_EQ(::stat((dir + "/" + c.player).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        } else {
            EXPECT_EQ(settings, playerIni);
        }
        // The data files come from the data folder, whatever the current folder is.
        EXPECT_EQ(ReadFile("vorna.pce", kLongestFile).size(), 0u);
        EXPECT_EQ(PlayerPath("desktop.ini"), dir + "/" + c.player + "/desktop.ini");
    }
}

// Without HOME, the home the user database names is the player's home when it is there.
TEST_F(FoldersTest, WithoutHOMETheUserDatabasesHomeIsUsed) {
    const passwd* user = ::getpwuid(::getuid());
    if (!user || !user->pw_dir || !fs::is_directory(user->pw_dir)) {
        GTEST_SKIP() << "this user's home in the user database is no folder";
    }
    Make("stage/bin/vorna");
    Make("stage/share/vorna/vorna.pce");
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    ChooseFolders(dir + "/stage/bin/vorna", "", "");
    EXPECT_EQ(PlayerFolder, std::string(user->pw_dir) + "/.local/share/vorna");
}

TEST_F(FoldersTest, FirstRunWritesTheDefaultBytes) {
    Make("stage/bin/vorna");
    Make("stage/share/vorna/vorna.pce");
    ::setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    ChooseFolders(dir + "/stage/bin/vorna", "", "");
    // PlayerPath makes the folder too, for the desktop's own files.
    EXPECT_EQ(PlayerPath("vorna-1.png"), dir + "/xdg/vorna/vorna-1.png");
    const std::string blanks12(12, ' ');
    EXPECT_EQ(ReadBack("xdg/vorna/vorna.ini"),
              "[VORNA]\r\n 1" + blanks12 + " 0" + blanks12 + "-1" + blanks12 + "-1 \r\n");
    EXPECT_EQ(ReadBack("xdg/vorna/vorna.ini").size(), 56u);
    const std::string entry = std::string(20, ' ') + "\r\n 0 \r\n";
    std::string table;
    for (int i = 0; i < 10; ++i) {
        table += entry;
    }
    EXPECT_EQ(ReadBack("xdg/vorna/vorna.scr"), table);
    // Nothing is written beside the installed data.
    EXPECT_FALSE(FileExists("stage/share/vorna/vorna.ini"));
    EXPECT_FALSE(FileExists("stage/share/vorna/vorna.scr"));
}

// A player's folder carried from a portable folder the player may not write (as Windows chooses
// it) starts from that folder's own vorna.ini and vorna.scr, each one whole, or else the fresh
// one; the folder it came from is left as it was.
TEST_F(FoldersTest, APlayersFolderStartsFromTheFilesItWasCarriedFrom) {
    const std::string settings = "[VORNA]\r\n 7             2             0            -1 \r\n";
    const std::string scores = std::string("Stick") + std::string(15, ' ') + "\r\n 4321 \r\n";
    const std::string tooLong(kLongestFile + 1, ' ');
    struct Case {
        const char* what;
        std::optional<std::string> ini, scr;  // the carried folder's files (none: missing)
        std::string wantIni, wantScr;
    };
    const Case cases[] = {
        {"both carried", settings, scores, settings, scores},
        {"only the scores there", std::nullopt, scores, DefaultSettingsFile(), scores},
        {"scores too long to be read whole", settings, tooLong, settings, EmptyScoreFile()},
        {"an empty vorna.ini is the player's", "", std::nullopt, "", EmptyScoreFile()},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stick = "stick" + std::to_string(run);
        const std::string saves = "saves" + std::to_string(run++);
        fs::create_directories(dir + "/" + stick);
        if (c.ini) {
            Make(stick + "/vorna.ini", *c.ini);
        }
        if (c.scr) {
            Make(stick + "/vorna.scr", *c.scr);
        }
        ChooseFolders(dir + "/game/vorna", "", dir + "/" + saves);
        Folders.carriedFrom = dir + "/" + stick;
        EXPECT_EQ(Bytes(ReadFile("vorna.ini", kLongestFile)), c.wantIni);
        EXPECT_EQ(ReadBack(saves + "/vorna.scr"), c.wantScr);
        EXPECT_EQ(FileExists(stick + "/vorna.ini"), c.ini.has_value());
        if (c.scr) {
            EXPECT_EQ(ReadBack(stick + "/vorna.scr"), *c.scr);
        }
    }
    // A choice made again carries nothing.
    ChooseFolders(dir + "/game/vorna", "", dir + "/saves0");
    Folders.carriedFrom = dir + "/stick0";
    ChooseFolders(dir + "/game/vorna", "", dir + "/fresh");
    EXPECT_EQ(Bytes(ReadFile("vorna.scr", kLongestFile)), EmptyScoreFile());
    EXPECT_EQ(ReadBack("fresh/vorna.ini"), DefaultSettingsFile());
}

namespace {
std::string scratch;
}  // namespace

// As an ordinary player: a game folder of someone else's that holds vorna.ini but may not be
// written is no portable folder; the player's files go to the player's own folder.
TEST_F(FoldersTest, ReadOnlyGameFolderSendsThePlayersFilesHome) {
    Make("game/vorna");
    Make("game/vorna.pce");
    Make("game/vorna.ini", "[VORNA]\r\n 9 ");
    fs::create_directories(dir + "/home");
    ASSERT_EQ(::chown((dir + "/home").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ::setenv("HOME", (dir + "/home").c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    scratch = dir;
    const int status = RunAsNobody([] {
        ChooseFolders(scratch + "/game/vorna", "", "");
        if (DataFolder != scratch + "/game") {
            return 1;
        }
        if (PlayerFolder != scratch + "/home/.local/share/vorna") {
            return 2;
        }
        return ReadFile("vorna.ini", kLongestFile).size() == 56 ? 0 : 3;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBack("home/.local/share/vorna/vorna.ini"), DefaultSettingsFile());
    EXPECT_EQ(ReadBack("game/vorna.ini"), "[VORNA]\r\n 9 ");
    // As root the same folder may be written, so it is a portable folder.
    ChooseFolders(dir + "/game/vorna", "", "");
    EXPECT_EQ(PlayerFolder, dir + "/game");
}

// As an ordinary player whose XDG_DATA_HOME lies in a folder that is not theirs: the folder
// cannot be made, and every file that needs it says so with 70, the first one and the next,
// also after a screenshot's path was asked for and its failure kept quiet.
TEST_F(FoldersTest, APerUserFolderThatMayNotBeMadeEndsIn70) {
    Make("stage/bin/vorna");
    Make("stage/share/vorna/vorna.pce");
    fs::create_directories(dir + "/locked");
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir + "/locked").c_str(), 0755), 0);
    ::setenv("XDG_DATA_HOME", (dir + "/locked/xdg").c_str(), 1);
    scratch = dir;
    const int status = RunAsNobody([] {
        ChooseFolders(scratch + "/stage/bin/vorna", "", "");
        ::testing::internal::CaptureStderr();
        PlayerPath("vorna-1.png");
        const int first = ErrorOf([] { ReadFile("vorna.ini", kLongestFile); });
        const int second = ErrorOf([] { ReadFile("vorna.scr", kLongestFile); });
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string line =
            "vorna: cannot create " + scratch + "/locked/xdg: Permission denied\n";
        if (said != line + line + line) {
            std::fputs(said.c_str(), stderr);
            return 1;
        }
        return first == 70 && second == 70 ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(dir + "/locked/xdg"));
}

namespace {

// A user the system knows nothing of: no passwd entry, so no home folder either.
constexpr uid_t kStranger = 54321;

// Runs `body` in a child process as kStranger; returns its exit status.
int RunAsStranger(int (*body)()) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kStranger, kStranger, kStranger) != 0 ||
            ::setresuid(kStranger, kStranger, kStranger) != 0) {
            ::_exit(99);
        }
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

// A player without any home still has a folder of their own for the player's files: a private
// one among the temporary files. No home is: no HOME and no passwd entry; a HOME that names no
// folder; or the passwd entry's home that does not exist (the system user nobody's
// /nonexistent), which is never made.
TEST_F(FoldersTest, APlayerWithoutAHomeGetsAPrivateFolder) {
    ASSERT_EQ(::getpwuid(kStranger), nullptr);
    Make("stage/bin/vorna");
    Make("stage/share/vorna/vorna.pce");
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    fs::create_directories(dir + "/tmp");
    ASSERT_EQ(::chmod((dir + "/tmp").c_str(), 01777), 0);
    ::unsetenv("XDG_DATA_HOME");
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string savedTmpdir = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    scratch = dir;
    const passwd* nobody = ::getpwuid(kNobody);
    const bool nobodyHasNoHome = nobody && nobody->pw_dir && !fs::exists(nobody->pw_dir);
    struct Case {
        const char* what;
        uid_t player;
        const char* home;  // nullptr: unset; else under the scratch folder
    };
    Make("a-file");
    const Case cases[] = {
        {"no HOME, no passwd entry", kStranger, nullptr},
        {"a HOME that names no folder", kStranger, "nonexistent"},
        {"a HOME that names a file", kStranger, "a-file"},
        {"no HOME, and the passwd entry's home does not exist", kNobody, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.player == kNobody && !nobodyHasNoHome) {
            continue;  // this system's nobody has a home that exists
        }
        if (c.home) {
            ::setenv("HOME", (dir + "/" + c.home).c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        const std::string name = "vorna-" + std::to_string(c.player);
        const std::string folder = dir + "/tmp/" + name;
        int (*body)() = [] {
            ChooseFolders(scratch + "/stage/bin/vorna", "", "");
            if (PlayerFolder != scratch + "/tmp/vorna-" + std::to_string(::getuid())) {
                std::fprintf(stderr, "the player's folder: %s\n", PlayerFolder.c_str());
                return 1;
            }
            if (ErrorOf([] { ReadFile("vorna.ini", kLongestFile); }) != 0) {
                return 2;
            }
            ReplaceFile("vorna.ini", "kept");
            return 0;
        };
        EXPECT_EQ(c.player == kNobody ? RunAsNobody(body) : RunAsStranger(body), 0);
        EXPECT_EQ(ReadBack("tmp/" + name + "/vorna.ini"), "kept");
        EXPECT_EQ(ReadBack("tmp/" + name + "/vorna.scr"), EmptyScoreFile());
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.player);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        if (c.home) {
            EXPECT_EQ(fs::exists(dir + "/" + c.home), std::string(c.home) == "a-file");
        }
        fs::remove_all(folder);
    }
    ::unsetenv("HOME");
    const std::string folder = dir + "/tmp/vorna-54321";

    // The same name made first by someone else (here root, or another player with links
    // planted in it) is not used.
    fs::remove_all(folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const int refused = RunAsStranger([] {
        ChooseFolders(scratch + "/stage/bin/vorna", "", "");
        ::testing::internal::CaptureStderr();
        const int code = ErrorOf([] { ReadFile("vorna.ini", kLongestFile); });
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (said != "vorna: cannot use " + scratch +
                        "/tmp/vorna-54321: Not a private folder of your own\n") {
            std::fputs(said.c_str(), stderr);
            return 1;
        }
        return code;
    });
    if (tmpdir) {
        ::setenv("TMPDIR", savedTmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(refused, 70);
    EXPECT_TRUE(fs::is_empty(folder));
}

// Nobody chose the folders (a program that opens a file first): the name alone chooses them as
// an automatic start would, the player's file in the per-user folder, never the current folder.
TEST_F(FoldersTest, AFileOpenedBeforeAnyChoiceChoosesTheFolders) {
    ::setenv("XDG_DATA_HOME", (dir + "/xdg").c_str(), 1);
    Folders = FolderChoice{};
    DataFolder = ".";
    PlayerFolder = ".";
    EXPECT_EQ(FolderOf("vorna.ini"), dir + "/xdg/vorna");
    EXPECT_TRUE(Folders.chosen);
}
