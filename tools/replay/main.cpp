// vorna-replay: plays a recorded game on the headless machine, as fast as it goes, and says
// what it came to. Exit status 0 when it ended as recorded, 1 when it did not, 3 when the
// replay was refused, 2 for a misuse, and the game's error code when the machine failed.
// With --send it sends the replay to a world table instead (send.h has its statuses).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "shell/replay_playback.h"
#ifdef VORNA_REPLAY_SEND
#include "send.h"
#endif

namespace {

constexpr const char* kUsage =
    "Usage: vorna-replay [--data-dir DIR] [--time] FILE\n"
    "       vorna-replay --send URL FILE --name NAME\n"
    "Plays the game recorded in FILE as fast as the machine goes and prints its score, rows\n"
    "and level and the digest of its last picture. The data files are read from DIR, else\n"
    "from the tool's own folder or the installed data folder, as the game finds them.\n"
    "Exit status: 0 it ended as recorded, 1 it did not, 2 a wrong command line, 3 the file\n"
    "was refused; the game's error code when the machine failed.\n"
    "\n"
    "--send sends FILE to the world table at URL (http://HOST[:PORT][/PATH] or https://...)\n"
    "under NAME; the table plays the game itself and keeps what it came to. Exit status:\n"
    "0 kept (or kept already), 2 a wrong command line or URL, 3 the table refused it (the\n"
    "reason is printed), 4 no table answered (none there, or busy), 5 FILE cannot be read.\n";

}  // namespace

int main(int argc, char** argv) {
    std::string dataDir;
    std::string file;
    bool timed = false;
    std::string sendUrl;
    std::string name;
    bool sending = false;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--send" && i + 1 < argc) {
            sending = true;
            sendUrl = argv[++i];
        } else if (argument == "--name" && i + 1 < argc) {
            named = true;
            name = argv[++i];
        } else if (argument == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (argument.starts_with("--data-dir=")) {
            dataDir = argument.substr(11);
        } else if (argument == "--time") {
            timed = true;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (file.empty() && !argument.starts_with("-")) {
            file = argument;
        } else {
            const std::string line =
                "vorna-replay: " + EscapedText("unexpected argument '" + argument + "'") + "\n";
            std::fputs(line.c_str(), stderr);
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (file.empty() || named != sending) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (sending) {
#ifdef VORNA_REPLAY_SEND
        return SendReplay(sendUrl, file, name);
#else
        std::fputs("vorna-replay: --send is not built into this vorna-replay\n", stderr);
        return 2;
#endif
    }
    ChooseFolders("", dataDir, "");
    // A game may last for hours of virtual time; the tests' limit is for stuck tests.
    headless::SetTimeLimit(1e9);
    const auto start = std::chrono::steady_clock::now();
    const ReplayOutcome outcome = WatchReplay(file, false);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::fputs(OutcomeLine("vorna-replay", file, outcome).c_str(), stderr);
    if (!outcome.refusal.empty()) {
        return 3;
    }
    if (outcome.failure != 0) {
        return outcome.failure;
    }
    std::fputs(ReplayFigures(outcome, true).c_str(), stdout);
    if (timed) {
        std::printf("played %.1f s of game in %.3f s\n", outcome.gameSeconds, spent.count());
    }
    return outcome.asRecorded ? 0 : 1;
}
