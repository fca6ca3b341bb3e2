// Drawing for the generated pictures: a true-colour canvas, shapes, noise, text in the game's
// own font, and the step that turns a canvas into palette indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture_files.h"

// A colour on the palette's six-bit scale: 0..63 per component, kept fractional while drawing.
struct Colour {
    float r = 0, g = 0, b = 0;
};

Colour Mix(Colour a, Colour b, float t);
Colour Scale(Colour c, float factor);
Colour Add(Colour a, Colour b);
float Clamp01(float t);
float SmoothStep(float edge0, float edge1, float t);

// The canvas a picture is painted on. A pixel either takes a colour, which the palette step
// matches, or a fixed palette index, which it keeps as it is (the menu's highlight bands).
struct Canvas {
    std::vector<Colour> rgb = std::vector<Colour>(kPictureWidth * kPictureHeight);
    std::vector<int16_t> fixed = std::vector<int16_t>(kPictureWidth * kPictureHeight, -1);

    Colour& At(int x, int y) { return rgb[y * kPictureWidth + x]; }
    Colour At(int x, int y) const { return rgb[y * kPictureWidth + x]; }
    // Sets a pixel, ignoring positions off the canvas.
    void Put(int x, int y, Colour c);
    // Lays a colour over a pixel with the given cover 0..1.
    void Blend(int x, int y, Colour c, float cover);
    void Fix(int x, int y, int index);
};

void FillBox(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c);
void BlendBox(Canvas& canvas, int x1, int y1, int x2, int y2, Colour c, float cover);
// A dark panel with a thin lit rim, for text to stand on.
void Panel(Canvas& canvas, int x1, int y1, int x2, int y2, Colour fill, Colour rim);
// A disc with a soft edge one pixel wide.
void Disc(Canvas& canvas, float cx, float cy, float radius, Colour c, float cover = 1);
// Light added around a point, fading with the distance over the given radius.
void Glow(Canvas& canvas, float cx, float cy, float radius, Colour c, float strength);
// A bevelled block in the manner of the game's board cells: lit top and left, shaded right and
// bottom, an inner ring, at any size of at least 5 x 5.
void Block(Canvas& canvas, int x, int y, int width, int height, Colour base);
void Block(Canvas& canvas, int x, int y, int width, int height, Colour base, Colour lit,
           Colour shade);
// Multiplies every pixel by a factor that falls towards `inner` near and inside a rectangle;
// `reach` pixels away the picture is left as it is.
void ShadeAround(Canvas& canvas, int x1, int y1, int x2, int y2, float inner, int reach);

// Noise in 0..1, the same for the same arguments on every run.
float Hash(int x, int y, int seed);
float Noise1(float x, int seed);
float Noise2(float x, float y, int seed);
float Fractal1(float x, int octaves, int seed);
float Fractal2(float x, float y, int octaves, int seed);

// Text in the game's 8 x 8 font, each font pixel a scale x scale square.
struct TextStyle {
    int scale = 1;
    Colour top{63, 63, 63};     // fill at the top of the glyphs
    Colour bottom{63, 63, 63};  // and at their foot
    bool outline = false;       // a one-pixel dark ring around every stroke
    Colour outlineColour{0, 0, 0};
    int shadow = 0;  // offset of a drop shadow down and right, 0 for none
    Colour shadowColour{0, 0, 0};
};
// Width of a text in pixels, without the empty column after its last glyph.
int TextWidth(const std::string& text, int scale);
void DrawText(Canvas& canvas, int x, int y, const std::string& text, const TextStyle& style);
void DrawTextCentred(Canvas& canvas, int centreX, int y, const std::string& text,
                     const TextStyle& style);
// Whether font pixel (column, row) of a text is set; columns run on across the glyphs.
bool TextPixel(const std::string& text, int column, int row);

// The start palette's entries 0..39, which every picture's palette file repeats (the game
// ignores them there; a picture tool then shows the picture as the player sees it).
void StartPaletteEntries(uint8_t palette[256][3]);
// The whole start palette, vorna.pal.
void StartPalette(uint8_t palette[256][3]);

// Turns a canvas into a picture: fixed pixels keep their index, black becomes index 0 and all
// other colours share palette entries 40..255 except the reserved ones. Entries 0..39 of the
// picture's palette repeat the start palette.
void PaintPicture(const Canvas& canvas, const std::vector<int>& reserved, Picture& picture);

// The pieces of vorna.pce, for decoration: whether cell (x, y) of kind 1..7 in rotation 1..4
// is occupied.
bool PieceCell(int kind, int rotation, int x, int y);
// The colours of the seven piece kinds, as the start palette has them.
Colour KindColour(int kind);
// The front screens' common ground: a deep violet night with faint pieces falling through it.
void Backdrop(Canvas& canvas, int seed, float brightness);
// A word built of bevelled blocks, one per pixel of its glyphs, each letter in the colour of
// a piece kind; cell is the block size. Returns the width.
int BlockWord(Canvas& canvas, int x, int y, const std::string& text, int cell, int firstKind);
int BlockWordWidth(const std::string& text, int cell);
// A piece of kind 1..7 as blocks of the given size.
void DrawPiece(Canvas& canvas, int x, int y, int kind, int rotation, int cell, float brightness);
// The same piece as a faint ghost, its colour only a tinge over what lies beneath.
void DrawGhostPiece(Canvas& canvas, int x, int y, int kind, int rotation, int cell, float tinge);
// A level's background.
void PaintLevel(Canvas& canvas, int level);

// Every picture of the game, written into the directory.
void WriteTitleScreens(const std::string& directory);
void WriteInfoScreens(const std::string& directory);
void WriteSaverPicture(const std::string& directory);
void WriteLevelPictures(const std::string& directory);
void WriteStartPalette(const std::string& directory);
void WritePictureFiles(const std::string& directory, const std::string& name,
                       const Picture& picture);
// A canvas turned into a picture (PaintPicture) and written as its three files.
void WriteCanvasPicture(const std::string& directory, const std::string& name,
                        const Canvas& canvas, const std::vector<int>& reserved = {});
