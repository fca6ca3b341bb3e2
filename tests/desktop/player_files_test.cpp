// The desktop's own files, desktop.ini and gamecontrollerdb.txt, and its screenshots: where
// they live, how they are read (never waited on, never past their caps, never rewritten in
// part) and how the pictures are written (never through a planted link, always with a reason
// when they cannot be).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/common/files.h"
#include "platform/common/system_calls.h"
#include "platform/sdl/sdl_backend.h"

namespace fs = std::filesystem;
using namespace desktop;

namespace {

// A made-up pad's identity and the mapping line that names it.
constexpr const char* kPlayersPad = "03000000c0ffee000000000000000000";
constexpr const char* kDataPad = "03000000beef00000000000000000000";

std::string MappingLine(const char* guid, const char* name) {
    return std::string(guid) + "," + name + ",a:b0,b:b1,x:b2,y:b3,platform:Linux,\n";
}

// The name SDL holds for a pad's identity, "" for none.
std::string MappedName(const char* guid) {
    char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
    if (!mapping) {
        return "";
    }
    const std::string text = mapping;
    SDL_free(mapping);
    const size_t first = text.find(',');
    return text.substr(first + 1, text.find(',', first + 1) - first - 1);
}

// An installed game (data beside bin) and the player's folder in XDG_DATA_HOME, in a scratch
// folder of the test's own.
class PlayerFilesTest : public testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/vorna-desk-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch = pattern;
        const char* xdg = std::getenv("XDG_DATA_HOME");
        savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        ::setenv("XDG_DATA_HOME", (scratch / "xdg").c_str(), 1);
        Write("stage/bin/vorna", "");
        Write("stage/share/vorna/vorna.pce", "");
        fs::create_directories(scratch / "xdg/vorna");
        ChooseFolders((scratch / "stage/bin/vorna").string(), "", "");
        player = scratch / "xdg/vorna";
        data = scratch / "stage/share/vorna";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }
    void TearDown() override {
        WatchSystemCalls = nullptr;
        if (savedXdg) {
            ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        UseOneFolder(".");
        fs::remove_all(scratch);
    }
    void Write(const fs::path& relative, const std::string& content) {
        fs::create_directories((scratch / relative).parent_path());
        std::ofstream(scratch / relative, std::ios::binary) << content;
    }
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    fs::path scratch;
    fs::path player;
    fs::path data;
    std::optional<std::string> savedXdg;
};

// Runs `body` in a child process that an alarm ends after five seconds (status 142); returns
// its exit status.
int WithinFiveSeconds(int (*body)()) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        const int status = body();
        std::fflush(nullptr);
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST_F(PlayerFilesTest, AnInstalledGameKeepsTheDesktopsFilesInThePlayersFolder) {
    Write("xdg/vorna/gamecontrollerdb.txt",
          "# the player's own pads\n" + MappingLine(kPlayersPad, "Players Pad"));
    Write("stage/share/vorna/gamecontrollerdb.txt", MappingLine(kDataPad, "Data Pad"));
    Write("xdg/vorna/desktop.ini", "volume = 20\n");
    Write("stage/share/vorna/desktop.ini", "volume = 90\n");
    EXPECT_EQ(LoadGamepadMappings(), 1);
    EXPECT_EQ(MappedName(kPlayersPad), "Players Pad");
    EXPECT_EQ(MappedName(kDataPad), "");
    LoadDesktopSettings();
    EXPECT_EQ(Desk.volume, 20);
    // Written back where it was read.
    Desk.volume = 30;
    SaveDesktopSettings();
    EXPECT_TRUE(Read(player / "desktop.ini").starts_with("volume = 30\n"));
    EXPECT_EQ(Read(data / "desktop.ini"), "volume = 90\n");
}

TEST_F(PlayerFilesTest, APipeAFolderOrAHugeFileUnderADesktopNameIsNeverWaitedOn) {
    struct Kind {
        const char* what;
        void (*make)(const fs::path& path);
        const char* reason;  // how the file layer tells of it; nullptr: too long
    };
    const Kind kinds[] = {
        {"a pipe", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         "Not a regular file"},
        {"a folder", [](const fs::path& path) { fs::create_directories(path); }, "Is a directory"},
        // A gigabyte that takes no room: sparse.
        {"a huge file",
         [](const fs::path& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
             ::close(fd);
         },
         nullptr},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        kind.make(player / "gamecontrollerdb.txt");
        kind.make(player / "desktop.ini");
        ::testing::internal::CaptureStderr();
        // A reader that waited on the pipe would be ended by the alarm: 142.
        const int status = WithinFiveSeconds([] {
            if (LoadGamepadMappings() != -1) {
                return 1;
            }
            LoadDesktopSettings();
            Desk.volume = 10;  // a change that would be written
            SaveDesktopSettings();
            return 0;
        });
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0);
        const std::string mappings = (player / "gamecontrollerdb.txt").string();
        const std::string settings = (player / "desktop.ini").string();
        if (kind.reason) {
            EXPECT_EQ(said, "vorna: cannot read " + mappings + ": " + kind.reason +
                                "\nvorna: cannot read " + settings + ": " + kind.reason +
                                "\nvorna: the desktop settings are the defaults for now; "
                                "desktop.ini is left as it is\n");
        } else {
            EXPECT_EQ(said, "vorna: " + mappings +
                                ": longer than 4 MiB, so not read\nvorna: " + settings +
                                ": longer than 1 MiB, so only its first 1 MiB is read, and the "
                                "game never writes it back (that would lose the rest)\n");
            EXPECT_EQ(fs::file_size(player / "desktop.ini"), uintmax_t{1} << 30);
        }
        fs::remove_all(player / "gamecontrollerdb.txt");
        fs::remove_all(player / "desktop.ini");
    }
}

TEST_F(PlayerFilesTest, ASettingsFileNotReadWholeIsNeverWrittenBack) {
    // Past the first megabyte, the setting the player cares about.
    std::string text = "# " + std::string(1500000, '=') + "\nvolume = 20\n";
    Write("xdg/vorna/desktop.ini", text);
    ::testing::internal::CaptureStderr();
    LoadDesktopSettings();
    Desk.fullScreen = !Desk.fullScreen;
    SaveDesktopSettings();
    SaveDesktopSettings();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(player / "desktop.ini"), text);
    EXPECT_EQ(said, "vorna: " + (player / "desktop.ini").string() +
                        ": longer than 1 MiB, so only its first 1 MiB is read, and the game "
                        "never writes it back (that would lose the rest)\n");
    // A file the player may not read is not replaced by the defaults either.
    text = "volume = 20\npad_a = space\n";
    Write("xdg/vorna/desktop.ini", text);
    // The player's own file, which they may write but not read, in their own folder.
    ASSERT_EQ(::chmod(scratch.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((scratch / "xdg").c_str(), 0755), 0);
    ASSERT_EQ(::chown(player.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown((player / "desktop.ini").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((player / "desktop.ini").c_str(), 0200), 0);
    const int status = WithinFiveSeconds([] {
        // As an ordinary player (the tests run as root, who may read anything).
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
            return 99;
        }
        LoadDesktopSettings();
        Desk.volume = 55;
        SaveDesktopSettings();
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Read(player / "desktop.ini"), text);
}

TEST_F(PlayerFilesTest, AScreenshotIsNeverWrittenThroughALinkAndAFailureSaysWhy) {
    Write("victim", "the player's own");
    // Links planted under the names a picture of this second or the next would take, the way
    // the game once made its temporary file too.
    const std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t <= now + 2; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        for (const std::string suffix : {".png", ".png.tmp"}) {
            const fs::path name = player / (std::string("vorna-") + stamp + suffix);
            ASSERT_EQ(::symlink((scratch / "victim").c_str(), name.c_str()), 0);
        }
    }
    const std::string path = SaveScreenshot();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), player);
    EXPECT_TRUE(path.ends_with("-2.png")) << path;
    EXPECT_EQ(Read(scratch / "victim"), "the player's own");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    EXPECT_EQ(Read(path).substr(1, 3), "PNG");

    // A full disk: the picture's name and the system's reason, nothing left behind.
    static int calls = 0;
    WatchSystemCalls = [](const char* call, const std::string&) {
        return std::string(call) == "write" && calls++ == 0 ? ENOSPC : 0;
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SaveScreenshot(), "");
    const std::string said = ::testing::internal::GetCapturedStderr();
    WatchSystemCalls = nullptr;
    EXPECT_TRUE(said.starts_with("vorna: cannot write " + player.string() + "/vorna-")) << said;
    EXPECT_TRUE(said.ends_with(".png: No space left on device\n")) << said;
    for (const auto& entry : fs::directory_iterator(player)) {
        EXPECT_EQ(entry.path().string().find(kTemporaryMarker), std::string::npos) << entry.path();
    }
}

// The window's icon is read as every file is: a pipe in its place is not waited on.
TEST_F(PlayerFilesTest, APipeUnderTheIconsNameIsNotWaitedOn) {
    ASSERT_EQ(::mkfifo((data / "icon.png").c_str(), 0644), 0);
    ::testing::internal::CaptureStderr();
    const int status = WithinFiveSeconds([] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            return 99;
        }
        SDL_Window* window = SDL_CreateWindow("icon", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
        if (!window) {
            return 98;
        }
        SetWindowIcon(window);
        SDL_DestroyWindow(window);
        return 0;
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorna: cannot read " + (data / "icon.png").string() + ": Not a regular file\n");
    EXPECT_EQ(status, 0);
}

// A line of desktop.ini the game cannot use is named by the file's whole path and its line, and
// its bytes are shown as they are, escaped, whole past a NUL.
TEST_F(PlayerFilesTest, AProblemLineNamesTheFileAndShowsItsBytesEscaped) {
    Write("xdg/vorna/desktop.ini",
          std::string("# fine\nvolume = 2\x1b[2J\0!\nscaling = odd\n", 38));
    ::testing::internal::CaptureStderr();
    LoadDesktopSettings();
    const std::string path = (player / "desktop.ini").string();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vorna: " + path +
                  ": line 2: \"2\\x1b[2J\\x00!\" is no value for volume, the default is used\n"
                  "vorna: " +
                  path + ": line 3: \"odd\" is no value for scaling, the default is used\n");
}
