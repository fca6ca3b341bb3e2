// The window's picture: the composed frame enlarged by whole multiples, then smoothly to the 4:3
// picture, written row by row into the window's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/dac.h"
#include "platform/pc/frame_compose.h"
#include "platform/pc/picture_rect.h"
#include "platform/pc/picture_scale.h"

using namespace pc;

namespace {

// Every pixel a colour of its own, so a pixel taken from the wrong place shows.
HostFrame NoiseFrame(int width, int height, uint32_t seed) {
    HostFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<size_t>(width) * height);
    uint32_t state = seed;
    for (uint32_t& pixel : frame.pixels) {
        state = state * 1664525u + 1013904223u;
        pixel = 0xFF000000u | (state >> 8);
    }
    return frame;
}

// A console full of characters in all sixteen colours, as the text mode shows it.
HostFrame TextFrame() {
    auto screen = std::make_unique<ScreenMemory>();
    for (int row = 0; row < kConsoleRows; ++row) {
        for (int column = 0; column < kConsoleColumns; ++column) {
            screen->consoleChars[row][column] = static_cast<char>(32 + (row * 80 + column) % 200);
            screen->consoleColours[row][column] = static_cast<uint8_t>((row + column) % 16);
        }
    }
    return ComposeScreen(*screen);
}

int Channel(uint32_t pixel, int c) {
    return static_cast<int>((pixel >> (16 - 8 * c)) & 0xFF);
}

// The picture by its definition: the frame enlarged by whole multiples (each source pixel
// repeated), then every output pixel the linear mix of the four enlarged pixels around its
// centre. Compares it with `scaled`: a pixel that falls inside one source pixel must be that
// pixel exactly; a blended one may be off by the rounding of two passes.
void ExpectScaledLike(const HostFrame& frame, const std::vector<uint32_t>& scaled, int width,
                      int height, const std::string& what) {
    const int fx = SharpFactor(width, frame.width);
    const int fy = SharpFactor(height, frame.height);
    const int enlargedWidth = frame.width * fx;
    const int enlargedHeight = frame.height * fy;
    auto source = [&](int ex, int ey) {
        return frame.pixels[static_cast<size_t>(ey / fy) * frame.width + ex / fx];
    };
    int wrong = 0;
    int blended = 0;
    for (int y = 0; y < height && wrong < 5; ++y) {
        const double v = (y + 0.5) * enlargedHeight / height - 0.5;
        const int y0 = static_cast<int>(std::floor(v));
        const int y1 = std::min(y0 + 1, enlargedHeight - 1);
        const double wy = v - y0;
        const bool pureDown = y0 / fy == y1 / fy || wy == 0.0;
        for (int x = 0; x < width && wrong < 5; ++x) {
            const double u = (x + 0.5) * enlargedWidth / width - 0.5;
            const int x0 = static_cast<int>(std::floor(u));
            const int x1 = std::min(x0 + 1, enlargedWidth - 1);
            const double wx = u - x0;
            const bool pure = pureDown && (x0 / fx == x1 / fx || wx == 0.0);
            const uint32_t got = scaled[static_cast<size_t>(y) * width + x];
            for (int c = 0; c < 3; ++c) {
                const double top =
                    Channel(source(x0, y0), c) * (1 - wx) + Channel(source(x1, y0), c) * wx;
                const double bottom =
                    Channel(source(x0, y1), c) * (1 - wx) + Channel(source(x1, y1), c) * wx;
                const double expected = top * (1 - wy) + bottom * wy;
                const int off = std::abs(Channel(got, c) - static_cast<int>(std::lround(expected)));
                if (pure ? off != 0 : off > 2) {
                    ADD_FAILURE() << what << ": pixel " << x << ", " << y << " channel " << c
                                  << " is " << Channel(got, c) << ", expected " << expected;
                    ++wrong;
                    break;
                }
            }
            blended += pure ? 0 : 1;
        }
    }
    // Smoothing stays at the edges between source pixels: at most a blended row and a blended
    // column per source row and column.
    const long long edges =
        static_cast<long long>(frame.height) * width + static_cast<long long>(frame.width) * height;
    EXPECT_LE(blended, edges) << what;
}

std::vector<uint32_t> Scale(const HostFrame& frame, int width, int height) {
    PictureScaler scaler;
    PlanScale(scaler, frame.width, frame.height, width, height);
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0x12345678u);
    ScalePicture(scaler, frame.pixels.data(), frame.width, out.data(), width);
    return out;
}

}  // namespace

TEST(PictureScale, GraphicsFrameMatchesTheSharpScalingAtEveryWindowSize) {
    const HostFrame frame = NoiseFrame(kScreenWidth, kScreenHeight, 7);
    const int windows[][2] = {
        {320, 240},    // the smallest window: 200 rows to 240, columns as they are
        {640, 480},    // exact across, 2.4 down
        {960, 720},    // the usual first window
        {1000, 750},   // no whole multiple either way
        {1366, 768},   // bars left and right
        {1024, 1024},  // bars above and below
        {321, 241},    // one pixel past a multiple
        {2240, 1680},  // the first window on a 3840 x 2160 desktop
        {3840, 2160},  // that desktop in full screen
    };
    for (const auto& [w, h] : windows) {
        const Rect picture = PictureRect(w, h);
        ExpectScaledLike(frame, Scale(frame, picture.w, picture.h), picture.w, picture.h,
                         std::to_string(w) + " x " + std::to_string(h));
    }
}

TEST(PictureScale, TextConsoleMatchesTheSharpScalingAtEveryWindowSize) {
    const HostFrame frame = TextFrame();
    const int windows[][2] = {{320, 240}, {960, 720}, {1280, 960}, {1000, 750}, {2240, 1680}};
    for (const auto& [w, h] : windows) {
        const Rect picture = PictureRect(w, h);
        ExpectScaledLike(frame, Scale(frame, picture.w, picture.h), picture.w, picture.h,
                         "text at " + std::to_string(w) + " x " + std::to_string(h));
    }
}

TEST(PictureScale, WholeMultiplesRepeatPixelsWithoutBlending) {
    for (const auto& [out, source] : {std::pair{1280, 320}, {960, 320}, {600, 200}, {400, 400}}) {
        const std::vector<ScaleTap> taps = ScaleTaps(out, source);
        ASSERT_EQ(taps.size(), static_cast<size_t>(out));
        for (int i = 0; i < out; ++i) {
            EXPECT_EQ(taps[static_cast<size_t>(i)].first, i * source / out) << out << " " << i;
            EXPECT_EQ(taps[static_cast<size_t>(i)].weight, 0) << out << " " << i;
        }
    }
    // 200 rows to 720 go through 800: output row y centres on enlarged row (y + 0.5) 10 / 9 -
    // 0.5. Row 2 (2.28) lies wholly in source row 0, row 3 (3.39) mixes rows 0 and 1 with 39 %
    // (100 / 256) of the second, row 4 (4.5) is source row 1 alone.
    const std::vector<ScaleTap> down = ScaleTaps(720, 200);
    EXPECT_EQ(down[2].first, 0);
    EXPECT_EQ(down[2].weight, 0);
    EXPECT_EQ(down[3].first, 0);
    EXPECT_EQ(down[3].weight, 100);
    EXPECT_EQ(down[4].first, 1);
    EXPECT_EQ(down[4].weight, 0);
    EXPECT_EQ(down[719].first, 199);
    EXPECT_EQ(down[719].weight, 0);
}

TEST(PictureScale, ChangedRowsRewriteOnlyTheOutputRowsThatShowThem) {
    HostFrame before = NoiseFrame(kScreenWidth, kScreenHeight, 1);
    HostFrame after = before;
    for (int x = 0; x < kScreenWidth; ++x) {
        after.pixels[100 * kScreenWidth + x] ^= 0x00FFFFFFu;  // a row in the middle
        after.pixels[199 * kScreenWidth + x] ^= 0x00808080u;  // the last row
    }
    after.pixels[0] ^= 0x00010000u;  // one pixel of the first row
    const std::vector<uint8_t> changed =
        ChangedRows(before.pixels.data(), after.pixels.data(), kScreenWidth, kScreenHeight);
    ASSERT_EQ(changed.size(), 200u);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), 1), 3);
    EXPECT_EQ(changed[0] + changed[100] + changed[199], 3);

    for (const auto& [w, h] : {std::pair{960, 720}, {1000, 750}, {320, 240}}) {
        PictureScaler scaler;
        PlanScale(scaler, kScreenWidth, kScreenHeight, w, h);
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        ScalePicture(scaler, before.pixels.data(), kScreenWidth, out.data(), w);
        const std::vector<RowSpan> written =
            ScalePicture(scaler, after.pixels.data(), kScreenWidth, out.data(), w, &changed);
        EXPECT_EQ(out, Scale(after, w, h)) << w << " x " << h;
        // Three separate places, each a source row's few output rows and their blends.
        ASSERT_EQ(written.size(), 3u) << w << " x " << h;
        int rows = 0;
        for (const RowSpan& span : written) {
            rows += span.end - span.first;
        }
        EXPECT_LE(rows, 3 * (h / 200 + 2)) << w << " x " << h;
        EXPECT_EQ(written.front().first, 0);
        EXPECT_EQ(written.back().end, h);
    }
}

namespace {

// A frame of noise indices, so a colour taken from the wrong index or place shows.
std::vector<uint8_t> NoiseIndices(uint32_t seed) {
    std::vector<uint8_t> indices(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    uint32_t state = seed;
    for (uint8_t& index : indices) {
        state = state * 1664525u + 1013904223u;
        index = static_cast<uint8_t>(state >> 24);
    }
    return indices;
}

// The colour table as the screen saver shows it after `step` rotations of a palette of its
// own, or as a fade shows the same palette at step `fade` of 64.
std::vector<uint32_t> PaletteColours(int step, int fade) {
    ScreenMemory screen;
    for (int i = 0; i < 256; ++i) {
        const int from = (i + step) & 255;
        const uint8_t rgb[3] = {static_cast<uint8_t>((from * 5) % 64),
                                static_cast<uint8_t>((from * 11 + 7) % 64),
                                static_cast<uint8_t>((255 - from) % 64)};
        for (int c = 0; c < 3; ++c) {
            screen.colours[i][c] = static_cast<uint8_t>(rgb[c] * fade / 63);
        }
    }
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<size_t>(i)] = DacColour(screen.colours[i]);
    }
    return colours;
}

// The composed frame of those indices and colours, scaled the way every other picture is.
std::vector<uint32_t> ComposedAndScaled(const std::vector<uint8_t>& indices,
                                        const std::vector<uint32_t>& colours, int width,
                                        int height) {
    HostFrame frame;
    frame.width = kScreenWidth;
    frame.height = kScreenHeight;
    for (uint8_t index : indices) {
        frame.pixels.push_back(colours[index]);
    }
    return Scale(frame, width, height);
}

}  // namespace

TEST(PictureScale, IndexedFrameIsTheComposedFrameScaledBitForBit) {
    const int windows[][2] = {
        {960, 720},    // the usual first window: 720 / 200 no whole multiple
        {3840, 2160},  // full screen at 4K: 2880 x 2160
        {1000, 750},   // no whole multiple either way: blended columns too
        {321, 241},    // one pixel past a multiple
        {1366, 768},   // bars left and right
        {3839, 2159},  // odd both ways
        {333, 997},    // tall: bars above and below, blends across
    };
    const std::vector<uint8_t> indices = NoiseIndices(5);
    const struct {
        int step, fade;
    } palettes[] = {{1, 63}, {2, 63}, {130, 63}, {0, 0}, {0, 9}, {0, 62}};
    for (const auto& [w, h] : windows) {
        const Rect picture = PictureRect(w, h);
        PictureScaler scaler;
        PlanScale(scaler, kScreenWidth, kScreenHeight, picture.w, picture.h);
        std::vector<uint32_t> out(static_cast<size_t>(picture.w) * picture.h, 0x12345678u);
        for (const auto& palette : palettes) {
            const std::vector<uint32_t> colours = PaletteColours(palette.step, palette.fade);
            const std::vector<RowSpan> written = ScaleIndexed(
                scaler, indices.data(), kScreenWidth, colours.data(), out.data(), picture.w);
            const std::string what = std::to_string(w) + " x " + std::to_string(h) + ", step " +
                                     std::to_string(palette.step) + ", fade " +
                                     std::to_string(palette.fade);
            ASSERT_EQ(written.size(), 1u) << what;
            EXPECT_EQ(written[0].first, 0) << what;
            EXPECT_EQ(written[0].end, picture.h) << what;
            const std::vector<uint32_t> expected =
                ComposedAndScaled(indices, colours, picture.w, picture.h);
            ASSERT_EQ(out.size(), expected.size());
            size_t wrong = 0;
            for (size_t i = 0; i < out.size() && wrong < 5; ++i) {
                if (out[i] != expected[i]) {
                    ADD_FAILURE() << what << ": pixel " << i % picture.w << ", " << i / picture.w
                                  << " is " << std::hex << out[i] << ", expected " << expected[i];
                    ++wrong;
                }
            }
        }
    }
}

TEST(PictureScale, IndexedFrameRewritesOnlyTheChangedRows) {
    std::vector<uint8_t> indices = NoiseIndices(9);
    const std::vector<uint32_t> colours = PaletteColours(3, 63);
    for (const auto& [w, h] : {std::pair{960, 720}, {1000, 750}, {2880, 2160}}) {
        PictureScaler scaler;
        PlanScale(scaler, kScreenWidth, kScreenHeight, w, h);
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        std::vector<uint8_t> after = indices;
        for (int x = 0; x < kScreenWidth; ++x) {
            after[100 * kScreenWidth + x] ^= 0x55;
        }
        after[199 * kScreenWidth + 5] ^= 1;
        ScaleIndexed(scaler, indices.data(), kScreenWidth, colours.data(), out.data(), w);
        std::vector<uint8_t> changed(kScreenHeight, 0);
        changed[100] = changed[199] = 1;
        const std::vector<RowSpan> written = ScaleIndexed(scaler, after.data(), kScreenWidth,
                                                          colours.data(), out.data(), w, &changed);
        EXPECT_EQ(out, ComposedAndScaled(after, colours, w, h)) << w << " x " << h;
        ASSERT_EQ(written.size(), 2u) << w << " x " << h;
        EXPECT_EQ(written.back().end, h);
        EXPECT_LE(written[0].end - written[0].first, h / 200 + 2);
        // Flags that are not one a source row say nothing: every row is written.
        const std::vector<uint8_t> unfit(kScreenHeight - 1, 0);
        const std::vector<RowSpan> all = ScaleIndexed(scaler, indices.data(), kScreenWidth,
                                                      colours.data(), out.data(), w, &unfit);
        ASSERT_EQ(all.size(), 1u) << w << " x " << h;
        EXPECT_EQ(all[0].end - all[0].first, h);
        EXPECT_EQ(out, ComposedAndScaled(indices, colours, w, h)) << w << " x " << h;
    }
}
