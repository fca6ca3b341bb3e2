// The backgrounds of levels 1..31: one journey from the first light of dawn, through a day of
// hills, lakes, desert and sea, into the night and out among the stars.
#include <cmath>
#include <string>

#include "datagen/art.h"
#include "datagen/scenery.h"

namespace {

// The area the game covers with its well, walls and panel; the background around it is kept
// darker so that the bronze walls and the blocks stand clear of it.
constexpr int kPlayLeft = 92;
constexpr int kPlayTop = 5;
constexpr int kPlayRight = 300;
constexpr int kPlayBottom = 193;

// Where the sun, the moon and the planets stand: the strip left of the well, which stays in
// view all through a game.
constexpr float kLightX = 46;

// Channels use the palette's 0 to 63 scale, not 0 to 255.
Colour C(float r, float g, float b) {
    return {r, g, b};
}

// Four levels share a landscape; k (0..3) is the step within it, t the same as 0..1.
void Dawn(Canvas& canvas, int k, int seed) {
    // The divisor must be a float: in whole numbers the first three steps would all give 0.
    const float t = k / 3.0f;
    const Sky sky{Mix(C(3, 3, 14), C(12, 18, 38), t), Mix(C(16, 10, 30), C(34, 30, 48), t),
                  Mix(C(42, 20, 26), C(62, 44, 30), t)};
    // Every landscape is painted from back to front, since later layers cover earlier ones: sky,
    // lights, far ridge, mist, nearer ridges. Moving a call changes what hides what.
    PaintSky(canvas, sky, 124);
    // The stars thin out as the light grows, 0.006, 0.004, 0.002, and are gone at the last step.
    PaintStars(canvas, 0.006f * (1 - t), 110, 0.9f, seed);
    // Rows count downwards, so the sun climbs from 134 to 118. It comes before the ridges so that
    // they can hide its lower part.
    PaintLight(canvas, kLightX, 134 - 16 * t, 9, C(63, 54, 40), Mix(C(34, 12, 6), C(44, 26, 10), t),
               80);
    // A skyline holds one row per column. Each ridge and scatter takes its own offset from the
    // seed, so that the layers don't repeat one another's pattern.
    const Skyline far = RidgeLine({116, 9, 90, 4, seed + 1});
    PaintLand(canvas, far, Mix(C(24, 14, 30), C(40, 30, 40), t),
              Mix(C(16, 10, 24), C(28, 24, 32), t), Mix(C(36, 18, 28), C(58, 40, 34), t));
    PaintMist(canvas, 128, 7, Mix(C(36, 20, 30), C(58, 44, 40), t), 0.5f);
    const Skyline mid = RidgeLine({142, 12, 70, 4, seed + 2});
    PaintLand(canvas, mid, Mix(C(12, 10, 22), C(22, 24, 26), t), Mix(C(6, 6, 14), C(12, 16, 16), t),
              Mix(C(24, 12, 22), C(46, 34, 24), t));
    // Trees appear only in the last two steps, at 0.05 and then 0.10. They go in before the near
    // ridge so that its ground can cover whatever reaches down to it.
    if (k >= 2) {
        PaintTrees(canvas, mid, 0.05f * (k - 1), 9, Mix(C(6, 6, 12), C(8, 12, 12), t), seed + 3);
    }
    const Skyline near = RidgeLine({172, 8, 60, 3, seed + 4});
    PaintLand(canvas, near, Mix(C(5, 5, 12), C(10, 14, 10), t), C(2, 2, 6),
              Mix(C(12, 8, 16), C(30, 26, 14), t));
}

void Meadow(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{Mix(C(12, 24, 48), C(8, 22, 52), t), Mix(C(30, 40, 56), C(24, 40, 60), t),
                  Mix(C(56, 52, 50), C(46, 54, 60), t)};
    PaintSky(canvas, sky, 120);
    PaintLight(canvas, kLightX, 62 - 30 * t, 8, C(63, 62, 52), C(26, 22, 12), 60);
    PaintClouds(canvas, 0.4f + 0.12f * t, C(63, 63, 63), C(40, 44, 54), 6, 80, seed);
    const Skyline far = RidgeLine({106, 16, 60, 5, seed + 1, 0.6f});
    PaintLand(canvas, far, C(30, 40, 52), C(26, 36, 44), C(44, 52, 58));
    PaintMist(canvas, 118, 6, C(44, 52, 56), 0.4f);
    const Skyline mid = RidgeLine({134, 12, 70, 4, seed + 2});
    PaintLand(canvas, mid, Mix(C(24, 44, 14), C(20, 46, 16), t), C(12, 28, 8), C(40, 54, 22));
    PaintRoundTrees(canvas, mid, 0.03f + 0.02f * t, 5, C(12, 30, 10), C(34, 52, 18), seed + 3);
    const Skyline near = RidgeLine({164, 10, 60, 3, seed + 4});
    PaintLand(canvas, near, C(26, 48, 14), C(10, 26, 6), C(44, 58, 20));
    // Flowers in the near grass, more of them as the morning goes on.
    for (int x = 0; x < kPictureWidth; ++x) {
        // Flowers start three rows under the ridge line, which keeps them off its lit edge.
        for (int y = static_cast<int>(near[x]) + 3; y < kPictureHeight; ++y) {
            const float h = Hash(x, y, seed + 5);
            // The chance per pixel is 0.6 percent at the first step and 2.4 percent at the last.
            if (h < 0.006f * (k + 1)) {
                const Colour petals[4] = {C(63, 60, 40), C(60, 30, 36), C(50, 40, 63),
                                          C(63, 63, 63)};
                // The petal needs a hash of its own: h is below 0.024 here, so reusing it would
                // pick the first colour each time. The mask keeps the index within 0 to 3 even for
                // a hash of exactly 1.
                canvas.Put(x, y, petals[static_cast<int>(Hash(x, y, seed + 6) * 4) & 3]);
            }
        }
    }
    // Painted after the flowers, so that these trees stand in front of them.
    PaintRoundTrees(canvas, near, 0.008f * (k + 1), 9, C(12, 30, 8), C(36, 54, 16), seed + 7);
}

void Lakes(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{Mix(C(6, 18, 46), C(8, 14, 40), t), C(22, 38, 60), C(48, 56, 62)};
    PaintSky(canvas, sky, 110);
    PaintLight(canvas, kLightX, 18 + 6 * t, 8, C(63, 63, 58), C(24, 26, 20), 50);
    PaintClouds(canvas, 0.12f + 0.12f * t, C(63, 63, 63), C(40, 46, 56), 4, 46, seed);
    const Skyline peaks = RidgeLine({84 - 4 * t, 26 + 4 * t, 64, 5, seed + 1, 0.85f});
    PaintLand(canvas, peaks, C(26, 30, 44), C(16, 20, 32), C(40, 44, 56), 0.25f, seed + 8);
    // The snow line moves up from 80 to 76 together with the ridge's own 84 to 80, so the snow
    // keeps its place on the peaks as they grow.
    PaintSnow(canvas, peaks, 80 - 4 * t, C(60, 62, 63), seed + 2);
    PaintMist(canvas, 104, 8, C(44, 50, 58), 0.45f);
    const Skyline hills = RidgeLine({122, 10, 50, 4, seed + 3, 0.2f});
    PaintLand(canvas, hills, C(14, 30, 22), C(10, 22, 16), C(26, 42, 30));
    PaintTrees(canvas, hills, 0.16f + 0.1f * t, 10, C(6, 18, 12), seed + 4);
    const Skyline shore = RidgeLine({140, 3, 40, 2, seed + 5});
    PaintLand(canvas, shore, C(12, 24, 12), C(10, 20, 10), C(24, 36, 18));
    PaintTrees(canvas, shore, 0.08f + 0.08f * t, 13, C(4, 14, 8), seed + 6);
    // Comes after the shore and its trees, because the water has to cover the land from row 146
    // down.
    PaintWater(canvas, 146, Mix(C(10, 24, 40), C(8, 18, 34), t), 0.72f, seed + 7);
}

void Desert(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{Mix(C(14, 26, 50), C(18, 18, 44), t), Mix(C(40, 46, 56), C(52, 40, 44), t),
                  Mix(C(62, 56, 42), C(63, 44, 26), t)};
    PaintSky(canvas, sky, 118);
    // The afternoon sun sinks from row 40 to 74, growing slightly and turning from white to
    // orange.
    PaintLight(canvas, kLightX, 40 + 34 * t, 9 + t, Mix(C(63, 63, 56), C(63, 52, 30), t),
               Mix(C(30, 26, 14), C(44, 24, 8), t), 70);
    // The values fill the ridge's fields by position, so the 0 is there only to reach the last
    // one, which no other ridge here sets.
    const Skyline mesas = RidgeLine({104, 14, 60, 4, seed + 1, 0, 1.6f});
    PaintLand(canvas, mesas, Mix(C(48, 28, 20), C(52, 24, 16), t), C(34, 18, 14),
              Mix(C(60, 40, 28), C(63, 36, 20), t), 0.3f, seed + 8);
    PaintMist(canvas, 118, 6, Mix(C(60, 50, 36), C(62, 40, 24), t), 0.4f);
    const Skyline dunes = RidgeLine({134, 10, 54, 3, seed + 2});
    PaintLand(canvas, dunes, Mix(C(56, 42, 22), C(58, 36, 16), t), C(40, 26, 12), C(63, 54, 34));
    const Skyline near = RidgeLine({166, 9, 44, 3, seed + 3});
    PaintLand(canvas, near, Mix(C(52, 36, 16), C(50, 28, 12), t), C(28, 16, 6), C(62, 50, 28));
    // Ripples of wind in the sand.
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Dividing x by 12 but y by 2 stretches the noise six times wider than it is tall,
            // which gives flat streaks. The test on near[x] keeps them on the nearest sand and off
            // the dunes and sky.
            if (y > near[x] + 2 && Noise2(x / 12.0f, y / 2.0f, seed + 4) > 0.66f) {
                canvas.At(x, y) = Scale(canvas.At(x, y), 0.93f);
            }
        }
    }
    // More desert plants on the dunes with every level of the afternoon.
    PaintCacti(canvas, dunes, k + 1, C(16, 22, 10), C(30, 38, 16), seed + 5);
}

void Sea(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{Mix(C(20, 14, 38), C(14, 8, 30), t), Mix(C(52, 30, 34), C(46, 18, 32), t),
                  Mix(C(63, 46, 22), C(63, 30, 14), t)};
    PaintSky(canvas, sky, 128);
    // At the last step the sun stands at 124, only four rows above the sea line at 128. The water
    // painted later covers the part that has already set.
    const float sunY = 112 + 12 * t;
    PaintLight(canvas, kLightX, sunY, 12, C(63, 56, 34), Mix(C(40, 20, 6), C(44, 12, 4), t), 96);
    PaintClouds(canvas, 0.3f + 0.1f * t, Mix(C(63, 44, 30), C(63, 34, 30), t),
                Mix(C(36, 18, 30), C(28, 10, 26), t), 30, 96, seed);
    const Skyline cape = RidgeLine({120, 16, 40, 4, seed + 1, 0.4f});
    Skyline headland = cape;
    for (int x = 0; x < kPictureWidth; ++x) {
        // The land rises only on the right; the open sea lies under the sun.
        const float land = SmoothStep(130, 230, static_cast<float>(x));
        // From column 230 on, land is 1 and the cape's own row is kept. Up to column 130 it is 0
        // and the row is 148, twenty below the waterline, where the water hides it. Halfway, at
        // column 180, a cape row of 108 becomes 128 - 10 + 10 = 128, just at the waterline.
        headland[x] = 128 - (128 - cape[x]) * land + (1 - land) * 20;
    }
    PaintLand(canvas, headland, C(20, 10, 20), C(10, 4, 12), C(44, 22, 20));
    PaintWater(canvas, 128, Mix(C(24, 12, 26), C(18, 6, 22), t), 0.7f, seed + 2);
    // Must follow the water, which would otherwise cover it, and uses the sun's column so that the
    // sparkle lies beneath the sun.
    PaintGlitter(canvas, 128, kLightX, 10, C(63, 58, 40), seed + 3);
    // A lighthouse on the headland lights up as the sun sets.
    if (k >= 2) {
        // The column lies beyond 230, where the headland has its full height; further left the
        // tower could stand in the sea.
        const int x = 262;
        // One row down, so that the tower is rooted in the ground and doesn't hover over the ridge
        // line.
        const int foot = static_cast<int>(headland[x]) + 1;
        FillBox(canvas, x - 1, foot - 12, x + 1, foot, C(36, 28, 30));
        Glow(canvas, x + 0.5f, foot - 13.0f, 14, C(40, 34, 14), 1);
        Disc(canvas, x + 0.5f, foot - 13.0f, 1.5f, C(63, 60, 44));
    }
}

void Dusk(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{Mix(C(8, 6, 26), C(2, 3, 14), t), Mix(C(24, 14, 40), C(10, 8, 30), t),
                  Mix(C(50, 26, 44), C(24, 14, 38), t)};
    PaintSky(canvas, sky, 130);
    PaintStars(canvas, 0.004f + 0.006f * t, 120, 0.8f + 0.2f * t, seed);
    // The moon rises from row 70 to 40, while the last argument falls from 0.55 to 0.15.
    PaintLight(canvas, kLightX, 70 - 30 * t, 8, C(60, 60, 54), C(14, 14, 22), 44, 0.55f - 0.4f * t);
    const Skyline far = RidgeLine({120, 12, 80, 4, seed + 1, 0.5f});
    PaintLand(canvas, far, C(16, 10, 28), C(10, 6, 20), C(26, 16, 36));
    PaintTrees(canvas, far, 0.2f, 8, C(10, 6, 20), seed + 2);
    PaintMist(canvas, 134, 8, Mix(C(30, 18, 40), C(14, 10, 30), t), 0.5f);
    const Skyline mid = RidgeLine({148, 10, 60, 4, seed + 3});
    PaintLand(canvas, mid, C(7, 5, 16), C(4, 3, 10), C(16, 10, 26));
    PaintTrees(canvas, mid, 0.3f, 14, C(5, 4, 12), seed + 4);
    const Skyline near = RidgeLine({182, 6, 50, 3, seed + 5});
    // Unlike on the ridges behind, the trees come before their land here, so the ground covers
    // their feet. Both use the same near-black and merge into one silhouette.
    PaintTrees(canvas, near, 0.22f, 30, C(2, 2, 6), seed + 6);
    PaintLand(canvas, near, C(2, 2, 6), C(1, 1, 3), C(6, 4, 12));
    // Fireflies over the forest floor once night has come.
    for (int i = 0; i < k * 14; ++i) {
        // There are 14 fireflies per step, so none at k = 0 and 42 at k = 3. The numbers 20 and 21
        // give x and y separate hashes; with the same one the flies would line up on a slant.
        const float x = Hash(i, 20, seed) * kPictureWidth;
        const float y = 150 + Hash(i, 21, seed) * 44;
        Glow(canvas, x, y, 5, C(30, 34, 6), 1);
        // The bright core goes on after its glow, which would otherwise wash over it.
        canvas.Blend(static_cast<int>(x), static_cast<int>(y), C(60, 63, 30), 0.9f);
    }
}

void Polar(Canvas& canvas, int k, int seed) {
    const float t = k / 3.0f;
    const Sky sky{C(1, 2, 10), Mix(C(4, 8, 22), C(2, 6, 20), t),
                  Mix(C(10, 18, 30), C(6, 16, 28), t)};
    PaintSky(canvas, sky, 120);
    PaintStars(canvas, 0.012f + 0.006f * t, 116, 1, seed);
    PaintAurora(canvas, C(8, 40, 22), Mix(C(20, 10, 40), C(44, 8, 36), t), 0.55f + 0.45f * t,
                seed + 1);
    if (k >= 2) {
        // A second curtain joins in the last two steps at a third and then half strength. Its own
        // seed keeps it from lying exactly over the first, and both come before the peaks so that
        // the mountains stand in front.
        PaintAurora(canvas, C(10, 34, 36), C(30, 8, 44), 0.5f * t, seed + 11);
    }
    PaintLight(canvas, kLightX + 4, 26, 6, C(58, 60, 63), C(8, 10, 18), 30, 0.2f);
    const Skyline peaks = RidgeLine({100, 20, 56, 5, seed + 2, 0.9f});
    PaintLand(canvas, peaks, C(30, 36, 46), C(14, 18, 28), C(44, 50, 58), 0.3f, seed + 8);
    PaintSnow(canvas, peaks, 110, C(46, 52, 60), seed + 3);
    const Skyline field = RidgeLine({130, 5, 60, 3, seed + 4});
    PaintLand(canvas, field, C(30, 36, 46), C(18, 22, 32), C(46, 52, 60));
    PaintTrees(canvas, field, 0.05f + 0.03f * t, 11, C(4, 8, 12), seed + 5);
    PaintWater(canvas, 140, C(6, 12, 22), 0.75f, seed + 6);
}

void Space(Canvas& canvas, int k, int seed) {
    // Only levels 29 to 31 come here, so k ends at 2 and the divisor is 2, not 3.
    const float t = k / 2.0f;
    // No sky is painted in this landscape, so this fill is what gives every pixel its base colour.
    FillBox(canvas, 0, 0, kPictureWidth - 1, kPictureHeight - 1, C(1, 1, 5));
    PaintNebula(canvas, Mix(C(20, 4, 24), C(30, 6, 16), t), Mix(C(4, 14, 30), C(26, 20, 6), t),
                0.8f + 0.3f * t, seed);
    PaintStars(canvas, 0.012f + 0.004f * t, kPictureHeight, 1, seed + 1);
    if (k == 2) {
        // The journey's end: the bright heart of a spiral of stars.
        PaintGalaxy(canvas, kLightX + 8, 100, 64, C(50, 40, 60), seed + 4);
    }
    // The centre at row 228 lies below the play area's bottom, so only the planet's upper arc
    // rises into view. It drifts right from column 16 to 36 over the three levels.
    PaintPlanet(canvas, kLightX - 30 + 10 * t, 228, 92, Mix(C(20, 40, 58), C(50, 34, 22), t),
                C(2, 4, 10), C(20, 36, 63), seed + 2);
    const float moonX = kLightX + 12;
    const float moonY = 34 + 6 * t;
    PaintPlanet(canvas, moonX, moonY, 9, Mix(C(54, 44, 30), C(40, 48, 56), t), C(6, 4, 6),
                C(26, 18, 10), seed + 3);
    if (k >= 1) {
        // Shares the moon's centre and is painted after it, so a change to moonX or moonY moves
        // both.
        PaintRing(canvas, moonX, moonY, 19, 9, C(50, 44, 34));
    }
}

}  // namespace

// Expects levels 1 to 31. Level 18 gives group 17 / 4 = 4, the sea, with step 17 % 4 = 1 and seed
// 1000 + 666 = 1666. Level 32 would reach Space with k = 3 and push its mixes past 1.
void PaintLevel(Canvas& canvas, int level) {
    const int group = (level - 1) / 4;
    const int k = (level - 1) % 4;
    // The spacing of 37 is wider than the largest offset the landscapes add, 11, so no two levels
    // share a seed.
    const int seed = 1000 + 37 * level;
    switch (group) {
        case 0:
            Dawn(canvas, k, seed);
            break;
        case 1:
            Meadow(canvas, k, seed);
            break;
        case 2:
            Lakes(canvas, k, seed);
            break;
        case 3:
            Desert(canvas, k, seed);
            break;
        case 4:
            Sea(canvas, k, seed);
            break;
        case 5:
            Dusk(canvas, k, seed);
            break;
        case 6:
            Polar(canvas, k, seed);
            break;
        // Group 7, the last three levels.
        default:
            Space(canvas, k, seed);
            break;
    }
    // Must come last, because it works on the finished picture and anything painted afterwards
    // would miss the shading.
    ShadeAround(canvas, kPlayLeft, kPlayTop, kPlayRight, kPlayBottom, 0.6f, 22);
}

void WriteLevelPictures(const std::string& directory) {
    for (int level = 1; level <= 31; ++level) {
        // A new canvas for each level, so that nothing carries over from the picture before.
        Canvas canvas;
        PaintLevel(canvas, level);
        WriteCanvasPicture(directory, "Lev" + std::to_string(level), canvas);
    }
}
