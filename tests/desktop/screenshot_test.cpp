// PrintScreen's picture: written into the player's folder, whatever folder the game runs in.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/system/files.h"

namespace fs = std::filesystem;

namespace {

// Bare file names in the folder, sorted because directory iteration has no set order, so the first
// picture picked below is predictable.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator would throw on a missing folder; this way it counts as empty and the test fails
    // on its own expectations.
    if (fs::exists(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(DesktopScreenshot, LandsInThePlayersFolderNotTheCurrentOne) {
    char pattern[] = "/tmp/vorna-shot-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern is a writable array and is read as a path
    // only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path scratch = pattern;
    fs::create_directories(scratch / "elsewhere");
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the scratch tree is removed.
    fs::current_path(scratch / "elsewhere");
    // A player's folder that does not exist yet is made for the first picture.
    ChooseFolders("", (scratch / "data").string(), (scratch / "player").string());
    desktop::SaveScreenshot();
    // Two saves back to back must leave two files: the second may not overwrite the first.
    desktop::SaveScreenshot();
    fs::current_path(before);
    const std::vector<std::string> shots = Entries(scratch / "player");
    std::vector<std::string> pictures;
    for (const std::string& name : shots) {
        // A prefix and suffix test: "vorna-1.png" has 11 characters, so ".png" is compared from
        // position 7.
        if (name.rfind("vorna-", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".png") == 0) {
            pictures.push_back(name);
        }
    }
    EXPECT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(Entries(scratch / "elsewhere").empty());
    // A PNG file: its signature, and a picture of 1280 x 960 that reads whole.
    if (!pictures.empty()) {
        const fs::path picture = scratch / "player" / pictures[0];
        FILE* file = std::fopen(picture.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        unsigned char signature[8] = {};
        EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
        std::fclose(file);
        EXPECT_EQ(signature[1], 'P');
        EXPECT_EQ(signature[2], 'N');
        EXPECT_EQ(signature[3], 'G');
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, picture.c_str())) << image.message;
        EXPECT_EQ(image.width, 1280u);
        EXPECT_EQ(image.height, 960u);
        image.format = PNG_FORMAT_RGB;
        // The size depends on the format set just before: 1280 x 960 x 3 = 3,686,400 bytes for
        // RGB.
        std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
        // The earlier call read only the header; this one decodes the rows, so a truncated file
        // fails here.
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            << image.message;
    }
    fs::remove_all(scratch);
}
