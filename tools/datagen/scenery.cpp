// The parts the level backgrounds are built from: skies, lights, land, water, night and space.
#include "datagen/scenery.h"

#include <algorithm>
#include <cmath>

// Paints landscape and space scenes straight onto a shared Canvas, layer over layer, so callers
// work from back to front. The sky overwrites the whole canvas and therefore has to come first,
// and water copies what stands above its line, so whatever should be reflected must be there
// before it. RidgeLine paints nothing: it returns one crest height per column, which the land,
// snow, tree and cactus painters take as their ground. Rows count downwards, so a smaller height
// is a higher crest. Variation comes from noise and hash calls fed with positions and a seed;
// nothing is remembered between calls.
void PaintSky(Canvas& canvas, const Sky& sky, int horizonY) {
    for (int y = 0; y < kPictureHeight; ++y) {
        // Runs from 0 at the top to 1 at horizonY, which must not be zero; rows further down keep
        // the horizon colour. With a horizon at 100 the two blends meet at row 60, both at the
        // middle colour, so no seam shows.
        const float t = Clamp01(static_cast<float>(y) / static_cast<float>(horizonY));
        const Colour c = t < 0.6f ? Mix(sky.zenith, sky.middle, SmoothStep(0, 0.6f, t))
                                  : Mix(sky.middle, sky.horizon, SmoothStep(0.6f, 1, t));
        for (int x = 0; x < kPictureWidth; ++x) {
            canvas.At(x, y) = c;
        }
    }
}

void PaintStars(Canvas& canvas, float density, int bottomY, float brightness, int seed) {
    for (int y = 0; y < bottomY; ++y) {
        // Fewer and fainter stars towards the horizon, where the air is thick.
        const float fade = 1 - SmoothStep(0.5f, 1, static_cast<float>(y) / bottomY);
        for (int x = 0; x < kPictureWidth; ++x) {
            const float h = Hash(x, y, seed);
            if (h >= density * fade) {
                continue;
            }
            // Strength and tint draw on seeds of their own because h is always below the density
            // for a star, and reusing it would make them all nearly alike.
            const float strength = brightness * (0.35f + 0.65f * Hash(x, y, seed + 1)) * fade;
            const Colour tint = Mix(Colour{50, 54, 63}, Colour{63, 58, 46}, Hash(x, y, seed + 2));
            canvas.Blend(x, y, tint, strength);
            if (h < density * fade * 0.08f) {
                // A few bright ones with a small cross of light.
                canvas.Blend(x - 1, y, tint, strength * 0.45f);
                // The arms of a star on the border fall outside the picture, so these points go
                // through Blend and not through At.
                canvas.Blend(x + 1, y, tint, strength * 0.45f);
                canvas.Blend(x, y - 1, tint, strength * 0.45f);
                canvas.Blend(x, y + 1, tint, strength * 0.45f);
            }
        }
    }
}

void PaintClouds(Canvas& canvas, float coverage, Colour lit, Colour shade, int topY, int bottomY,
                 int seed) {
    for (int y = topY; y < bottomY; ++y) {
        const float band = static_cast<float>(y - topY) / (bottomY - topY);
        // Fades the band in over its first quarter and out over its last 30 percent: between rows
        // 0 and 100 the clouds are at full strength from 25 to 70.
        const float edge = SmoothStep(0, 0.25f, band) * (1 - SmoothStep(0.7f, 1, band));
        for (int x = 0; x < kPictureWidth; ++x) {
            const float n = Fractal2(x / 64.0f, y / 16.0f, 5, seed);
            // Coverage moves the noise level at which cloud begins: 0.4 starts it at 0.6 and makes
            // it dense from 0.72.
            const float cover = SmoothStep(1 - coverage, 1.12f - coverage, n) * edge;
            if (cover <= 0) {
                continue;
            }
            // The tops of the clouds catch the light, their bellies are in shade.
            const float below = Fractal2(x / 64.0f, (y - 3) / 16.0f, 5, seed);
            // The second sample lies three rows higher up. Where the cloud thickens downwards, as
            // at its upper edge, the difference is positive and the colour turns to lit: 0.05
            // gives a share of 0.8.
            const Colour c = Mix(shade, lit, Clamp01(0.5f + (n - below) * 6));
            canvas.Blend(x, y, c, cover * 0.9f);
        }
    }
}

// Lays both halos down before the disc so that they do not wash over it. A phase of 0 or less
// gives a full disc, anything above it a crescent.
void PaintLight(Canvas& canvas, float x, float y, float radius, Colour disc, Colour halo,
                float haloRadius, float phase) {
    Glow(canvas, x, y, haloRadius, halo, 1.0f);
    Glow(canvas, x, y, radius * 2.2f, halo, 0.6f);
    if (phase <= 0) {
        Disc(canvas, x, y, radius, disc);
        return;
    }
    // A crescent: the disc minus a second disc moved towards the lower right.
    const float shift = radius * 2 * phase;
    const int x1 = static_cast<int>(x - radius - 1);
    const int y1 = static_cast<int>(y - radius - 1);
    for (int py = y1; py <= y + radius + 1; ++py) {
        for (int px = x1; px <= x + radius + 1; ++px) {
            const float d = std::hypot(px + 0.5f - x, py + 0.5f - y);
            // Distance to the centre of the cutting disc. With radius 20 and phase 0.5 the shift
            // is 20, so that centre lies 16 pixels to the right and 6 up.
            const float dm = std::hypot(px + 0.5f - x - shift * 0.8f, py + 0.5f - y + shift * 0.3f);
            // A pixel counts when it is inside the first disc and outside the second. Each factor
            // ramps over one pixel, giving 0.5 right on the edge, which smooths both outlines.
            const float cover = Clamp01(radius - d + 0.5f) * Clamp01(dm - radius + 0.5f);
            canvas.Blend(px, py, disc, cover);
        }
    }
}

// Noise of 0.5 lands on base and 1 on base - height: with base 120 and height 30, 0.8 gives row
// 102. Callers should pass the same line to the land and to what stands on it.
Skyline RidgeLine(const RidgeShape& shape) {
    Skyline line{};
    for (int x = 0; x < kPictureWidth; ++x) {
        float n = Fractal1(x / shape.scale, shape.octaves, shape.seed);
        if (shape.peaks > 0) {
            // Folding the noise about its middle makes sharp crests: 0.5 becomes 1, while 0 and 1
            // both become 0. The peaks value is the share of this in the result.
            const float ridged =
                1 - std::fabs(2 * Fractal1(x / shape.scale, shape.octaves, shape.seed + 7) - 1);
            n = n + (ridged - n) * shape.peaks;
        }
        if (shape.plateau > 0) {
            // Tables: everything above the cut is levelled, with steep sides below it.
            const float cut = 0.56f;
            // Above the cut only 8 percent of the rise is left, so 0.76 becomes 0.576. Below it
            // the drop grows: with plateau 1, 0.46 becomes 0.36. Low noise can go under 0 here, so
            // a valley may reach deeper than base + height.
            n = n > cut ? cut + (n - cut) * 0.08f : n - (cut - n) * shape.plateau;
        }
        line[x] = shape.base - (n - 0.5f) * 2 * shape.height;
    }
    return line;
}

// Fills every column from its crest to the bottom of the picture, hiding what was there, so
// distant ridges have to be painted before near ones.
void PaintLand(Canvas& canvas, const Skyline& top, Colour upper, Colour lower, Colour rim,
               float grain, int seed) {
    for (int x = 0; x < kPictureWidth; ++x) {
        const float t0 = top[x];
        const int y0 = std::max(0, static_cast<int>(std::floor(t0)));
        // Positive where the ground drops towards the right. The last column has no right
        // neighbour and looks back to the left one instead.
        const float slope = x + 1 < kPictureWidth ? top[x + 1] - t0 : t0 - top[x - 1];
        for (int y = y0; y < kPictureHeight; ++y) {
            const float depth = Clamp01((y - t0) / std::max(1.0f, kPictureHeight - t0));
            Colour c = Mix(upper, lower, SmoothStep(0, 1, depth));
            // Slopes facing the light (the left) are a little brighter near the crest.
            if (y - t0 < 6) {
                const float near = 1 - (y - t0) / 6;
                // The rim colour fades out over six rows. At the crest its share is 0.35 on level
                // ground, up to 0.65 for a positive slope and down to 0.05 for a negative one.
                c = Mix(c, rim, Clamp01(near * (0.35f + std::clamp(slope, -1.0f, 1.0f) * 0.3f)));
            }
            if (grain > 0) {
                // Faces of rock: where the ground falls away to the right it meets the light.
                const float left = Fractal2((x - 1) / 22.0f, y / 30.0f, 4, seed);
                const float right = Fractal2((x + 1) / 22.0f, y / 30.0f, 4, seed);
                const float facet = std::clamp((left - right) * 14, -1.0f, 1.0f);
                c = Scale(c, 1 + grain * facet);
            }
            // The crest row is covered only as far as the ground fills it: a crest at 80.3 covers
            // 0.7 of row 80. Without this the ridge would show steps.
            const float cover = y == y0 ? 1 - (t0 - y0) : 1.0f;
            canvas.Blend(x, y, c, cover);
        }
    }
}

// Goes over land already painted with the same skyline. Snow gets deeper the further a crest rises
// above snowLine: 40 rows above it gives 24 to 44 rows of snow, varied by noise so the lower edge
// is ragged.
void PaintSnow(Canvas& canvas, const Skyline& top, float snowLine, Colour snow, int seed) {
    for (int x = 0; x < kPictureWidth; ++x) {
        if (top[x] >= snowLine) {
            continue;
        }
        const float depth = (snowLine - top[x]) * (0.6f + 0.5f * Noise1(x / 5.0f, seed));
        for (int y = static_cast<int>(top[x]); y < top[x] + depth && y < kPictureHeight; ++y) {
            const float streak = Noise2(x / 2.5f, y / 7.0f, seed + 3);
            // Solid for the first 60 percent of the depth, then thinning to nothing.
            const float edge = 1 - SmoothStep(depth * 0.6f, depth, y - top[x]);
            canvas.Blend(x, y, Scale(snow, 0.85f + 0.15f * streak), edge * (0.6f + 0.4f * streak));
        }
    }
}

// Density is the chance that a column carries a tree. The second Hash argument separates the
// draws; PaintRoundTrees and PaintCacti use other numbers, so one seed can serve them all without
// repeating the pattern.
void PaintTrees(Canvas& canvas, const Skyline& top, float density, float height, Colour colour,
                int seed) {
    for (int x = 0; x < kPictureWidth; ++x) {
        if (Hash(x, 0, seed) >= density) {
            continue;
        }
        const float h = height * (0.6f + 0.6f * Hash(x, 1, seed));
        // Two rows under the crest, so a tree on a slope does not hang in the air.
        const float foot = top[x] + 2;
        for (int y = static_cast<int>(foot - h); y <= foot; ++y) {
            const float t = (y - (foot - h)) / h;  // 0 at the tip, 1 at the foot
            // The tree widens evenly from the tip: at height 20 it is 5.9 to each side at the
            // foot. The added 0.3 keeps the tip from vanishing.
            const float halfWidth = t * h * 0.28f + 0.3f;
            for (int px = static_cast<int>(x - halfWidth - 1); px <= x + halfWidth + 1; ++px) {
                const float cover = Clamp01(halfWidth - std::fabs(px + 0.5f - (x + 0.5f)) + 0.5f);
                canvas.Blend(px, y, colour, cover);
            }
        }
    }
}

void PaintRoundTrees(Canvas& canvas, const Skyline& top, float density, float size, Colour crown,
                     Colour lit, int seed) {
    for (int x = 0; x < kPictureWidth; ++x) {
        if (Hash(x, 2, seed) >= density) {
            continue;
        }
        const float r = size * (0.6f + 0.5f * Hash(x, 3, seed));
        const float foot = top[x] + 2;
        // The crown ends a little above the foot so that the trunk shows: with r 10 its centre is
        // 13 rows up and its lower edge 3.
        const float cy = foot - r * 1.1f - 2;
        FillBox(canvas, x, static_cast<int>(cy), x + 1, static_cast<int>(foot),
                Scale(crown, 0.55f));
        // Painted after the trunk to cover its top end. The centre at x + 1 is the middle of the
        // two-pixel trunk.
        Disc(canvas, x + 1.0f, cy, r, crown);
        // Light from the upper left, shade low on the right.
        Disc(canvas, x + 1.0f - r * 0.3f, cy - r * 0.3f, r * 0.6f, Mix(crown, lit, 0.6f));
        Disc(canvas, x + 1.0f - r * 0.4f, cy - r * 0.45f, r * 0.3f, lit, 0.8f);
        Disc(canvas, x + 1.0f + r * 0.35f, cy + r * 0.4f, r * 0.45f, Scale(crown, 0.7f), 0.7f);
    }
}

void PaintCacti(Canvas& canvas, const Skyline& top, int count, Colour colour, Colour lit,
                int seed) {
    for (int i = 0; i < count; ++i) {
        // Stems start between columns 8 and 84, which leaves room for the arms, reaching from x -
        // 4 to x + 6.
        const int x = 8 + static_cast<int>(Hash(i, 9, seed) * 76);
        const int foot = static_cast<int>(top[x]) + 3;
        const int h = 12 + static_cast<int>(Hash(i, 10, seed) * 10);
        auto stem = [&](int left, int y1, int y2) {
            FillBox(canvas, left, y1, left + 2, y2, colour);
            // The lit edge goes over the body, so it has to come second; its top pixel is then set
            // back to the body colour.
            FillBox(canvas, left, y1, left, y2, lit);
            canvas.Put(left, y1, colour);
            canvas.Put(left + 2, y1, colour);
        };
        stem(x, foot - h, foot);
        // One arm on each side, bent upwards, at heights of their own.
        const int left = foot - h / 2 - static_cast<int>(Hash(i, 11, seed) * 4);
        FillBox(canvas, x - 3, left, x - 1, left + 1, colour);
        stem(x - 4, left - 6, left + 1);
        // The left arm sits at half height or up to 4 rows above, this one 2 rows below half
        // height, so the two are never level.
        const int right = foot - h / 2 + 2;
        FillBox(canvas, x + 3, right, x + 5, right + 1, colour);
        stem(x + 4, right - 5, right + 1);
    }
}

void PaintGalaxy(Canvas& canvas, float cx, float cy, float radius, Colour colour, int seed) {
    Glow(canvas, cx, cy, radius * 1.1f, Scale(colour, 0.35f), 1);
    Glow(canvas, cx, cy, radius * 0.3f, colour, 1.2f);
    for (int i = 0; i < 9000; ++i) {
        const float u = Hash(i, 30, seed);
        // Squaring u crowds the points towards the core: 0.5 lands at 0.31 of the radius. The same
        // u sets the tint below, so points whiten outwards.
        const float r = radius * (0.08f + 0.92f * u * u);
        // Even and odd points form two arms, half a turn apart.
        const float arm = static_cast<float>(i % 2) * 3.14159f;
        // Two draws added together gather around zero, which makes an arm dense along its middle;
        // the scatter widens with the distance from the core.
        const float spread = (Hash(i, 31, seed) + Hash(i, 32, seed) - 1) * (0.25f + r / radius);
        const float a = arm + std::log(r / radius * 8 + 1) * 2.4f + spread;
        const float x = cx + r * std::cos(a);
        const float y = cy + r * std::sin(a) * 0.42f;
        // One point is faint; brightness builds up where many of them fall on the same pixel.
        canvas.Blend(static_cast<int>(x), static_cast<int>(y), Mix(colour, Colour{63, 63, 63}, u),
                     0.22f);
    }
}

// Anything painted above the waterline later is missing from the reflection. The mirror row always
// lies above waterY, provided that is at least 1, so the loop never reads water it has just
// painted: with waterY 150, row 150 shows 149 and row 160 shows 139.
void PaintWater(Canvas& canvas, int waterY, Colour tint, float clarity, int seed) {
    for (int y = waterY; y < kPictureHeight; ++y) {
        const float depth = static_cast<float>(y - waterY);
        for (int x = 0; x < kPictureWidth; ++x) {
            // The sideways shift grows towards the viewer: at most 0.75 pixels at the waterline,
            // 2.75 fifty rows below it.
            const float wave =
                (Noise2(x / 30.0f, depth * depth / 40.0f, seed) - 0.5f) * (1.5f + depth * 0.08f);
            const int mirrorY =
                std::clamp(static_cast<int>(waterY - 1 - depth * 1.0f), 0, kPictureHeight - 1);
            const int mirrorX = std::clamp(static_cast<int>(x + wave), 0, kPictureWidth - 1);
            const Colour seen = canvas.At(mirrorX, mirrorY);
            const float streak = Noise2(x / 18.0f, y * 1.3f, seed + 5);
            Colour c = Mix(tint, seen, clarity * (0.8f + 0.2f * streak));
            // Scales by 0.82 to 0.92, so even a clear reflection is darker than the scene it
            // mirrors.
            c = Scale(c, 0.82f + 0.1f * streak);
            canvas.At(x, y) = c;
        }
    }
}

// Has to follow PaintWater, which would overwrite it. The path widens downwards: a width of 20
// reaches 8 pixels to each side at the waterline and nearly 36 at the bottom.
void PaintGlitter(Canvas& canvas, int waterY, float x, float width, Colour colour, int seed) {
    for (int y = waterY; y < kPictureHeight; ++y) {
        const float t = static_cast<float>(y - waterY) / (kPictureHeight - waterY);
        const float w = width * (0.4f + t * 1.4f);
        for (int px = static_cast<int>(x - w); px <= x + w; ++px) {
            const float across = 1 - std::fabs(px - x) / w;
            const float sparkle = Noise2(px / 3.0f, y * 1.7f, seed);
            if (sparkle > 0.55f) {
                canvas.Blend(px, y, colour, across * (sparkle - 0.55f) * 2.6f);
            }
        }
    }
}

void PaintAurora(Canvas& canvas, Colour low, Colour high, float strength, int seed) {
    for (int x = 0; x < kPictureWidth; ++x) {
        // Each curtain hangs from a wavy line and is made of fine vertical rays.
        const float base = 58 + 26 * (Fractal1(x / 70.0f, 3, seed) - 0.5f) * 2;
        const float rays = 0.35f + 0.65f * Fractal1(x / 3.0f, 2, seed + 9);
        // One curtain always hangs over the strip left of the well, which stays in view.
        const float curtain = std::max(SmoothStep(0.3f, 0.7f, Fractal1(x / 55.0f, 2, seed + 4)),
                                       1 - SmoothStep(40, 110, static_cast<float>(x)));
        for (int y = 0; y < base + 6 && y < kPictureHeight; ++y) {
            const float above = base - y;  // how far up the curtain this pixel is
            // The hem softens over the six rows below the base line, which is why the loop runs to
            // base + 6.
            const float lower = above < 0 ? Clamp01(1 + above / 6) : 1.0f;
            // Squared further down, so the light dies quickly upwards: 24 rows above the base a
            // quarter is left, at 48 nothing.
            const float fade = Clamp01(1 - above / 48);
            const float f = lower * fade * fade * rays * curtain * strength;
            if (f > 0) {
                const Colour c = Mix(low, high, Clamp01(above / 40));
                // Light is added and not blended, so stars painted earlier still shine through.
                canvas.At(x, y) = Add(canvas.At(x, y), Scale(c, f));
            }
        }
    }
}

void PaintNebula(Canvas& canvas, Colour a, Colour b, float strength, int seed) {
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const float n = Fractal2(x / 70.0f, y / 50.0f, 5, seed);
            // A second noise field picks the colour, independent of the one that shapes the cloud;
            // with a single field the colour would simply follow the density.
            const float m = Fractal2(x / 40.0f + 9, y / 40.0f, 4, seed + 17);
            const float cloud = SmoothStep(0.45f, 0.8f, n);
            if (cloud > 0) {
                const Colour c = Mix(a, b, SmoothStep(0.3f, 0.7f, m));
                canvas.At(x, y) = Add(canvas.At(x, y), Scale(c, cloud * strength));
            }
        }
    }
}

void PaintPlanet(Canvas& canvas, float cx, float cy, float radius, Colour lit, Colour dark,
                 Colour air, int seed) {
    Glow(canvas, cx, cy, radius * 1.12f, air, 0.0f);
    // The margin of 6 holds the air glow, which ends 5 pixels outside the disc. The box is cut to
    // the picture because At is used directly on these pixels.
    const int x1 = std::max(0, static_cast<int>(cx - radius - 6));
    const int x2 = std::min(kPictureWidth - 1, static_cast<int>(cx + radius + 6));
    const int y1 = std::max(0, static_cast<int>(cy - radius - 6));
    const int y2 = std::min(kPictureHeight - 1, static_cast<int>(cy + radius + 6));
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            const float dx = (x + 0.5f - cx) / radius;
            const float dy = (y + 0.5f - cy) / radius;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 1) {
                // The atmosphere: a thin bright limb fading outwards.
                const float limb = Clamp01(1 - (d - 1) * radius / 5);
                canvas.At(x, y) = Add(canvas.At(x, y), Scale(air, limb * limb * 0.8f));
                continue;
            }
            // Height of the globe's surface towards the viewer: 1 in the middle, 0 at the rim. The
            // root is never negative because d > 1 has already been handled.
            const float dz = std::sqrt(1 - d * d);
            // The light comes from the upper left and the front: the middle of the face gets 0.7,
            // a point at (-0.6, -0.5) about 0.99, and the lower right falls to 0.
            const float light = Clamp01(-dx * 0.55f - dy * 0.45f + dz * 0.7f);
            // Bands of cloud across the face, bent to the globe.
            const float band = Fractal2(dx * 2.5f, dy * 9.0f / (0.35f + dz), 4, seed);
            Colour c = Mix(dark, lit, light);
            c = Scale(c, 0.8f + 0.35f * band);
            const float edge = Clamp01((1 - d) * radius);
            // The haze thickens towards the rim but is scaled by light, so the dark side stays
            // dark.
            canvas.Blend(x, y, Add(c, Scale(air, (1 - dz) * 0.5f * light)), edge);
        }
    }
}

// Goes on after PaintPlanet, with the same centre. Its far half is left out where the planet
// stands in front, and its near half crosses the face.
void PaintRing(Canvas& canvas, float cx, float cy, float radius, float planetRadius, Colour c) {
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const float dx = (x + 0.5f - cx) / radius;
            // Dividing by 0.22 of the radius flattens the circle: a ring of radius 100 is only 22
            // rows high to each side, and d is still 1 along its outer edge.
            const float dy = (y + 0.5f - cy) / (radius * 0.22f);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 0.68f || d > 1) {
                continue;
            }
            const bool behind = dy < 0 && std::hypot(x + 0.5f - cx, y + 0.5f - cy) < planetRadius;
            if (behind) {
                continue;
            }
            const float grooves = 0.55f + 0.45f * std::sin(d * 60);
            canvas.Blend(x, y, c,
                         grooves * SmoothStep(0.68f, 0.74f, d) * (1 - SmoothStep(0.95f, 1, d)));
        }
    }
}

// Thickness must be above zero, as it divides. Strength falls with the square of the distance from
// row y: with thickness 10, a row 5 away gets a quarter and the outermost rows nothing.
void PaintMist(Canvas& canvas, int y, int thickness, Colour colour, float strength) {
    for (int py = y - thickness; py <= y + thickness; ++py) {
        const float t = 1 - std::fabs(static_cast<float>(py - y)) / thickness;
        BlendBox(canvas, 0, py, kPictureWidth - 1, py, colour, t * t * strength);
    }
}
