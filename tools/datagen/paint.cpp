// From canvas to picture: an ordered dither to six bits, then a median cut of the colours into
// the palette entries the picture may use.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "datagen/art.h"
#include "datagen/datagen.h"

namespace {

// A 4 x 4 ordered dither: each pixel rounds its colour against its own threshold, so flat
// colours stay flat and gradients turn into a fine even pattern instead of bands.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The packed key holds six bits a channel: red 1, green 2, blue 3 become 4096 + 128 + 3 = 4227.
// PaintPicture only makes these with a count of at least 1, which keeps box totals above zero.
struct Counted {
    uint32_t key;  // red << 12 | green << 6 | blue
    uint32_t count;
};

int Component(uint32_t key, int axis) {
    return static_cast<int>((key >> (12 - 6 * axis)) & 63);
}

// Works on a 0..63 scale. Thresholds run from 1/32 to 31/32, so 10.25 becomes 11 in 4 of the 16
// cells and 10 in the rest, while an exact 10 stays 10 everywhere.
uint8_t Dither(float value, int x, int y) {
    const float threshold = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
    const int q = static_cast<int>(std::floor(value + threshold));
    return static_cast<uint8_t>(std::clamp(q, 0, 63));
}

// The fields below the list hold only after Measure, which must run again whenever colours
// changes.
struct Box {
    std::vector<Counted> colours;
    uint64_t total = 0;
    int axis = 0;
    int range = 0;

    void Measure() {
        total = 0;
        int lo[3] = {63, 63, 63};
        int hi[3] = {0, 0, 0};
        for (const Counted& c : colours) {
            total += c.count;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], Component(c.key, a));
                hi[a] = std::max(hi[a], Component(c.key, a));
            }
        }
        // Green counts most for the eye, blue least.
        constexpr int kWeight[3] = {3, 4, 2};
        // Starting under zero lets axis 0 win even when nothing varies, so no axis from an earlier
        // measure survives. Ties keep the earlier axis: a red spread of 4 and a green spread of 3
        // both weigh 12, and red stays.
        range = -1;
        for (int a = 0; a < 3; ++a) {
            if ((hi[a] - lo[a]) * kWeight[a] > range) {
                range = (hi[a] - lo[a]) * kWeight[a];
                axis = a;
            }
        }
    }
    // The root damps sheer pixel count: 400 pixels over a range of 30 score 600, 100 pixels over
    // 50 score 500. A box of one colour cannot be split; its -1 is what stops MedianCut early.
    double Priority() const {
        return colours.size() < 2 ? -1.0 : std::sqrt(static_cast<double>(total)) * range;
    }
};

// Splits the box of highest priority until there are as many boxes as slots or none holds two
// colours. The list must not be empty, or the mean would divide by zero.
std::vector<std::array<int, 3>> MedianCut(std::vector<Counted> colours, size_t slots) {
    std::vector<Box> boxes(1);
    boxes[0].colours = std::move(colours);
    boxes[0].Measure();
    while (boxes.size() < slots) {
        size_t pick = 0;
        for (size_t i = 1; i < boxes.size(); ++i) {
            if (boxes[i].Priority() > boxes[pick].Priority()) {
                pick = i;
            }
        }
        if (boxes[pick].Priority() < 0) {
            break;
        }
        // Adding to boxes may reallocate them and end this reference, so work on box has to finish
        // before the push_back.
        Box& box = boxes[pick];
        const int axis = box.axis;
        // Comparing whole keys on a tie fixes the order fully, so the same colours are cut the
        // same way on each run.
        std::sort(box.colours.begin(), box.colours.end(),
                  [axis](const Counted& a, const Counted& b) {
                      const int ca = Component(a.key, axis);
                      const int cb = Component(b.key, axis);
                      return ca != cb ? ca < cb : a.key < b.key;
                  });
        uint64_t half = 0;
        size_t cut = 1;
        // Ends one colour early so the upper box is never empty. Counts 1, 1, 8 cut after the
        // second colour; 8, 1, 1 cut after the first.
        for (size_t i = 0; i + 1 < box.colours.size(); ++i) {
            half += box.colours[i].count;
            cut = i + 1;
            if (half * 2 >= box.total) {
                break;
            }
        }
        Box upper;
        upper.colours.assign(box.colours.begin() + static_cast<long>(cut), box.colours.end());
        box.colours.resize(cut);
        box.Measure();
        upper.Measure();
        boxes.push_back(std::move(upper));
    }
    std::vector<std::array<int, 3>> entries;
    for (const Box& box : boxes) {
        uint64_t sum[3] = {0, 0, 0};
        for (const Counted& c : box.colours) {
            for (int a = 0; a < 3; ++a) {
                sum[a] += static_cast<uint64_t>(Component(c.key, a)) * c.count;
            }
        }
        std::array<int, 3> mean{};
        for (int a = 0; a < 3; ++a) {
            // Adding half the total rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
            mean[a] = static_cast<int>((sum[a] + box.total / 2) / box.total);
        }
        entries.push_back(mean);
    }
    return entries;
}

int Distance(uint32_t key, const std::array<int, 3>& entry) {
    const int dr = Component(key, 0) - entry[0];
    const int dg = Component(key, 1) - entry[1];
    const int db = Component(key, 2) - entry[2];
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

// Dithers the canvas into packed keys, counts them, reduces them to the free entries and maps the
// pixels back through a table. Entries below 40 stay as StartPaletteEntries left them; reserved
// ones from 40 up are blacked out and get no colour here.
void PaintPicture(const Canvas& canvas, const std::vector<int>& reserved, Picture& picture) {
    StartPaletteEntries(picture.palette);
    std::vector<int> slots;
    for (int i = 40; i < 256; ++i) {
        if (std::find(reserved.begin(), reserved.end(), i) == reserved.end()) {
            slots.push_back(i);
        }
        picture.palette[i][0] = picture.palette[i][1] = picture.palette[i][2] = 0;
    }

    std::vector<uint32_t> keys(kPictureWidth * kPictureHeight);
    std::vector<uint32_t> histogram(1u << 18, 0);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const Colour c = canvas.At(x, y);
            const uint32_t key = static_cast<uint32_t>(Dither(c.r, x, y)) << 12 |
                                 static_cast<uint32_t>(Dither(c.g, x, y)) << 6 | Dither(c.b, x, y);
            keys[y * kPictureWidth + x] = key;
            // Fixed pixels bring their own index and black uses index 0, so counting either would
            // take entries from the other colours.
            if (canvas.fixed[y * kPictureWidth + x] < 0 && key != 0) {
                ++histogram[key];
            }
        }
    }
    std::vector<Counted> colours;
    for (uint32_t key = 1; key < histogram.size(); ++key) {
        if (histogram[key] > 0) {
            colours.push_back({key, histogram[key]});
        }
    }

    std::vector<std::array<int, 3>> entries;
    if (colours.size() <= slots.size()) {
        for (const Counted& c : colours) {
            entries.push_back({Component(c.key, 0), Component(c.key, 1), Component(c.key, 2)});
        }
    } else {
        entries = MedianCut(colours, slots.size());
    }
    for (size_t e = 0; e < entries.size(); ++e) {
        for (int a = 0; a < 3; ++a) {
            picture.palette[slots[e]][a] = static_cast<uint8_t>(entries[e][a]);
        }
    }

    // Each colour goes to its nearest entry; black stays index 0.
    std::vector<int16_t> nearest(1u << 18, -1);
    nearest[0] = 0;
    for (const Counted& c : colours) {
        int best = 0;
        // Black at index 0 competes too and wins ties: blue 1 lies at distance 2 from both black
        // and an entry of blue 2, and becomes 0.
        int bestDistance = Distance(c.key, {0, 0, 0});
        for (size_t e = 0; e < entries.size(); ++e) {
            const int d = Distance(c.key, entries[e]);
            if (d < bestDistance) {
                bestDistance = d;
                best = slots[e];
            }
        }
        nearest[c.key] = static_cast<int16_t>(best);
    }
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Fixed pixels were not counted, so their key may still map to -1; testing the fixed
            // index first keeps that out of the picture.
            const int16_t fixedIndex = canvas.fixed[y * kPictureWidth + x];
            picture.pixels[y][x] = static_cast<uint8_t>(
                fixedIndex >= 0 ? fixedIndex : nearest[keys[y * kPictureWidth + x]]);
        }
    }
}

// WriteSaverPicture comes here directly, with a palette and indices of its own; canvases pass
// through PaintPicture first.
void WritePictureFiles(const std::string& directory, const std::string& name,
                       const Picture& picture) {
    WriteDataFile(directory, name + ".pal", PaletteFileBytes(picture.palette));
    WriteDataFile(directory, name + "_1.vrn", HalfImageFile(picture, 1));
    WriteDataFile(directory, name + "_2.vrn", HalfImageFile(picture, 2));
}

void WriteCanvasPicture(const std::string& directory, const std::string& name,
                        const Canvas& canvas, const std::vector<int>& reserved) {
    Picture picture;
    PaintPicture(canvas, reserved, picture);
    WritePictureFiles(directory, name, picture);
}
