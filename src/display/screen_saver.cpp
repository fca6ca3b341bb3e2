// The screen saver: a picture whose colours rotate through the colour table until a key.
#include <cstring>

#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"

void ScreenSaver(int16_t level) {
    LoadScreen(6);
    CyclePalette("save.pal");
    DrawPlayfield(level, 0);
}

void CyclePalette(const std::string& fileName) {
    // Entries -1..255; entry -1 is the spare slot of the rotation.
    int16_t table[257][3];
    std::memset(table, 0, sizeof table);
    auto entry = [&](int i) -> int16_t* { return table[i + 1]; };
    const std::vector<uint8_t> bytes = ReadRawFile(fileName, kPaletteFileBytes);
    size_t next = 0;
    for (int i = 0; i <= 255; ++i) {
        for (int c = 0; c < 3; ++c) {
            entry(i)[c] = next < bytes.size() ? bytes[next] : 0;
            ++next;
        }
    }
    for (;;) {
        for (int i = -1; i <= 254; ++i) {
            std::memcpy(entry(i), entry(i + 1), sizeof table[0]);
        }
        std::memcpy(entry(255), entry(-1), sizeof table[0]);
        WaitRetrace();
        // Entry 0 is never written: index 0 stays black while its colour travels round.
        for (int i = 1; i <= 255; ++i) {
            WriteColour(i, static_cast<uint8_t>(entry(i)[0]), static_cast<uint8_t>(entry(i)[1]),
                        static_cast<uint8_t>(entry(i)[2]));
        }
        if (!PollKey().empty()) {
            break;
        }
    }
    for (int i = 0; i <= 255; ++i) {
        WriteColour(i, static_cast<uint8_t>(SavedPalette[i][1]),
                    static_cast<uint8_t>(SavedPalette[i][2]), static_cast<uint8_t>(SavedPalette[i][3]));
    }
}
