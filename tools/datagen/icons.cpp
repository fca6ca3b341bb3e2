// The game's icon at the sizes desktops ask for: a tee, a square and a step settled in a dark
// tile, each cell drawn as the game draws its board cells (lit rim, shaded rim, engraved inner
// ring) in the start palette's block colours, only larger.
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "datagen/art.h"
#include "datagen/datagen.h"

namespace {

// Piece kinds per cell of the 4 x 4 grid, top row first; 0 leaves the cell empty.
constexpr int kLayout[4][4] = {
    {0, 3, 0, 0},
    {3, 3, 3, 6},
    {2, 2, 6, 6},
    {2, 2, 6, 0},
};

struct Image {
    int size;
    std::vector<uint8_t> rgba;  // size x size, top row first

    void Put(int x, int y, const uint8_t* colour, float cover = 1.0f) {
        if (x < 0 || y < 0 || x >= size || y >= size || cover <= 0.0f) {
            return;
        }
        uint8_t* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
        for (int i = 0; i < 3; ++i) {
            p[i] = colour[i];
        }
        p[3] = static_cast<uint8_t>(std::lround(std::min(cover, 1.0f) * 255.0f));
    }
};

// A palette entry on the 8-bit scale.
struct Rgb8 {
    uint8_t c[3];
};
Rgb8 Entry(const uint8_t palette[256][3], int index) {
    Rgb8 out{};
    for (int i = 0; i < 3; ++i) {
        out.c[i] = static_cast<uint8_t>(palette[index][i] * 255 / 63);
    }
    return out;
}

void Fill(Image& image, int x1, int y1, int x2, int y2, const Rgb8& colour) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            image.Put(x, y, colour.c);
        }
    }
}

// A rectangle's rim `band` pixels wide, inside the corners given.
void Outline(Image& image, int x1, int y1, int x2, int y2, int band, const Rgb8& colour) {
    Fill(image, x1, y1, x2, y1 + band - 1, colour);
    Fill(image, x1, y2 - band + 1, x2, y2, colour);
    Fill(image, x1, y1, x1 + band - 1, y2, colour);
    Fill(image, x2 - band + 1, y1, x2, y2, colour);
}

// The board cell's six strokes at `band` pixels for each of the original's one.
void Cell(Image& image, int x, int y, int side, int band, const uint8_t palette[256][3], int base) {
    const Rgb8 face = Entry(palette, base);
    const Rgb8 lit = Entry(palette, base + 1);
    const Rgb8 shade = Entry(palette, base + 2);
    const int r = x + side - 1;
    const int b = y + side - 1;
    Outline(image, x, y, r, b, band, lit);
    Outline(image, x + band, y + band, r, b, band, shade);
    Outline(image, x + band, y + band, r - band, b - band, band, face);
    Outline(image, x + 2 * band, y + 2 * band, r - band, b - band, band, shade);
    Outline(image, x + 3 * band, y + 3 * band, r - band, b - band, band, lit);
    Fill(image, x + 3 * band, y + 3 * band, r - 3 * band, b - 3 * band, face);
}

// The cells of kLayout in the square of `area` pixels at (start, start).
void PaintCells(Image& image, int start, int area, const uint8_t palette[256][3]) {
    const int side = area / 4;
    start += (area - 4 * side) / 2;
    const int band = std::max(1, static_cast<int>(std::lround(side / 11.0)));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (kLayout[row][col] != 0) {
                Cell(image, start + col * side, start + row * side, side, band, palette,
                     3 * kLayout[row][col] - 2);
            }
        }
    }
}

Image PaintIcon(int size) {
    Image image{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    uint8_t palette[256][3] = {};
    StartPaletteEntries(palette);
    // The tile: the well's black with a rim in the wall colour, corners rounded.
    const float radius = size * 0.16f;
    const Rgb8 wall = Entry(palette, 25);
    const uint8_t dark[3] = {14, 8, 28};
    const float rim = std::max(1.0f, size / 32.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = std::max({radius - (x + 0.5f), (x + 0.5f) - (size - radius), 0.0f});
            const float dy = std::max({radius - (y + 0.5f), (y + 0.5f) - (size - radius), 0.0f});
            const float outside = std::hypot(dx, dy) - radius;  // < 0 inside the tile
            const float cover = std::clamp(0.5f - outside, 0.0f, 1.0f);
            const bool onRim = outside > -rim;
            image.Put(x, y, onRim ? wall.c : dark, cover);
        }
    }
    // The grid of cells inside the rim.
    const int margin = static_cast<int>(std::lround(size * 0.12f));
    const int side = (size - 2 * margin) / 4;
    PaintCells(image, (size - 4 * side) / 2, 4 * side, palette);
    return image;
}

// The icon a phone cuts to its own shape (a circle, a rounded square): the whole square in the
// tile's dark, the cells within the middle 56 %, which every such shape keeps whole.
Image PaintPhoneIcon(int size) {
    Image image{size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 0)};
    uint8_t palette[256][3] = {};
    StartPaletteEntries(palette);
    const uint8_t dark[3] = {14, 8, 28};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            image.Put(x, y, dark);
        }
    }
    const int area = static_cast<int>(std::lround(size * 0.56f));
    PaintCells(image, (size - area) / 2, area, palette);
    return image;
}

void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        ::mkdir(path.substr(0, slash).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

void WritePng(const std::string& path, const Image& image) {
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.size);
    info.height = static_cast<png_uint_32>(image.size);
    info.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // Into memory first, so an unchanged icon keeps its file and its date.
    if (!png_image_write_to_memory(&info, nullptr, &bytes, 0, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "vorna-data: cannot make %s: %s\n", path.c_str(), info.message);
        std::exit(1);
    }
    std::string content(bytes, '\0');
    if (!png_image_write_to_memory(&info, content.data(), &bytes, 0, image.rgba.data(), 0,
                                   nullptr)) {
        std::fprintf(stderr, "vorna-data: cannot make %s: %s\n", path.c_str(), info.message);
        std::exit(1);
    }
    content.resize(bytes);
    const size_t slash = path.rfind('/');
    WriteDataFile(path.substr(0, slash), path.substr(slash + 1), content);
}

}  // namespace

void WritePhoneIcons(const std::string& directory) {
    MakeFolders(directory);
    WritePng(directory + "/maskable-512.png", PaintPhoneIcon(512));
    WritePng(directory + "/touch-180.png", PaintPhoneIcon(180));
}

void WriteIcons(const std::string& directory, const std::string& themeDirectory) {
    // The window's own icon, beside the data.
    WritePng(directory + "/" + kWindowIconName, PaintIcon(kWindowIconSize));
    for (int size : {16, 24, 32, 48, 64, 128, 192, 256, 512}) {
        const std::string folder =
            themeDirectory + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        MakeFolders(folder);
        WritePng(folder + "/vorna.png", PaintIcon(size));
    }
}
