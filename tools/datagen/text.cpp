// Text in the pictures, set in the game's own 8 x 8 font at any whole-number scale.
#include <vector>

#include "datagen/art.h"
#include "platform/memory/font.h"

// Draws strings by sampling the font one pixel at a time into a mask, then painting that mask onto
// the canvas in layers. The shadow goes down first, the outline over it and the graded fill last,
// so each later layer covers the one before. Centred text only works out its left edge and then
// takes the same path.
bool TextPixel(const std::string& text, int column, int row) {
    if (column < 0 || row < 0 || row > 7) {
        return false;
    }
    const size_t glyph = static_cast<size_t>(column / 8);
    if (glyph >= text.size()) {
        return false;
    }
    // The unsigned cast keeps characters above 127 from becoming negative indices.
    const uint8_t bits = Font8x8[static_cast<unsigned char>(text[glyph])][row];
    // The high bit is the leftmost pixel, so column 10 tests 0x20 in the second character.
    return (bits & (0x80 >> (column % 8))) != 0;
}

// Leaves out the last cell's final column: two characters at scale 2 give (16 - 1) * 2 = 30.
int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * 8 - 1) * scale;
}

void DrawText(Canvas& canvas, int x, int y, const std::string& text, const TextStyle& style) {
    const int s = style.scale;
    const int width = static_cast<int>(text.size()) * 8 * s;
    const int height = 8 * s;
    // The glyph mask with a margin of two pixels for the outline and shadow.
    const int mw = width + 4 + style.shadow;
    const int mh = height + 4 + style.shadow;
    std::vector<char> mask(static_cast<size_t>(mw * mh), 0);
    auto set = [&](int mx, int my) -> char& { return mask[static_cast<size_t>(my * mw + mx)]; };
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // Dividing by the scale repeats each font pixel as an s x s square.
            if (TextPixel(text, px / s, py / s)) {
                set(px + 2, py + 2) = 1;
            }
        }
    }
    auto covered = [&](int mx, int my) {
        return mx >= 0 && my >= 0 && mx < mw && my < mh && set(mx, my) == 1;
    };
    if (style.shadow > 0) {
        for (int my = 0; my < mh; ++my) {
            for (int mx = 0; mx < mw; ++mx) {
                // Looks back up and left by the shadow's offset, skipping pixels the letters
                // themselves will fill.
                if (!covered(mx, my) && covered(mx - style.shadow, my - style.shadow)) {
                    canvas.Put(x + mx - 2, y + my - 2, style.shadowColour);
                }
            }
        }
    }
    if (style.outline) {
        for (int my = 0; my < mh; ++my) {
            for (int mx = 0; mx < mw; ++mx) {
                if (covered(mx, my)) {
                    continue;
                }
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        // Diagonal neighbours count too, so the outline closes around corners.
                        near = covered(mx + dx, my + dy);
                    }
                }
                if (near) {
                    canvas.Put(x + mx - 2, y + my - 2, style.outlineColour);
                }
            }
        }
    }
    // The fill runs from top to foot over the letters' seven rows.
    const float span = static_cast<float>(7 * s - 1);
    for (int py = 0; py < height; ++py) {
        // At scale 2 the span is 13, so row 13 reaches the bottom colour and rows 14 and 15 are
        // clamped to it.
        const Colour c = Mix(style.top, style.bottom, span > 0 ? Clamp01(py / span) : 0);
        for (int px = 0; px < width; ++px) {
            if (covered(px + 2, py + 2)) {
                canvas.Put(x + px, y + py, c);
            }
        }
    }
}

void DrawTextCentred(Canvas& canvas, int centreX, int y, const std::string& text,
                     const TextStyle& style) {
    DrawText(canvas, centreX - TextWidth(text, style.scale) / 2, y, text, style);
}
