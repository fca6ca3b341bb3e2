// The picture canvas: colour arithmetic, boxes, discs, glows, bevelled blocks and noise.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "datagen/art.h"

// Paints in floating-point colour on a picture-sized canvas and supplies repeatable noise for
// textures. Boxes, discs and blocks end in Put or Blend, which drop positions off the canvas, so
// shapes may overhang its edges; Glow and ShadeAround go through At and keep their own loops
// inside the picture. Each call works on what earlier ones left, so order decides what shows. Mix,
// Scale and Add do not clamp, so components can leave 0..63. Hash gives the noise its grid values,
// Noise1 and Noise2 smooth between them, and the fractal functions sum octaves.
Colour Mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, float factor) {
    return {c.r * factor, c.g * factor, c.b * factor};
}

Colour Add(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

float Clamp01(float t) {
    return std::clamp(t, 0.0f, 1.0f);
}

float SmoothStep(float edge0, float edge1, float t) {
    const float u = Clamp01((t - edge0) / (edge1 - edge0));
    return u * u * (3 - 2 * u);
}

// Leaves the pixel's fixed index alone, so a colour put after Fix does not undo it.
void Canvas::Put(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < kPictureWidth && y < kPictureHeight) {
        At(x, y) = c;
    }
}

void Canvas::Blend(int x, int y, Colour c, float cover) {
    if (x >= 0 && y >= 0 && x < kPictureWidth && y < kPictureHeight && cover > 0) {
        At(x, y) = Mix(At(x, y), c, Clamp01(cover));
    }
}

void Canvas::Fix(int x, int y, int index) {
    if (x >= 0 && y >= 0 && x < kPictureWidth && y < kPictureHeight) {
        fixed[y * kPictureWidth + x] = static_cast<int16_t>(index);
    }
}

// Both corners are included; a box whose second corner lies before its first draws nothing.
void FillBox(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            canvas.Put(x, y, c);
        }
    }
}

void BlendBox(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c, float cover) {
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            canvas.Blend(x, y, c, cover);
        }
    }
}

void Panel(Canvas& canvas, int x1, int y1, int x2, int y2, Colour fill, Colour rim) {
    FillBox(canvas, x1, y1, x2, y2, rim);
    FillBox(canvas, x1 + 1, y1 + 1, x2 - 1, y2 - 1, Scale(rim, 0.45f));
    FillBox(canvas, x1 + 2, y1 + 2, x2 - 2, y2 - 2, fill);
}

void Disc(Canvas& canvas, float cx, float cy, float radius, Colour c, float cover) {
    const int x1 = static_cast<int>(std::floor(cx - radius - 1));
    const int x2 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y1 = static_cast<int>(std::floor(cy - radius - 1));
    const int y2 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Distance is taken from the pixel's centre: with radius 5, cover is full up to 4.5,
            // half at 5 and gone at 5.5.
            canvas.Blend(x, y, c, cover * Clamp01(radius - d + 0.5f));
        }
    }
}

void Glow(Canvas& canvas, float cx, float cy, float radius, Colour c, float strength) {
    // At checks no bounds, so the box is cut to the picture here.
    const int x1 = std::max(0, static_cast<int>(cx - radius));
    const int x2 = std::min(kPictureWidth - 1, static_cast<int>(cx + radius));
    const int y1 = std::max(0, static_cast<int>(cy - radius));
    const int y2 = std::min(kPictureHeight - 1, static_cast<int>(cy + radius));
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d < 1) {
                // Squared falloff: halfway out, a quarter of the strength is left.
                const float f = (1 - d) * (1 - d) * strength;
                canvas.At(x, y) = Add(canvas.At(x, y), Scale(c, f));
            }
        }
    }
}

void Block(Canvas& canvas, int x, int y, int width, int height, Colour base) {
    Block(canvas, x, y, width, height, base, Mix(base, Colour{63, 63, 63}, 0.4f),
          Scale(base, 0.55f));
}

void Block(Canvas& canvas, int x, int y, int width, int height, Colour base, Colour lit,
           Colour shade) {
    const int r = x + width - 1;
    const int b = y + height - 1;
    auto outline = [&](int x1, int y1, int x2, int y2, Colour c) {
        for (int i = x1; i <= x2; ++i) {
            canvas.Put(i, y1, c);
            canvas.Put(i, y2, c);
        }
        for (int j = y1; j <= y2; ++j) {
            canvas.Put(x1, j, c);
            canvas.Put(x2, j, c);
        }
    };
    FillBox(canvas, x, y, r, b, base);
    outline(x, y, r, b, lit);
    // Shades the right and bottom edges, but also row y + 1 and column x + 1, which both branches
    // below paint back to base.
    outline(x + 1, y + 1, r, b, shade);
    if (width >= 8 && height >= 8) {
        // The inner ring turns the light the other way, as the board cells do.
        outline(x + 1, y + 1, r - 1, b - 1, base);
        outline(x + 2, y + 2, r - 2, b - 2, shade);
        // Starts one pixel further in, so the shade stays on the ring's top and left while right
        // and bottom turn lit; the fill after it removes the stray lit row and column.
        outline(x + 3, y + 3, r - 2, b - 2, lit);
        FillBox(canvas, x + 3, y + 3, r - 3, b - 3, base);
    } else {
        FillBox(canvas, x + 1, y + 1, r - 1, b - 1, base);
    }
}

void ShadeAround(Canvas& canvas, int x1, int y1, int x2, int y2, float inner, int reach) {
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Zero between the rectangle's sides, so d is 0 inside it and the factor there is
            // exactly inner.
            const int dx = std::max({x1 - x, 0, x - x2});
            const int dy = std::max({y1 - y, 0, y - y2});
            const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            // A reach of 0 passes no pixel, which also keeps SmoothStep from dividing by zero.
            if (d < reach) {
                const float t = SmoothStep(0, static_cast<float>(reach), d);
                canvas.At(x, y) = Scale(canvas.At(x, y), inner + (1 - inner) * t);
            }
        }
    }
}

float Hash(int x, int y, int seed) {
    // Unsigned, so negative coordinates and overflowing products wrap in a defined way.
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
                 static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The upper 24 bits fit a float exactly, so the result stays below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

namespace {

float Fade(float t) {
    return t * t * (3 - 2 * t);
}

}  // namespace

float Noise1(float x, int seed) {
    // Floor, not truncation, keeps the noise continuous below zero: -0.25 lies in cell -1 at 0.75.
    const float fx = std::floor(x);
    const int i = static_cast<int>(fx);
    const float t = Fade(x - fx);
    return Hash(i, 0, seed) + (Hash(i + 1, 0, seed) - Hash(i, 0, seed)) * t;
}

float Noise2(float x, float y, int seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int i = static_cast<int>(fx);
    const int j = static_cast<int>(fy);
    const float tx = Fade(x - fx);
    const float ty = Fade(y - fy);
    const float top = Hash(i, j, seed) + (Hash(i + 1, j, seed) - Hash(i, j, seed)) * tx;
    const float low = Hash(i, j + 1, seed) + (Hash(i + 1, j + 1, seed) - Hash(i, j + 1, seed)) * tx;
    return top + (low - top) * ty;
}

// Needs at least one octave, or the result is 0 / 0. Dividing by the summed weights, 1.75 for
// three octaves, keeps it in 0..1.
float Fractal1(float x, int octaves, int seed) {
    float sum = 0;
    float weight = 0;
    float amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise1(x, seed + o * 101) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        // Not quite doubling keeps the octaves' grid points from coinciding regularly.
        x *= 2.03f;
    }
    return sum / weight;
}

float Fractal2(float x, float y, int octaves, int seed) {
    float sum = 0;
    float weight = 0;
    float amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += Noise2(x, y, seed + o * 101) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
        x *= 2.03f;
        y *= 2.03f;
    }
    return sum / weight;
}
