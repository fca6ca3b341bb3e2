// Enlarging the composed frame to the window's picture, at the cost of the pixels written: a
// source row is stretched once, its output rows are copies of it, and only the few output rows
// and columns where two source pixels meet are blended.
#include "platform/pc/picture_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/pc/picture_rect.h"

namespace pc {
namespace {

// Both pixels' channels at once: red and blue in one word, green in another, in 256ths.
uint32_t Blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue =
        (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t green =
        (((a & 0xFF00u) * keep + (b & 0xFF00u) * weight + 0x8000u) >> 8) & 0xFF00u;
    return 0xFF000000u | redBlue | green;
}

void Stretch(const std::vector<ScaleTap>& columns, const uint32_t* source, uint32_t* out) {
    const size_t width = columns.size();
    for (size_t x = 0; x < width; ++x) {
        const ScaleTap tap = columns[x];
        const uint32_t pixel = source[tap.first];
        out[x] = tap.weight == 0
                     ? (pixel | 0xFF000000u)
                     : Blend(pixel, source[tap.first + 1], static_cast<uint32_t>(tap.weight));
    }
}

// Source row `row` stretched across. Rows r and r + 1 are kept in different halves, so a
// blended output row always finds both.
const uint32_t* StretchedRow(PictureScaler& scaler, const uint32_t* source, int sourcePitch,
                             int row) {
    const int slot = row & 1;
    uint32_t* into = scaler.stretched.data() + static_cast<size_t>(slot) * scaler.width;
    if (scaler.stretchedRow[slot] != row) {
        Stretch(scaler.columns, source + static_cast<ptrdiff_t>(row) * sourcePitch, into);
        scaler.stretchedRow[slot] = row;
    }
    return into;
}

}  // namespace

std::vector<ScaleTap> ScaleTaps(int out, int source) {
    std::vector<ScaleTap> taps(static_cast<size_t>(std::max(0, out)));
    if (out <= 0 || source <= 0) {
        return taps;
    }
    const int factor = SharpFactor(out, source);
    const long long enlarged = static_cast<long long>(source) * factor;
    // Output pixel i's centre lies at u = ((2i + 1) * enlarged - out) / (2 * out) in enlarged
    // pixels; whole numbers keep every picture size exact, and u is never negative because the
    // enlargement reaches the output size.
    const long long denominator = 2LL * out;
    for (int i = 0; i < out; ++i) {
        const long long numerator = (2LL * i + 1) * enlarged - out;
        const long long below = numerator / denominator;
        const long long above = std::min(below + 1, enlarged - 1);
        const int first = static_cast<int>(below / factor);
        const int second = static_cast<int>(above / factor);
        int weight = 0;
        if (first != second) {
            weight = static_cast<int>(((numerator % denominator) * 256 + out) / denominator);
        }
        if (weight == 256) {
            taps[static_cast<size_t>(i)] = {second, 0};
        } else {
            taps[static_cast<size_t>(i)] = {first, weight};
        }
    }
    return taps;
}

void PlanScale(PictureScaler& scaler, int sourceWidth, int sourceHeight, int width, int height) {
    if (scaler.sourceWidth == sourceWidth && scaler.sourceHeight == sourceHeight &&
        scaler.width == width && scaler.height == height) {
        return;
    }
    scaler.sourceWidth = sourceWidth;
    scaler.sourceHeight = sourceHeight;
    scaler.width = std::max(0, width);
    scaler.height = std::max(0, height);
    scaler.columns = ScaleTaps(width, sourceWidth);
    scaler.rows = ScaleTaps(height, sourceHeight);
    scaler.stretched.assign(static_cast<size_t>(scaler.width) * 2, 0);
    scaler.stretchedRow[0] = scaler.stretchedRow[1] = -1;
}

std::vector<RowSpan> ScalePicture(PictureScaler& scaler, const uint32_t* source, int sourcePitch,
                                  uint32_t* out, int outPitch,
                                  const std::vector<uint8_t>* changedRows) {
    std::vector<RowSpan> written;
    if (scaler.width <= 0 || scaler.sourceWidth <= 0 || scaler.sourceHeight <= 0) {
        return written;
    }
    if (changedRows && changedRows->size() != static_cast<size_t>(scaler.sourceHeight)) {
        changedRows = nullptr;  // not this source's rows: all of them then
    }
    scaler.stretchedRow[0] = scaler.stretchedRow[1] = -1;  // the source is a new one
    const size_t rowBytes = static_cast<size_t>(scaler.width) * sizeof(uint32_t);
    for (int y = 0; y < scaler.height; ++y) {
        const ScaleTap tap = scaler.rows[static_cast<size_t>(y)];
        if (changedRows && !(*changedRows)[static_cast<size_t>(tap.first)] &&
            !(tap.weight != 0 && (*changedRows)[static_cast<size_t>(tap.first) + 1])) {
            continue;
        }
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * outPitch;
        const uint32_t* upper = StretchedRow(scaler, source, sourcePitch, tap.first);
        if (tap.weight == 0) {
            std::memcpy(row, upper, rowBytes);
        } else {
            const uint32_t* lower = StretchedRow(scaler, source, sourcePitch, tap.first + 1);
            const auto weight = static_cast<uint32_t>(tap.weight);
            for (int x = 0; x < scaler.width; ++x) {
                row[x] = Blend(upper[x], lower[x], weight);
            }
        }
        if (!written.empty() && written.back().end == y) {
            written.back().end = y + 1;
        } else {
            written.push_back({y, y + 1});
        }
    }
    return written;
}

std::vector<uint8_t> ChangedRows(const uint32_t* before, const uint32_t* after, int width,
                                 int height) {
    std::vector<uint8_t> changed(static_cast<size_t>(std::max(0, height)));
    const size_t rowBytes = static_cast<size_t>(std::max(0, width)) * sizeof(uint32_t);
    for (int y = 0; y < height; ++y) {
        const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(width);
        changed[static_cast<size_t>(y)] =
            std::memcmp(before + offset, after + offset, rowBytes) != 0 ? 1 : 0;
    }
    return changed;
}

}  // namespace pc
