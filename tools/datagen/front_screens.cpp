// The title, the main menu with its five highlight bands, and the farewell picture.
#include <string>

#include "datagen/art.h"
#include "datagen/scenery.h"

namespace {

// Gold lettering with a dark ring: it reads on black and on the lit grey of a chosen item.
TextStyle GoldText(int scale) {
    TextStyle style;
    style.scale = scale;
    style.top = {63, 62, 54};
    style.bottom = {60, 46, 24};
    style.outline = true;
    style.outlineColour = {2, 1, 6};
    return style;
}

// A row of settled blocks along the foot of a picture, with a few gaps.
void SettledRow(Canvas& canvas, int y, int cell, int seed) {
    for (int x = 0; x < kPictureWidth; x += cell) {
        const float h = Hash(x, 7, seed);
        if (h < 0.12f) {
            continue;
        }
        Block(canvas, x, y, cell, cell - 1,
              Scale(KindColour(1 + static_cast<int>(h * 70) % 7), 0.8f));
    }
}

void PaintTitle(Canvas& canvas) {
    Backdrop(canvas, 11, 1);
    Glow(canvas, 160, 80, 150, Colour{10, 5, 18}, 1);
    const int cell = 7;
    const int width = BlockWordWidth("VORNA", cell);
    BlockWord(canvas, (kPictureWidth - width) / 2, 44, "VORNA", cell, 1);
    TextStyle tagline;
    tagline.top = tagline.bottom = {44, 38, 58};
    DrawTextCentred(canvas, 160, 104, "rows of stones, ever faster", tagline);
    DrawTextCentred(canvas, 160, 146, "Press any key", GoldText(2));
    SettledRow(canvas, 180, 10, 5);
    SettledRow(canvas, 189, 10, 6);
}

constexpr const char* kMenuItems[5] = {"Play Game", "High Scores", "Options", "Help", "Quit"};
constexpr int kBandLeft = 60;
constexpr int kBandRight = 259;
constexpr int kBandTop = 52;
constexpr int kBandPitch = 28;
constexpr int kBandHeight = 20;

void PaintMenu(Canvas& canvas) {
    Backdrop(canvas, 23, 0.9f);
    Glow(canvas, 160, 24, 90, Colour{10, 5, 18}, 1);
    const int cell = 4;
    BlockWord(canvas, (kPictureWidth - BlockWordWidth("VORNA", cell)) / 2, 10, "VORNA", cell, 1);
    for (int i = 1; i <= 5; ++i) {
        const int top = kBandTop + (i - 1) * kBandPitch;
        const int bottom = top + kBandHeight - 1;
        // A bronze rim around a slot; the slot itself is the item's highlight band.
        Panel(canvas, kBandLeft - 2, top - 2, kBandRight + 2, bottom + 2, Colour{0, 0, 0},
              Colour{44, 35, 22});
        Canvas text;
        FillBox(text, 0, 0, kPictureWidth - 1, kPictureHeight - 1, Colour{0, 0, 0});
        const std::string item = kMenuItems[i - 1];
        const int textTop = top + (kBandHeight - 14) / 2;
        // The lettering is drawn on a scratch canvas first to learn which pixels it takes.
        DrawTextCentred(text, 160, textTop, item, GoldText(2));
        for (int y = top; y <= bottom; ++y) {
            for (int x = kBandLeft; x <= kBandRight; ++x) {
                const Colour c = text.At(x, y);
                const bool lettering = c.r + c.g + c.b > 0;
                if (lettering) {
                    canvas.At(x, y) = c;
                } else {
                    canvas.Fix(x, y, 100 + i);
                }
            }
        }
        // A block of the item's own piece colour at either end of its slot.
        Block(canvas, kBandLeft - 20, top + 3, 14, 14, KindColour(i));
        Block(canvas, kBandRight + 7, top + 3, 14, 14, KindColour(i));
    }
    TextStyle hint;
    hint.top = hint.bottom = {46, 42, 60};
    hint.outline = true;
    hint.outlineColour = {2, 1, 6};
    DrawTextCentred(canvas, 160, 191, "Up/Down or 8/2, then Enter", hint);
}

void PaintEnd(Canvas& canvas) {
    const Sky sky{{10, 6, 26}, {44, 20, 36}, {63, 42, 20}};
    PaintSky(canvas, sky, 134);
    PaintStars(canvas, 0.004f, 60, 0.8f, 71);
    PaintLight(canvas, 160, 136, 16, Colour{63, 54, 32}, Colour{44, 18, 6}, 120);
    PaintClouds(canvas, 0.3f, Colour{63, 40, 30}, Colour{30, 12, 28}, 96, 128, 72);
    PaintWater(canvas, 134, Colour{22, 8, 22}, 0.7f, 73);
    PaintGlitter(canvas, 134, 160, 16, Colour{63, 56, 36}, 74);
    const int cell = 5;
    BlockWord(canvas, (kPictureWidth - BlockWordWidth("VORNA", cell)) / 2, 14, "VORNA", cell, 1);
    TextStyle big = GoldText(2);
    big.shadow = 2;
    big.shadowColour = {8, 2, 10};
    DrawTextCentred(canvas, 160, 66, "Thanks for playing", big);
    TextStyle small;
    small.top = small.bottom = {63, 58, 50};
    small.outline = true;
    small.outlineColour = {10, 3, 12};
    DrawTextCentred(canvas, 160, 90, "Until the next game!", small);
}

}  // namespace

void WriteTitleScreens(const std::string& directory) {
    Canvas title;
    PaintTitle(title);
    WriteCanvasPicture(directory, "Title", title);
    Canvas menu;
    PaintMenu(menu);
    // Entries 101..105 stay black in the palette: the menu lights one of them at a time.
    WriteCanvasPicture(directory, "Menu", menu, {101, 102, 103, 104, 105});
    Canvas end;
    PaintEnd(end);
    WriteCanvasPicture(directory, "End", end);
}
