// The composed frame enlarged to the window's picture the way the display shows it: by whole
// multiples repeating pixels, then smoothly down to the picture's size. An output pixel is then
// one source pixel, except where an edge between two source pixels falls inside it: only there
// are the two blended. So a row of the picture is one source row stretched by whole columns, and
// only the rows where two source rows meet are blends of two such rows.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// What one output column (or row) shows: source pixel `first` alone when `weight` is 0, else
// `first` blended with `first + 1`, which counts `weight` 256ths.
struct ScaleTap {
    int first = 0;
    int weight = 0;
};

// How a source of one size becomes a picture of another, worked out once per size, with room
// for the two stretched source rows a blended row is made of.
struct PictureScaler {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int width = 0;
    int height = 0;
    std::vector<ScaleTap> columns;  // one per output column
    std::vector<ScaleTap> rows;     // one per output row
    // The columns again, for stretching a row in two quick passes: each source pixel into the
    // run of columns that begin with it (this run ends before column columnRunEnd[pixel]), then
    // the few blended columns mixed in.
    std::vector<int> columnRunEnd;
    int wholeFactor = 0;  // the width a whole multiple of the source's: that multiple, else 0
    std::vector<int> blendedColumns;
    // The columns as runs of equal taps: a run shows one colour all along, so a picture made
    // from colour-table indices works its colour out once a run, not once a column.
    std::vector<ScaleTap> runTaps;
    std::vector<int> runEnds;  // the run ends before this output column
    // The colours of the runs of two source rows and of a blend of them.
    std::vector<uint32_t> runColours;
    int runColoursRow[2] = {-1, -1};  // which source row each of the first two holds
    std::vector<uint32_t> stretched;  // two stretched source rows
    int stretchedRow[2] = {-1, -1};   // which source row each holds
};

// The taps of `out` output pixels over `source` pixels: enlarged by SharpFactor(out, source),
// then sampled linearly at the output pixels' centres.
std::vector<ScaleTap> ScaleTaps(int out, int source);

// Prepares `scaler` for the given sizes (nothing to do when it is prepared for them already).
void PlanScale(PictureScaler& scaler, int sourceWidth, int sourceHeight, int width, int height);

// A run of output rows, [first, end).
struct RowSpan {
    int first = 0;
    int end = 0;
};

// Scales `source` (0xXXRRGGBB, `sourcePitch` pixels a row) into `out` (`outPitch` pixels a
// row), writing 0xFFRRGGBB. With `changedRows` (one flag per source row) only the output rows
// that show a changed source row are written; the rest of `out` must hold the previous picture.
// Returns the output rows written, as few runs as possible.
std::vector<RowSpan> ScalePicture(PictureScaler& scaler, const uint32_t* source, int sourcePitch,
                                  uint32_t* out, int outPitch,
                                  const std::vector<uint8_t>* changedRows = nullptr);

// The same picture as ScalePicture of the frame composed through `colours` (one 0xFFRRGGBB per
// colour-table index), bit for bit, made straight from the frame's indices (`sourcePitch` bytes
// a row): each output row takes its colours from the indices at once, a row equal to the one
// above is a copy of it, and only the rows and columns where two source pixels meet blend.
std::vector<RowSpan> ScaleIndexed(PictureScaler& scaler, const uint8_t* indices, int sourcePitch,
                                  const uint32_t* colours, uint32_t* out, int outPitch,
                                  const std::vector<uint8_t>* changedRows = nullptr);

// The rows of two frames of equal size that differ: one flag per row.
std::vector<uint8_t> ChangedRows(const uint32_t* before, const uint32_t* after, int width,
                                 int height);

}  // namespace pc
