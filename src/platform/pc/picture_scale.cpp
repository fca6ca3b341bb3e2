// Enlarging the composed frame to the window's picture, at the cost of the pixels written: a
// source row is stretched once, its output rows are copies of it, and only the few output rows
// and columns where two source pixels meet are blended.
#include "platform/pc/picture_scale.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Output row = upper row mixed with the lower one, which counts `weight` 256ths.
void BlendRows(const uint32_t* upper, const uint32_t* lower, uint32_t* out, int width,
               uint32_t weight) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in 16 bits: a * (256 - w) + b * w + 128 stays below
    // 65536, so the sums are those of Blend exactly.
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<int16_t>(weight));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto mix = [&](__m128i a, __m128i b) {
        const __m128i sum =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), half);
        return _mm_srli_epi16(sum, 8);
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_packus_epi16(low, high), opaque));
    }
#endif
    for (; x < width; ++x) {
        out[x] = Blend(upper[x], lower[x], weight);
    }
}

// A whole multiple across: every source pixel `kFactor` times, no run lengths to look up.
template <int kFactor>
void StretchBy(const uint32_t* source, int count, uint32_t* out) {
    for (int s = 0; s < count; ++s, out += kFactor) {
        const uint32_t pixel = source[s] | 0xFF000000u;
        for (int i = 0; i < kFactor; ++i) {
            out[i] = pixel;
        }
    }
}

// Each source pixel once, into the run of columns that show it; then the few blended columns.
void Stretch(const PictureScaler& scaler, const uint32_t* source, uint32_t* out) {
    const int* runEnd = scaler.columnRunEnd.data();
    const int count = static_cast<int>(scaler.columnRunEnd.size());
    switch (scaler.wholeFactor) {
        case 1:
            return StretchBy<1>(source, count, out);
        case 2:
            return StretchBy<2>(source, count, out);
        case 3:
            return StretchBy<3>(source, count, out);
        case 4:
            return StretchBy<4>(source, count, out);
        case 5:
            return StretchBy<5>(source, count, out);
        case 6:
            return StretchBy<6>(source, count, out);
        case 7:
            return StretchBy<7>(source, count, out);
        case 8:
            return StretchBy<8>(source, count, out);
        case 9:
            return StretchBy<9>(source, count, out);
        case 10:
            return StretchBy<10>(source, count, out);
        case 11:
            return StretchBy<11>(source, count, out);
        case 12:
            return StretchBy<12>(source, count, out);
        default:
            break;
    }
    int x = 0;
    for (int s = 0; s < count; ++s) {
        const uint32_t pixel = source[s] | 0xFF000000u;
        for (const int end = runEnd[s]; x < end; ++x) {
            out[x] = pixel;
        }
    }
    for (const int blended : scaler.blendedColumns) {
        const ScaleTap tap = scaler.columns[static_cast<size_t>(blended)];
        out[blended] =
            Blend(source[tap.first], source[tap.first + 1], static_cast<uint32_t>(tap.weight));
    }
}

// Source row `row` stretched across. Rows r and r + 1 are kept in different halves, so a
// blended output row always finds both.
const uint32_t* StretchedRow(PictureScaler& scaler, const uint32_t* source, int sourcePitch,
                             int row) {
    const int slot = row & 1;
    uint32_t* into = scaler.stretched.data() + static_cast<size_t>(slot) * scaler.width;
    if (scaler.stretchedRow[slot] != row) {
        Stretch(scaler, source + static_cast<ptrdiff_t>(row) * sourcePitch, into);
        scaler.stretchedRow[slot] = row;
    }
    return into;
}

// Each run's colour in source row `indices`: one colour-table entry, or where the run is a
// column between two source pixels, the blend of two.
void RunColours(const PictureScaler& scaler, const uint8_t* indices, const uint32_t* colours,
                uint32_t* out) {
    const size_t runs = scaler.runTaps.size();
    for (size_t r = 0; r < runs; ++r) {
        const ScaleTap tap = scaler.runTaps[r];
        out[r] = tap.weight == 0
                     ? colours[indices[tap.first]] | 0xFF000000u
                     : Blend(colours[indices[tap.first]], colours[indices[tap.first + 1]],
                             static_cast<uint32_t>(tap.weight));
    }
}

// The runs' colours across the output row.
template <int kFactor>
void ExpandBy(const uint32_t* runs, int count, uint32_t* out) {
    for (int r = 0; r < count; ++r, out += kFactor) {
        for (int i = 0; i < kFactor; ++i) {
            out[i] = runs[r];
        }
    }
}

void Expand(const PictureScaler& scaler, const uint32_t* runs, uint32_t* out) {
    const int count = static_cast<int>(scaler.runTaps.size());
    switch (scaler.wholeFactor) {
        case 1:
            return ExpandBy<1>(runs, count, out);
        case 2:
            return ExpandBy<2>(runs, count, out);
        case 3:
            return ExpandBy<3>(runs, count, out);
        case 4:
            return ExpandBy<4>(runs, count, out);
        case 5:
            return ExpandBy<5>(runs, count, out);
        case 6:
            return ExpandBy<6>(runs, count, out);
        case 7:
            return ExpandBy<7>(runs, count, out);
        case 8:
            return ExpandBy<8>(runs, count, out);
        case 9:
            return ExpandBy<9>(runs, count, out);
        case 10:
            return ExpandBy<10>(runs, count, out);
        case 11:
            return ExpandBy<11>(runs, count, out);
        case 12:
            return ExpandBy<12>(runs, count, out);
        default:
            break;
    }
    int x = 0;
    for (int r = 0; r < count; ++r) {
        for (const int end = scaler.runEnds[static_cast<size_t>(r)]; x < end; ++x) {
            out[x] = runs[r];
        }
    }
}

// The run colours of source row `row`, kept for the next output row that shows it (rows r and
// r + 1 in different halves, so a blended row finds both).
const uint32_t* RowRunColours(PictureScaler& scaler, const uint8_t* indices, int sourcePitch,
                              const uint32_t* colours, int row) {
    const int slot = row & 1;
    uint32_t* into = scaler.runColours.data() + static_cast<size_t>(slot) * scaler.runTaps.size();
    if (scaler.runColoursRow[slot] != row) {
        RunColours(scaler, indices + static_cast<ptrdiff_t>(row) * sourcePitch, colours, into);
        scaler.runColoursRow[slot] = row;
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
    scaler.columnRunEnd.assign(static_cast<size_t>(std::max(0, sourceWidth)), 0);
    scaler.blendedColumns.clear();
    for (size_t x = 0; x < scaler.columns.size(); ++x) {
        // Taps only ever move right, so each source pixel's columns are one run.
        scaler.columnRunEnd[static_cast<size_t>(scaler.columns[x].first)] = static_cast<int>(x) + 1;
        if (scaler.columns[x].weight != 0) {
            scaler.blendedColumns.push_back(static_cast<int>(x));
        }
    }
    scaler.runTaps.clear();
    scaler.runEnds.clear();
    for (size_t x = 0; x < scaler.columns.size(); ++x) {
        const ScaleTap tap = scaler.columns[x];
        if (scaler.runTaps.empty() || tap.first != scaler.runTaps.back().first ||
            tap.weight != scaler.runTaps.back().weight) {
            scaler.runTaps.push_back(tap);
            scaler.runEnds.push_back(0);
        }
        scaler.runEnds.back() = static_cast<int>(x) + 1;
    }
    scaler.runColours.assign(scaler.runTaps.size() * 3, 0);
    scaler.runColoursRow[0] = scaler.runColoursRow[1] = -1;
    for (size_t s = 1; s < scaler.columnRunEnd.size(); ++s) {
        // A source pixel no column starts at (a picture narrower than its source) has none.
        scaler.columnRunEnd[s] = std::max(scaler.columnRunEnd[s], scaler.columnRunEnd[s - 1]);
    }
    const bool whole = sourceWidth > 0 && width % sourceWidth == 0 && width >= sourceWidth;
    scaler.wholeFactor = whole ? width / sourceWidth : 0;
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
    for (int y = 0; y < scaler.height; ++y) {
        const ScaleTap tap = scaler.rows[static_cast<size_t>(y)];
        if (changedRows && !(*changedRows)[static_cast<size_t>(tap.first)] &&
            !(tap.weight != 0 && (*changedRows)[static_cast<size_t>(tap.first) + 1])) {
            continue;
        }
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * outPitch;
        const uint32_t* upper = StretchedRow(scaler, source, sourcePitch, tap.first);
        if (tap.weight == 0) {
            std::memcpy(row, upper, static_cast<size_t>(scaler.width) * sizeof(uint32_t));
        } else {
            const uint32_t* lower = StretchedRow(scaler, source, sourcePitch, tap.first + 1);
            BlendRows(upper, lower, row, scaler.width, static_cast<uint32_t>(tap.weight));
        }
        if (!written.empty() && written.back().end == y) {
            written.back().end = y + 1;
        } else {
            written.push_back({y, y + 1});
        }
    }
    return written;
}

std::vector<RowSpan> ScaleIndexed(PictureScaler& scaler, const uint8_t* indices, int sourcePitch,
                                  const uint32_t* colours, uint32_t* out, int outPitch,
                                  const std::vector<uint8_t>* changedRows) {
    std::vector<RowSpan> written;
    if (scaler.width <= 0 || scaler.sourceWidth <= 0 || scaler.sourceHeight <= 0) {
        return written;
    }
    if (changedRows && changedRows->size() != static_cast<size_t>(scaler.sourceHeight)) {
        changedRows = nullptr;
    }
    const size_t rowBytes = static_cast<size_t>(scaler.width) * sizeof(uint32_t);
    scaler.runColoursRow[0] = scaler.runColoursRow[1] = -1;  // new colours, maybe new indices
    const uint32_t* previous = nullptr;  // the output row just written, with its tap
    ScaleTap previousTap{-1, -1};
    for (int y = 0; y < scaler.height; ++y) {
        const ScaleTap tap = scaler.rows[static_cast<size_t>(y)];
        if (changedRows && !(*changedRows)[static_cast<size_t>(tap.first)] &&
            !(tap.weight != 0 && (*changedRows)[static_cast<size_t>(tap.first) + 1])) {
            previous = nullptr;
            continue;
        }
        uint32_t* row = out + static_cast<ptrdiff_t>(y) * outPitch;
        // Each new row is made in a row of its own that stays in the cache, then copied whole
        // into the picture: wide copies write the picture's memory at a fraction of the cost of
        // a store a pixel, and a row like the one before is the same copy again.
        uint32_t* made = scaler.stretched.data();
        if (!(previous && tap.first == previousTap.first && tap.weight == previousTap.weight)) {
            const uint32_t* upper = RowRunColours(scaler, indices, sourcePitch, colours, tap.first);
            if (tap.weight == 0) {
                Expand(scaler, upper, made);
            } else {
                const uint32_t* lower =
                    RowRunColours(scaler, indices, sourcePitch, colours, tap.first + 1);
                uint32_t* mixed = scaler.runColours.data() + 2 * scaler.runTaps.size();
                BlendRows(upper, lower, mixed, static_cast<int>(scaler.runTaps.size()),
                          static_cast<uint32_t>(tap.weight));
                Expand(scaler, mixed, made);
            }
        }
        std::memcpy(row, made, rowBytes);
        previous = row;
        previousTap = tap;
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
