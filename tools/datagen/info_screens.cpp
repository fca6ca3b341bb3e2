// The help picture, the high-score and name-entry backgrounds, and the options picture.
#include <string>

#include "datagen/art.h"

namespace {

TextStyle Plain(Colour c) {
    TextStyle style;
    style.top = style.bottom = c;
    return style;
}

TextStyle Heading() {
    TextStyle style;
    style.scale = 2;
    style.top = {63, 62, 54};
    style.bottom = {60, 44, 22};
    style.outline = true;
    style.outlineColour = {2, 1, 6};
    style.shadow = 2;
    style.shadowColour = {1, 0, 3};
    return style;
}

const Colour kPanel{2, 2, 7};
const Colour kRim{40, 32, 20};
const Colour kKeyText{63, 52, 26};
const Colour kBodyText{54, 54, 60};
const Colour kSectionText{40, 50, 63};

void PaintHelp(Canvas& canvas) {
    Backdrop(canvas, 37, 0.8f);
    DrawTextCentred(canvas, 160, 2, "How to play", Heading());
    Panel(canvas, 4, 21, 315, 197, kPanel, kRim);

    int y = 26;
    auto section = [&](const std::string& title) {
        DrawText(canvas, 12, y, title, Plain(kSectionText));
        y += 10;
    };
    // The keys, what they do, and the gamepad button that does the same everywhere.
    auto key = [&](const std::string& keys, const std::string& action,
                   const std::string& button = "") {
        DrawText(canvas, 20, y, keys, Plain(kKeyText));
        DrawText(canvas, 116, y, action, Plain(kBodyText));
        DrawText(canvas, 252, y, button, Plain(kKeyText));
        y += 9;
    };
    DrawText(canvas, 252, y, "Gamepad", Plain(kSectionText));
    section("In the game");
    key("Left or 4", "move left", "D-pad");
    key("Right or 6", "move right", "D-pad");
    key("Up or 8", "turn", "X");
    key("Down or 5", "drop", "B");
    key("S", "swap with next", "Y");
    key("P", "pause", "Start");
    key("Q or Esc", "quit the game", "Back");
    key("Up/Down 8/2", "choose (menu)", "D-pad");
    key("Enter", "start (menu)", "A");
    y += 2;
    key("Alt+Enter", "full screen (or F11)");
    key("F12", "screenshot (or PrtSc)");
    key("F8", "sound off and on");
    y += 2;
    key("Points", "10/30/50/70 for 1-4 rows");
    DrawText(canvas, 12, y, "Level rises every ten rows, up to 30.", Plain(kBodyText));
    y += 9;
    DrawText(canvas, 12, y, "Pause over ten seconds: screen saver.", Plain(kBodyText));
    DrawTextCentred(canvas, 160, 186, "Press any key to go back", Plain(Colour{44, 40, 58}));
}

// The table of names is printed at text rows 11..20, columns 3..33; the picture keeps that
// area black and plain and marks the places beside it.
void PaintHigh(Canvas& canvas) {
    Backdrop(canvas, 41, 0.9f);
    DrawTextCentred(canvas, 144, 14, "High Scores", Heading());
    for (int i = 0; i < 7; ++i) {
        Block(canvas, 88 + i * 16, 38, 15, 9, KindColour(i + 1));
    }
    Panel(canvas, -3, 58, 283, 169, Colour{0, 0, 0}, kRim);
    const TextStyle label = Plain(Colour{40, 50, 63});
    DrawText(canvas, 16, 64, "Name", label);
    DrawText(canvas, 224, 64, "Score", label);
    // A small gold block beside each place, brightest for the best; numbers would not fit
    // before the names' first column.
    for (int place = 1; place <= 10; ++place) {
        const float shine = 1.0f - 0.06f * (place - 1);
        Block(canvas, 6, 81 + (place - 1) * 8, 6, 6, Scale(Colour{60, 46, 16}, shine));
    }
    // A tower of settled pieces on the right, out of the table's way.
    for (int row = 0; row < 17; ++row) {
        Block(canvas, 292, 196 - (row + 1) * 11, 22, 10, Scale(KindColour(row % 7 + 1), 0.75f));
    }
}

// The prompt goes at text rows 1..3 (and its "Redo from start" a row or two below), so the top
// of the picture stays black.
void PaintName(Canvas& canvas) {
    Backdrop(canvas, 43, 0.9f);
    FillBox(canvas, 0, 0, kPictureWidth - 1, 51, Colour{0, 0, 0});
    for (int x = 0; x < kPictureWidth; ++x) {
        for (int y = 52; y < 60; ++y) {
            canvas.At(x, y) = Scale(canvas.At(x, y), (y - 51) / 9.0f);
        }
    }
    FillBox(canvas, 0, 50, kPictureWidth - 1, 50, kRim);
    DrawTextCentred(canvas, 160, 96, "A new high score!", Heading());
    // Pieces bursting out around the heading.
    const int spots[8][2] = {{40, 76},  {248, 72},  {20, 128},  {270, 130},
                             {70, 150}, {220, 152}, {140, 130}, {110, 58}};
    for (int i = 0; i < 8; ++i) {
        DrawPiece(canvas, spots[i][0], spots[i][1], i % 7 + 1, i % 4 + 1, 8, 0.8f);
    }
}

// No screen loads it; it matches the others in case one ever does.
void PaintOption(Canvas& canvas) {
    Backdrop(canvas, 47, 0.9f);
    DrawTextCentred(canvas, 160, 20, "Options", Heading());
    Panel(canvas, 40, 48, 279, 180, kPanel, kRim);
    const char* lines[4] = {"Starting Level", "Starting Lines", "Game Sound", "Level Screen Fades"};
    for (int i = 0; i < 4; ++i) {
        DrawText(canvas, 60, 64 + i * 28, lines[i], Plain(kBodyText));
    }
}

}  // namespace

void WriteInfoScreens(const std::string& directory) {
    Canvas help;
    PaintHelp(help);
    WriteCanvasPicture(directory, "Help", help);
    Canvas high;
    PaintHigh(high);
    WriteCanvasPicture(directory, "High", high);
    Canvas name;
    PaintName(name);
    WriteCanvasPicture(directory, "Name", name);
    Canvas option;
    PaintOption(option);
    WriteCanvasPicture(directory, "Option", option);
}
