// The colour table: start palette, restore, black, fades, single entries.
#include <cstring>

#include "display/display.h"
#include "platform/platform.h"

namespace {

// Moves colours between SavedPalette, the shared copy of what a screen should look like, and the
// colour table on display. InitVGA fills the copy from the start palette, so it has to run before
// SetPalette can restore or fade; LoadScreen later replaces entries 40 to 255. Black and the fades
// change only the displayed table, which is why modes 1 and 3 can bring a picture back. Components
// sit in slots 1 to 3 of each row.
void WriteEntry(int index, const int16_t* components) {
    WriteColour(index, static_cast<uint8_t>(components[1]), static_cast<uint8_t>(components[2]),
                static_cast<uint8_t>(components[3]));
}

}  // namespace

void InitVGA() {
    PrintText("InitVGA", true);
    const std::vector<uint8_t> bytes = ReadRawFile("vorna.pal", kPaletteFileBytes);
    size_t next = 0;
    for (int i = 0; i <= 255; ++i) {
        for (int c = 1; c <= 3; ++c) {
            // Reading past the end of a raw file gives bytes of 0.
            SavedPalette[i][c] = next < bytes.size() ? bytes[next] : 0;
            ++next;
        }
    }
    EnterGraphicsMode();
    for (int i = 0; i <= 255; ++i) {
        WriteEntry(i, SavedPalette[i]);
    }
}

void SetPalette(int16_t mode) {
    switch (mode) {
        case 1:
            for (int i = 0; i <= 255; ++i) {
                WriteEntry(i, SavedPalette[i]);
            }
            return;
        case 2:
            for (int i = 0; i <= 255; ++i) {
                WriteColour(i, 0, 0, 0);
            }
            return;
        case 3:
        case 4: {
            int16_t work[256][4];
            // The zeros make a fade in start from black whatever is on display, and in a fade out
            // they stand for components saved as 0.
            std::memset(work, 0, sizeof work);
            // One step for each retrace wait. Fading in, a component of 20 is reached at k = 19
            // and then held, so dark colours settle before bright ones.
            for (int k = 0; k <= 63; ++k) {
                WaitRetrace();
                for (int i = 0; i <= 255; ++i) {
                    for (int c = 1; c <= 3; ++c) {
                        if (mode == 3) {
                            if (work[i][c] < SavedPalette[i][c]) {
                                ++work[i][c];
                            }
                        } else {
                            // A component stops at the 1 of the step before: the fade out
                            // never quite reaches black.
                            const int d = SavedPalette[i][c] - k;
                            if (d > 0) {
                                work[i][c] = static_cast<int16_t>(d);
                            }
                        }
                    }
                    WriteEntry(i, work[i]);
                }
            }
            return;
        }
        default:
            return;
    }
}

// Changes the displayed colour only; SavedPalette keeps its own value, so the next restore or fade
// replaces this one.
void SetPaletteEntry(int16_t index, RGBTriple colour) {
    WriteColour(index, static_cast<uint8_t>(colour.Red), static_cast<uint8_t>(colour.Green),
                static_cast<uint8_t>(colour.Blue));
}
