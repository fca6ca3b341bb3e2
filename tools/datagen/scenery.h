// The parts the level backgrounds are built from: skies, lights, land, water, night and space.
#pragma once

#include <array>

#include "datagen/art.h"

using Skyline = std::array<float, kPictureWidth>;  // the top of a land layer in every column

struct Sky {
    Colour zenith, middle, horizon;
};
// The sky from the top down to the horizon row and the horizon colour below it.
void PaintSky(Canvas& canvas, const Sky& sky, int horizonY);
// Stars above a row: density is the share of pixels that hold one.
void PaintStars(Canvas& canvas, float density, int bottomY, float brightness, int seed);
// Soft drifting clouds between two rows, lit from above.
void PaintClouds(Canvas& canvas, float coverage, Colour lit, Colour shade, int topY, int bottomY,
                 int seed);
// A sun or moon with its halo; phase 0 is a full disc, towards 1 a thinner crescent.
void PaintLight(Canvas& canvas, float x, float y, float radius, Colour disc, Colour halo,
                float haloRadius, float phase = 0);

struct RidgeShape {
    float base;    // mean row of the ridge
    float height;  // how far it rises above and falls below that row
    float scale;   // columns per noise cell
    int octaves;
    int seed;
    float peaks = 0;    // 0 rounded hills, 1 sharp mountain crests
    float plateau = 0;  // above 0 the tops are cut flat into tables
};
Skyline RidgeLine(const RidgeShape& shape);
// A land layer: from its skyline down, upper colour at the crest to lower colour at the foot;
// `rim` lights the crest itself.
// `grain` above 0 streaks the face with rock.
void PaintLand(Canvas& canvas, const Skyline& top, Colour upper, Colour lower, Colour rim,
               float grain = 0, int seed = 0);
// Snow on the crests that rise above a row.
void PaintSnow(Canvas& canvas, const Skyline& top, float snowLine, Colour snow, int seed);
// Pointed firs standing on a skyline.
void PaintTrees(Canvas& canvas, const Skyline& top, float density, float height, Colour colour,
                int seed);
// Rounded leafy trees on short trunks standing on a skyline.
void PaintRoundTrees(Canvas& canvas, const Skyline& top, float density, float size, Colour crown,
                     Colour lit, int seed);
// Tall desert plants with raised arms.
void PaintCacti(Canvas& canvas, const Skyline& top, int count, Colour colour, Colour lit, int seed);
// A spiral of countless faint stars around a bright heart.
void PaintGalaxy(Canvas& canvas, float cx, float cy, float radius, Colour colour, int seed);
// Still water from a row down, mirroring what lies above it with small ripples.
void PaintWater(Canvas& canvas, int waterY, Colour tint, float clarity, int seed);
// A glittering path on the water under a light.
void PaintGlitter(Canvas& canvas, int waterY, float x, float width, Colour colour, int seed);
// Curtains of polar light in the upper sky.
void PaintAurora(Canvas& canvas, Colour low, Colour high, float strength, int seed);
// Coloured gas clouds of deep space.
void PaintNebula(Canvas& canvas, Colour a, Colour b, float strength, int seed);
// A planet lit from the upper left, with a thin glowing atmosphere.
void PaintPlanet(Canvas& canvas, float cx, float cy, float radius, Colour lit, Colour dark,
                 Colour air, int seed);
// A flat ring around a planet, tilted; the half behind the planet is left out.
void PaintRing(Canvas& canvas, float cx, float cy, float radius, float planetRadius, Colour c);
// A band of haze lying on a row.
void PaintMist(Canvas& canvas, int y, int thickness, Colour colour, float strength);
