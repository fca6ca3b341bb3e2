// The icons the data generator draws: the desktop's sizes and the window's own, each cell in
// the start palette's block colours, the corners clear.
#include "support/fixture.h"

#if defined(VORNA_DATA_TOOL) && defined(VORNA_PICTURE_TOOL)

#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    Rgba At(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

Icon ReadIcon(const std::string& path) {
    Icon icon;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return icon;
    }
    image.format = PNG_FORMAT_RGBA;
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
        icon.width = static_cast<int>(image.width);
        icon.height = static_cast<int>(image.height);
    }
    return icon;
}

class IconsTest : public HeadlessTest {
   protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        const std::string command =
            std::string(VORNA_DATA_TOOL) + " " + dir + " --icons " + dir + "/hicolor";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string palette = ReadBack("vorna.pal");
        ASSERT_EQ(palette.size(), 768u);
        start.assign(palette.begin(), palette.end());
    }
    // Start palette entry i on the icon's 8-bit scale, opaque.
    Rgba Entry(int i) const {
        return {start[3 * i] * 255 / 63, start[3 * i + 1] * 255 / 63, start[3 * i + 2] * 255 / 63,
                255};
    }
    std::vector<uint8_t> start;
};

TEST_F(IconsTest, EverySizeShowsTheBlocksInTheStartPaletteColours) {
    // The 4 x 4 grid: the tee (kind 3) on top, the square (kind 2) bottom left, the step
    // (kind 6) on the right; cell (0, 0) is empty.
    for (int size : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
        SCOPED_TRACE(size);
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const Icon icon = ReadIcon(dir + "/hicolor/" + name + "/apps/vorna.png");
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        // Rounded corners stay clear (at 16 and 24 pixels the curve grazes the corner pixel).
        const int clear = size >= 32 ? 1 : 64;
        EXPECT_LT(icon.At(0, 0).a, clear);
        EXPECT_LT(icon.At(size - 1, size - 1).a, clear);
        const int margin = static_cast<int>(size * 0.12 + 0.5);
        const int side = (size - 2 * margin) / 4;
        const int first = (size - 4 * side) / 2;
        auto cellPixel = [&](int col, int row, int dx, int dy) {
            return icon.At(first + col * side + dx, first + row * side + dy);
        };
        // The lit rim at a cell's top-left corner, the shaded one at its bottom-right.
        EXPECT_EQ(cellPixel(1, 0, 0, 0), Entry(3 * 3 - 2 + 1));
        EXPECT_EQ(cellPixel(1, 0, side - 1, side - 1), Entry(3 * 3 - 2 + 2));
        EXPECT_EQ(cellPixel(0, 2, 0, 0), Entry(3 * 2 - 2 + 1));
        EXPECT_EQ(cellPixel(3, 1, side - 1, side - 1), Entry(3 * 6 - 2 + 2));
        if (side >= 9) {  // big enough for the face between the rings
            EXPECT_EQ(cellPixel(1, 1, side / 2, side / 2), Entry(3 * 3 - 2));
            EXPECT_EQ(cellPixel(1, 3, side / 2, side / 2), Entry(3 * 2 - 2));
            EXPECT_EQ(cellPixel(2, 3, side / 2, side / 2), Entry(3 * 6 - 2));
        }
        // The empty cells show the dark tile.
        for (const Rgba& empty :
             {cellPixel(0, 0, side / 2, side / 2), cellPixel(3, 3, side / 2, side / 2)}) {
            EXPECT_EQ(empty.a, 255);
            EXPECT_LT(empty.r + empty.g + empty.b, 60);
        }
    }
}

TEST_F(IconsTest, TheWindowIconLiesBesideTheDataAndMatchesTheDesktopsOwn) {
    EXPECT_EQ(ReadBack("icon.png"), ReadBack("hicolor/64x64/apps/vorna.png"));
    EXPECT_EQ(ReadIcon(dir + "/icon.png").width, 64);
}

// The page's icons for a phone's home screen: opaque to the corners (the phone cuts them to its
// own shape), the blocks within the middle 56 %, nothing but the dark outside the circle of 40 %
// of the size that every such shape keeps.
TEST_F(IconsTest, ThePhoneIconsAreOpaqueWithTheBlocksInTheMiddle) {
    const std::string command = std::string(VORNA_DATA_TOOL) + " " + dir + " --icons " + dir +
                                "/hicolor --phone-icons " + dir + "/phone";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (const auto& [name, size] : {std::pair{"maskable-512.png", 512}, {"touch-180.png", 180}}) {
        SCOPED_TRACE(name);
        const Icon icon = ReadIcon(dir + "/phone/" + name);
        ASSERT_EQ(icon.width, size);
        ASSERT_EQ(icon.height, size);
        const Rgba dark = icon.At(0, 0);
        EXPECT_EQ(dark.a, 255);
        EXPECT_LT(dark.r + dark.g + dark.b, 60);
        EXPECT_EQ(icon.At(size - 1, size - 1), dark);
        EXPECT_EQ(icon.At(size - 1, 0), dark);
        EXPECT_EQ(icon.At(0, size - 1), dark);
        int outside = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const double dx = x + 0.5 - size / 2.0;
                const double dy = y + 0.5 - size / 2.0;
                if (dx * dx + dy * dy > 0.16 * size * size && !(icon.At(x, y) == dark)) {
                    ++outside;
                }
            }
        }
        EXPECT_EQ(outside, 0);
        // The cells as on the desktop's icon, in the middle 56 %.
        const int area = static_cast<int>(size * 0.56 + 0.5);
        const int side = area / 4;
        const int first = (size - area) / 2 + (area - 4 * side) / 2;
        auto cellPixel = [&](int col, int row, int dx, int dy) {
            return icon.At(first + col * side + dx, first + row * side + dy);
        };
        EXPECT_EQ(cellPixel(1, 0, 0, 0), Entry(3 * 3 - 2 + 1));
        EXPECT_EQ(cellPixel(3, 1, side - 1, side - 1), Entry(3 * 6 - 2 + 2));
        EXPECT_EQ(cellPixel(1, 3, side / 2, side / 2), Entry(3 * 2 - 2));
        EXPECT_EQ(cellPixel(0, 0, side / 2, side / 2), dark);
        // The rims as wide as the desktop icon's for a cell of that side (a band per 11 px).
        const int band = static_cast<int>(side / 11.0 + 0.5);
        EXPECT_EQ(cellPixel(1, 0, band - 1, side / 2), Entry(3 * 3 - 2 + 1));
        EXPECT_EQ(cellPixel(1, 0, side / 2, band - 1), Entry(3 * 3 - 2 + 1));
    }
    // The dark is the desktop icon's tile (the middle of its empty cell at the top left).
    const Icon desktop = ReadIcon(dir + "/hicolor/256x256/apps/vorna.png");
    EXPECT_EQ(ReadIcon(dir + "/phone/touch-180.png").At(0, 0), desktop.At(32 + 24, 32 + 24));
    // Without the desktop's icons the page's are not asked for.
    const std::string alone =
        std::string(VORNA_DATA_TOOL) + " " + dir + " --phone-icons " + dir + "/other 2>/dev/null";
    const int refused = std::system(alone.c_str());
    EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 2);
}

}  // namespace

#endif
