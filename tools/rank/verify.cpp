// The verifier: the parent's side spawns and watches the child; the child plays the replay.
#include "verify.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "shell/replay_playback.h"

extern char** environ;

namespace {

// The child's exit statuses, with its verdict line on standard output.
constexpr int kChildEnded = 0;    // "ended SCORE ROWS LEVEL DAY|-"
constexpr int kChildRefused = 3;  // "refused REASON"
constexpr int kChildFailed = 4;   // "failed REASON"
// The most the child may say; a longer answer is no answer of the verifier's.
constexpr size_t kLongestVerdict = 8192;

constexpr const char* kTooLong = "it takes longer to play than the server checks a game for";

void Limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

int Say(int status, const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
    return status;
}

// The folder of one check, removed with what is in it when the check ends.
struct CheckFolder {
    std::string path;
    ~CheckFolder() {
        if (path.empty()) {
            return;
        }
        unlink((path + "/game.vrp").c_str());
        rmdir((path + "/player").c_str());
        rmdir(path.c_str());
    }
};

bool WriteAll(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return close(fd) == 0;
}

Verdict Failed(const std::string& reason) {
    Verdict verdict;
    verdict.kind = Verdict::kFailed;
    verdict.reason = reason;
    return verdict;
}

Verdict Refused(const std::string& reason) {
    Verdict verdict;
    verdict.kind = Verdict::kRefused;
    verdict.reason = reason;
    return verdict;
}

// What the child's status and line come to.
Verdict VerdictOf(int status, bool pastDeadline, const std::string& said) {
    if (pastDeadline) {
        return Refused(kTooLong);
    }
    if (WIFSIGNALED(status)) {
        // SIGXCPU: its processor time ran out; anything else (its memory ran out and it
        // aborted, say) is still the replay's doing, as the same child plays every good one.
        if (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) {
            return Refused(kTooLong);
        }
        return Refused("it cannot be played within the server's limits");
    }
    const std::string line = said.substr(0, said.find('\n'));
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kChildEnded) {
        Verdict verdict;
        std::istringstream words(line);
        std::string word;
        std::string day;
        if (words >> word >> verdict.score >> verdict.rows >> verdict.level >> day &&
            word == "ended") {
            verdict.kind = Verdict::kEndedAsRecorded;
            verdict.day = day == "-" ? "" : day;
            return verdict;
        }
    } else if (code == kChildRefused && line.starts_with("refused ")) {
        return Refused(line.substr(8));
    } else if (code == kChildFailed && line.starts_with("failed ")) {
        return Failed(line.substr(7));
    }
    return Failed("the verifier gave no verdict (status " + std::to_string(code) + ")");
}

}  // namespace

Verdict VerifyReplay(const VerifierSetup& setup, const std::string& replay) {
    CheckFolder folder;
    std::string pattern = setup.scratch + "/check-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return Failed("the server cannot check games now");
    }
    folder.path = pattern;
    const std::string file = folder.path + "/game.vrp";
    const std::string player = folder.path + "/player";
    if (!WriteAll(file, replay) || mkdir(player.c_str(), 0700) != 0) {
        return Failed("the server cannot check games now");
    }
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        return Failed("the server cannot check games now");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing of the server's (its sockets, its store) reaches the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawn_file_actions_addchdir_np(&actions, player.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t usual;
    sigemptyset(&usual);
    sigaddset(&usual, SIGPIPE);
    sigaddset(&usual, SIGTERM);
    sigaddset(&usual, SIGINT);
    sigaddset(&usual, SIGHUP);
    // A child that writes past its limit of no bytes at all ends there.
    sigaddset(&usual, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &usual);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string seconds = std::to_string(setup.seconds);
    const std::string memory = std::to_string(setup.memory);
    std::vector<std::string> arguments = {setup.program, "--verify",  "--data-dir",
                                          setup.dataDir, "--seconds", seconds,
                                          "--memory",    memory,      file};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, setup.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(channel[1]);
    if (spawned != 0) {
        close(channel[0]);
        return Failed("the server cannot check games now");
    }
    // Its answer, read until it closes its end or the deadline passes.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(setup.seconds));
    std::string said;
    bool pastDeadline = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            pastDeadline = true;
            break;
        }
        pollfd watched{channel[0], POLLIN, 0};
        const int ready =
            poll(&watched, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[1024];
        const ssize_t got = read(channel[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        said.append(buffer, static_cast<size_t>(got));
        if (said.size() > kLongestVerdict) {
            break;
        }
    }
    close(channel[0]);
    if (pastDeadline) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return VerdictOf(status, pastDeadline, said);
}

int RunVerifier(int argc, char** argv) {
    std::string dataDir;
    std::string file;
    double seconds = 10;
    uint64_t memory = 512u << 20;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (argument == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (argument == "--memory" && i + 1 < argc) {
            memory = std::strtoull(argv[++i], nullptr, 10);
        } else {
            file = argument;
        }
    }
    // The limits first, before a byte of the replay is read; the hard limits too, so nothing
    // the replay leads the game into can lift them.
    const auto cpu = static_cast<rlim_t>(std::ceil(std::max(seconds, 1.0)));
    Limit(RLIMIT_CPU, cpu, cpu + 1);
    // The sanitizers reserve terabytes of address space for their shadow memory up front; the
    // checked build is for the tests, and its children keep the other limits.
    if (!kSanitizedBuild) {
        Limit(RLIMIT_AS, memory, memory);
    }
    Limit(RLIMIT_NOFILE, 32, 32);
    Limit(RLIMIT_FSIZE, 0, 0);
    Limit(RLIMIT_CORE, 0, 0);
    if (file.empty() || dataDir.empty()) {
        return Say(kChildFailed, "failed the verifier was started without its replay");
    }
    // Its player's folder is the empty one it was started in.
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) {
        return Say(kChildFailed, "failed the verifier has no folder");
    }
    ChooseFolders("", dataDir, here);
    headless::SetTimeLimit(1e9);

    // The day is the replay's own: read here, where a hostile file can harm nothing.
    bool whole = true;
    std::string bytes;
    try {
        bytes = ReadNamedFile(file, kLongestReplay, whole);
    } catch (...) {
        return Say(kChildFailed, "failed the replay cannot be read");
    }
    Replay replay;
    if (!whole) {
        return Say(kChildRefused, "refused refused: is too long for a replay");
    }
    if (std::string problem = DecodeReplay(bytes, replay); !problem.empty()) {
        return Say(kChildRefused, "refused refused: " + EscapedText(problem));
    }
    if (std::string problem = DailyReplayProblem(replay); !problem.empty()) {
        return Say(kChildRefused, "refused refused: " + EscapedText(problem));
    }
    const ReplayOutcome outcome = WatchReplay(file, false);
    if (!outcome.refusal.empty()) {
        return Say(kChildRefused, "refused refused: " + EscapedText(outcome.refusal));
    }
    if (outcome.failure != 0) {
        return Say(kChildFailed, "failed the game cannot be played here (error " +
                                     std::to_string(outcome.failure) + ")");
    }
    if (!outcome.asRecorded) {
        return Say(kChildRefused,
                   "refused it did not end as recorded: " + EscapedText(outcome.difference));
    }
    return Say(kChildEnded, "ended " + std::to_string(outcome.stats.Points) + " " +
                                std::to_string(outcome.stats.Lines) + " " +
                                std::to_string(outcome.stats.Level) + " " +
                                (replay.day.empty() ? "-" : replay.day));
}
