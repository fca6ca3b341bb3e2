// The desktop's own files, desktop.ini and gamecontrollerdb.txt, and its screenshots: where
// they live, how they are read (never waited on, never past their caps, never rewritten in
// part) and how the pictures are written (never through a planted link, always with a reason
// when they cannot be).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"
#include "platform/system/system_calls.h"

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

namespace {

// Comment lines before `last`, the whole exactly `size` bytes long.
std::string CommentedUpTo(size_t size, const std::string& last) {
    std::string text;
    const std::string line = "# " + std::string(61, '-') + "\n";
    while (text.size() + line.size() + last.size() + 2 < size) {
        text += line;
    }
    text += "#" + std::string(size - text.size() - last.size() - 2, ' ') + "\n" + last;
    return text;
}

}  // namespace

// A file exactly as long as the most the game reads of it is read whole: what it ends with
// counts, and one byte more is too long.
TEST_F(PlayerFilesTest, ADesktopFileExactlyAtItsCapIsReadWhole) {
    const size_t settingsCap = size_t{1} << 20;
    const size_t mappingsCap = size_t{4} << 20;
    const std::string settings = (player / "desktop.ini").string();
    const std::string mappings = (player / "gamecontrollerdb.txt").string();
    const char* const pads[] = {"03000000ca0e00000000000000000000",
                                "03000000ca0f00000000000000000000"};
    for (const size_t extra : {0, 1}) {
        SCOPED_TRACE(extra ? "one byte past the cap" : "exactly at the cap");
        const std::string text = CommentedUpTo(settingsCap + extra, "volume = 20\n");
        Write("xdg/vorna/desktop.ini", text);
        Write("xdg/vorna/gamecontrollerdb.txt",
              CommentedUpTo(mappingsCap + extra, MappingLine(pads[extra], "Long File Pad")));
        ::testing::internal::CaptureStderr();
        const int added = LoadGamepadMappings();
        LoadDesktopSettings();
        const int volume = Desk.volume;
        Desk.volume = 30;
        SaveDesktopSettings();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (extra == 0) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(added, 1);
            EXPECT_EQ(MappedName(pads[0]), "Long File Pad");
            EXPECT_EQ(volume, 20);
            const std::string saved = Read(player / "desktop.ini");
            EXPECT_NE(saved.find("volume = 30\n"), std::string::npos);
            EXPECT_EQ(saved.find("volume = 20"), std::string::npos);
        } else {
            EXPECT_EQ(said, "vorna: " + mappings +
                                ": longer than 4 MiB, so not read\nvorna: " + settings +
                                ": longer than 1 MiB, so only its first 1 MiB is read, and the "
                                "game never writes it back (that would lose the rest)\n");
            EXPECT_EQ(added, -1);
            EXPECT_EQ(MappedName(pads[1]), "");
            EXPECT_EQ(Read(player / "desktop.ini"), text);
        }
    }
}

namespace {

// What the game last gave the window as its icon: SDL's own call, taken over here, since the
// desktop does not tell a program its window's icon.
struct GivenIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA, row by row
} givenIcon;

// An icon's pixel at x, y: every one different, so a picture read wrong shows.
uint32_t IconPixel(int x, int y) {
    const uint32_t mixed =
        static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    return (mixed & 0xFFFFFF00u) | 0xFFu;
}

// A PNG of `width` x `height` of IconPixel (with its alpha channel, or without one as an
// opaque picture), and then, when `size` asks for more, an ancillary chunk of the test's own
// before its end that makes it exactly `size` bytes long.
std::string IconFile(int width, int height, size_t size = 0, bool alpha = true) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = IconPixel(x, y);
            for (const int shift : {24, 16, 8, 0}) {
                if (shift > 0 || alpha) {
                    rgba.push_back(static_cast<uint8_t>(pixel >> shift));
                }
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t length = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(image, length, 0, rgba.data(), 0, nullptr));
    std::string png(length, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, png.data(), &length, 0, rgba.data(), 0, nullptr));
    png.resize(length);
    if (size == 0) {
        return png;
    }
    // Length, type, data, CRC (of type and data): 12 bytes around the data.
    const size_t end = png.size() - 12;  // IEND, the last chunk, has no data
    const size_t data = size - png.size() - 12;
    std::string chunk = "????prVt" + std::string(data, 'x');
    for (int i = 0; i < 4; ++i) {
        chunk[static_cast<size_t>(i)] = static_cast<char>(data >> (24 - 8 * i));
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 4; i < chunk.size(); ++i) {
        crc ^= static_cast<uint8_t>(chunk[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    crc = ~crc;
    for (int i = 0; i < 4; ++i) {
        chunk.push_back(static_cast<char>(crc >> (24 - 8 * i)));
    }
    return png.substr(0, end) + chunk + png.substr(end);
}

}  // namespace

void SDL_SetWindowIcon(SDL_Window*, SDL_Surface* icon) {
    givenIcon = GivenIcon{};
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(icon, SDL_PIXELFORMAT_RGBA8888, 0);
    if (!rgba) {
        return;
    }
    givenIcon.width = rgba->w;
    givenIcon.height = rgba->h;
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch);
        givenIcon.pixels.insert(givenIcon.pixels.end(), row, row + rgba->w);
    }
    SDL_FreeSurface(rgba);
}

// The window's icon: any size up to the largest desktop icon and up to the file's cap of 4 MiB
// is used as it is; a larger one is none of the game's, and the window keeps the desktop's own.
TEST_F(PlayerFilesTest, TheWindowsIconIsUsedUpToItsCaps) {
    const size_t cap = size_t{4} << 20;
    const struct {
        const char* what;
        std::string file;
        int width;  // 0: no icon given
        int height;
    } cases[] = {
        {"a small one", IconFile(16, 16), 16, 16},
        {"one without an alpha channel", IconFile(32, 32, 0, false), 32, 32},
        {"the largest, far over 4 KiB", IconFile(512, 512), 512, 512},
        {"exactly as long as the cap", IconFile(64, 64, cap), 64, 64},
        {"a byte longer than the cap", IconFile(64, 64, cap + 1), 0, 0},
        {"too wide", IconFile(513, 16), 0, 0},
        {"too high", IconFile(16, 513), 0, 0},
        {"no picture", "not a picture", 0, 0},
    };
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("icon", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("stage/share/vorna/icon.png", c.file);
        givenIcon = GivenIcon{};
        ::testing::internal::CaptureStderr();
        SetWindowIcon(window);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(givenIcon.width, c.width);
        EXPECT_EQ(givenIcon.height, c.height);
        if (c.width == 0) {
            continue;
        }
        ASSERT_EQ(givenIcon.pixels.size(), static_cast<size_t>(c.width) * c.height);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                wrong += givenIcon.pixels[static_cast<size_t>(y) * c.width + x] != IconPixel(x, y);
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
