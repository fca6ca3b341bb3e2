// The replay tests' ground: the program run from its start with a game that scores 70, and a
// replay file played back on a fresh machine.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "frontend/frontend_fixture.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "shell/command_line.h"
#include "shell/replay_playback.h"
#include "shell/shell.h"

inline const std::string kSettings = "[VORNA]\r\n 1             0            -1            -1 \r\n";

// The table 100, 90, .., 10, each row's replay a marked file.
inline std::string TableOfTens() {
    std::string file;
    for (int i = 1; i <= 10; ++i) {
        file += ScoreEntry("Row " + std::to_string(i), 110 - 10 * i);
    }
    return file;
}

class ReplaySessionTest : public FrontendTest {
   protected:
    void SetUp() override {
        FrontendTest::SetUp();
        headless::Reset(dir);
        ResetGlobals();
        WritePicture("Lev1", kLevelOneFill);
        WritePicture("Lev2", kLevelOneFill + 1);
        WriteFile("vorna.pce", StandingBars());
        WriteFile("vorna.ini", kSettings);
    }

    // The program from its start: a game of eleven standing bars that clear four rows (70
    // points), five more, game over, the name "Ann", the table, then the closing picture.
    // Through the program's command line when asked, as the player starts it (which turns the
    // recording on and keeps what is left at the end).
    int RunSessionOfSeventy(bool fromCommandLine = false) {
        headless::QueueKey(6.0, "x");
        headless::QueueKey(8.5, "\r");
        for (int k = 0; k <= 10; ++k) {
            std::vector<std::string> keys;
            for (int c = 5; c > k + 1; --c) {
                keys.push_back(kLeftKey);
            }
            for (int c = 5; c < k + 1; ++c) {
                keys.push_back(kRightKey);
            }
            // A swap on the way, and a pause in the sixth piece (any key goes on).
            if (k == 3) {
                keys.push_back("s");
            }
            if (k == 5) {
                keys.push_back("p");
            }
            keys.push_back(kDownKey);
            QueueKeys(12.0 + 2 * k, keys);
            if (k == 5) {
                // The pause takes the drop key; the piece is dropped after it.
                QueueKeys(23.0, {kDownKey});
            }
        }
        for (int k = 0; k < 5; ++k) {
            headless::QueueKey(34.0 + 2 * k, "5");
        }
        QueueKeys(52.0, {"A", "n", "n", "\r"});
        headless::QueueKey(56.0, "x");
        QueueKeys(58.0, {kUpKey, "\r"});
        int status = 0;
        if (fromCommandLine) {
            status = RunCommandLine({"--data-dir", dir, "--save-dir", dir});
        } else {
            SetRecording(true);
            status = RunVorna();
            FinishRecording();
        }
        SetRecording(false);
        recorded = GameStats();
        return status;
    }

    // Plays a replay file back on a fresh machine, the files staying as they are.
    ReplayOutcome Watch(const std::string& name) {
        headless::Reset(dir);
        ResetGlobals();
        return WatchReplay(dir + "/" + name, false);
    }

    std::map<std::string, std::string> Folder() {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            files[entry.path().filename().string()] = ReadBack(entry.path().filename().string());
        }
        return files;
    }

    Stats recorded{};
};
