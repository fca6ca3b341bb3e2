// What the front screens share: the violet backdrop, words built of blocks, falling pieces.
#include <algorithm>
#include <cmath>

#include "datagen/art.h"
#include "datagen/datagen.h"

// Kind and rotation count from 1, x and y run from 0 to 3, and nothing checks them. Each rotation
// takes 16 characters, row by row, so kind 2, rotation 3, cell (1, 2) is character (4 + 2) * 16 +
// 8 + 1 = 105.
bool PieceCell(int kind, int rotation, int x, int y) {
    // Built on the first call and then kept, because the drawing loops ask for sixteen cells per
    // piece.
    static const std::string shapes = PieceShapesFile();
    return shapes[static_cast<size_t>(((kind - 1) * 4 + rotation - 1) * 16 + y * 4 + x)] == '1';
}

Colour KindColour(int kind) {
    uint8_t palette[256][3] = {};
    StartPaletteEntries(palette);
    // Each kind owns three palette entries and its face is the first: kinds 1 to 7 read entries 1,
    // 4 and so on to 19, and kind 8 wraps back to 1. Kind 0 would index below the palette.
    const uint8_t* c = palette[3 * ((kind - 1) % 7) + 1];
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])};
}

void DrawPiece(Canvas& canvas, int x, int y, int kind, int rotation, int cell, float brightness) {
    for (int cy = 0; cy < 4; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
            if (PieceCell(kind, rotation, cx, cy)) {
                Block(canvas, x + cx * cell, y + cy * cell, cell, cell,
                      Scale(KindColour(kind), brightness));
            }
        }
    }
}

void DrawGhostPiece(Canvas& canvas, int x, int y, int kind, int rotation, int cell, float tinge) {
    for (int cy = 0; cy < 4; ++cy) {
        for (int cx = 0; cx < 4; ++cx) {
            if (!PieceCell(kind, rotation, cx, cy)) {
                continue;
            }
            // The cell's middle pixel stands for the whole cell. Clamping lets a piece hang over
            // the edge: at x = -20 with cells of 5, the first column's middle is -18 and reads
            // column 0.
            const int px = std::clamp(x + cx * cell + cell / 2, 0, kPictureWidth - 1);
            const int py = std::clamp(y + cy * cell + cell / 2, 0, kPictureHeight - 1);
            const Colour under = canvas.At(px, py);
            const Colour base = Mix(under, KindColour(kind), tinge);
            Block(canvas, x + cx * cell, y + cy * cell, cell, cell, base,
                  Mix(under, KindColour(kind), tinge * 1.8f), Scale(under, 0.75f));
        }
    }
}

void Backdrop(Canvas& canvas, int seed, float brightness) {
    for (int y = 0; y < kPictureHeight; ++y) {
        const float t = static_cast<float>(y) / (kPictureHeight - 1);
        for (int x = 0; x < kPictureWidth; ++x) {
            Colour c = Mix(Colour{3, 2, 12}, Colour{14, 5, 22}, t);
            // Slow folds of light across the dark, like a curtain.
            const float fold = Fractal2(x / 90.0f, y / 60.0f, 3, seed);
            c = Add(c, Scale(Colour{6, 4, 12}, SmoothStep(0.4f, 0.8f, fold)));
            canvas.At(x, y) = Scale(c, brightness);
        }
    }
    // Pieces drifting down, faint and far away.
    for (int i = 0; i < 26; ++i) {
        // The remainder keeps the kind within 1 to 7 even for a hash of exactly 1.
        const int kind = 1 + static_cast<int>(Hash(i, 1, seed) * 7) % 7;
        const int rotation = 1 + static_cast<int>(Hash(i, 2, seed) * 4) % 4;
        const int cell = 5 + static_cast<int>(Hash(i, 3, seed) * 4);
        const int x = static_cast<int>(Hash(i, 4, seed) * (kPictureWidth + 20)) - 20;
        const int y = static_cast<int>(Hash(i, 5, seed) * (kPictureHeight + 20)) - 20;
        // Bigger cells look nearer, so they are tinted a little more: 0.0625 at cell 5, 0.07 at
        // cell 8.
        DrawGhostPiece(canvas, x, y, kind, rotation, cell, 0.05f + 0.02f * cell / 8.0f);
    }
}

int BlockWordWidth(const std::string& text, int cell) {
    return TextWidth(text, 1) * cell;
}

int BlockWord(Canvas& canvas, int x, int y, const std::string& text, int cell, int firstKind) {
    // A soft shadow under the whole word first, so the blocks seem to float.
    const int width = BlockWordWidth(text, cell);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < static_cast<int>(text.size()) * 8; ++column) {
            if (TextPixel(text, column, row)) {
                // Shifted 2 right and 3 down but still one cell in size, so neighbouring shadows
                // meet without overlapping and no strip is darkened twice.
                BlendBox(canvas, x + column * cell + 2, y + row * cell + 3,
                         x + column * cell + cell + 1, y + row * cell + cell + 2, Colour{0, 0, 0},
                         0.6f);
            }
        }
    }
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < static_cast<int>(text.size()) * 8; ++column) {
            if (TextPixel(text, column, row)) {
                // One kind per letter, eight columns each, wrapping after 7: firstKind 6 gives 6,
                // 7, 1.
                const int kind = (firstKind - 1 + column / 8) % 7 + 1;
                Block(canvas, x + column * cell, y + row * cell, cell, cell, KindColour(kind));
            }
        }
    }
    return width;
}
