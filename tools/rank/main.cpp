// vorna-rank: the world table's server. It serves the page, keeps the games it has checked
// itself, and answers the HTTP API of docs/WORLD_TABLE.md.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/version.h"
#include "http_api.h"
#include "platform/system/files.h"
#include "store.h"
#include "verify.h"

namespace {

// Turns the command line into a ServerSetup, proves that the game's data, the store and a scratch
// folder can be used, then binds and serves until a stop signal. Options are checked against two
// tables before their values are taken, and a wrong one ends the program with the usage text. The
// stop signals are blocked before the server exists, so that one detached thread alone receives
// them and ends the blocking listen call through a shared pointer. Started with --verify as its
// first argument, the same program runs as a checker instead and does none of this.
constexpr const char* kUsage =
    "Usage: vorna-rank [OPTION]...\n"
    "Serves the world table: the page, the HTTP API to send a game, read the table and fetch\n"
    "a game's replay. Every game sent is played back on this machine before it is kept.\n"
    "\n"
    "  --listen HOST:PORT      where to listen (127.0.0.1:8080; port 0 takes a free one)\n"
    "  --store ADDRESS         sqlite:FILE (sqlite:vorna-rank.db in the working folder), or\n"
    "                          postgresql://... for a database several servers share\n"
    "  --data-dir DIR          the game's data the games are checked against (else the\n"
    "                          data beside this program or the installed data folder)\n"
    "  --page-dir DIR          the built page to serve at / (none without it)\n"
    "  --verifiers N           games checked at once (the processor count)\n"
    "  --verify-seconds S      the longest one check may take (10)\n"
    "  --verify-memory MIB     the memory of one check (512)\n"
    "  --verify-wait S         how long a send waits for a free check before 503 (10)\n"
    "  --sends-per-minute N    games one address may send a minute (20)\n"
    "  --connections-per-address N\n"
    "                          connections one address may hold at once (8; 0 for any)\n"
    "  --behind-proxy          the client's address is the last of X-Forwarded-For when the\n"
    "                          request comes from this machine (a proxy in front)\n"
    "  --version, --help\n";

// Set in main before the stopping thread starts, so that thread never finds it null.
httplib::Server* running = nullptr;

// The stop signals, taken by a thread of their own: the server ends its answers and stops.
void AwaitStop(sigset_t signals) {
    // sigwait needs these signals blocked in every thread, which main does first. Which of them
    // came makes no difference: stop() makes listen_after_bind return in main, and the cleanup
    // there follows.
    int taken = 0;
    sigwait(&signals, &taken);
    running->stop();
}

// The whole text must be a number: "10s" leaves `end` at the "s" and is refused. Both bounds are
// allowed, and a NaN fails the comparisons. `value` is written even when the answer is false.
bool TakeNumber(const std::string& text, double low, double high, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0' && value >= low && value <= high;
}

// The 2 is the exit status for a wrong command line; a start that fails for other reasons exits
// with 1.
int Misuse(const std::string& what) {
    std::fprintf(stderr, "vorna-rank: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// The path comes from the kernel's link, as argv[0] may be a bare name found through PATH.
// readlink writes no closing zero, so the string is built from the returned length.
std::string OwnProgram() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : "";
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the option loop, which does not know --verify and would refuse it as
    // unexpected.
    if (argc >= 2 && std::string(argv[1]) == "--verify") {
        return RunVerifier(argc, argv);
    }
    std::string listen = "127.0.0.1:8080";
    std::string dataDir;
    std::string verifier;
    ServerSetup setup;
    setup.storeAddress = "sqlite:vorna-rank.db";
    // hardware_concurrency may answer 0 when the count is unknown; at least one check must be
    // possible.
    setup.verifiers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The options with a number, and the numbers they take.
    const struct {
        // Both bounds are allowed values. A new row also needs its own branch in the chain below,
        // whose last else stores into connectionsPerAddress.
        const char* name;
        double low, high;
        bool whole;
    } numbers[] = {
        {"--verifiers", 1, 1024, true},       {"--verify-seconds", 0.1, 3600, false},
        {"--verify-memory", 64, 65536, true}, {"--verify-wait", 0, 3600, false},
        {"--sends-per-minute", 1, 1e6, true}, {"--connections-per-address", 0, 10000, true},
    };
    // Options whose value is taken as it stands. A name added here needs a branch below too, or
    // its value is accepted and dropped.
    const char* withText[] = {"--listen", "--store", "--data-dir", "--page-dir", "--verifier"};
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (option == "--version") {
            std::printf("vorna-rank %s\n", VORNA_VERSION);
            return 0;
        }
        if (option == "--behind-proxy") {
            setup.behindProxy = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        // Splits at the first "=" only, so "--store=host=db dbname=rank" gives the option
        // "--store" and the value "host=db dbname=rank". The options without a value were matched
        // whole above, so "--behind-proxy=1" ends up as unexpected.
        if (const size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option = option.substr(0, equals);
            hasValue = true;
        }
        const bool known = std::any_of(std::begin(withText), std::end(withText),
                                       [&](const char* name) { return option == name; }) ||
                           std::any_of(std::begin(numbers), std::end(numbers),
                                       [&](const auto& number) { return option == number.name; });
        if (!known) {
            // argv[i] is still the argument as typed here; the value that may follow it is taken
            // only afterwards.
            return Misuse("unexpected argument '" + std::string(argv[i]) + "'");
        }
        // The next argument is the value whatever it looks like, even when it begins with dashes.
        if (!hasValue && i + 1 < argc) {
            value = argv[++i];
            hasValue = true;
        }
        if (!hasValue || value.empty()) {
            return Misuse("option '" + option + "' needs a value");
        }
        if (option == "--listen") {
            listen = value;
        } else if (option == "--store") {
            setup.storeAddress = value;
        } else if (option == "--data-dir") {
            dataDir = value;
        } else if (option == "--page-dir") {
            setup.pageDir = value;
        } else if (option == "--verifier") {
            // The tests' stand-in for the checking child.
            verifier = value;
        }
        // A text option matches no row and passes through this loop untouched.
        for (const auto& range : numbers) {
            if (option != range.name) {
                continue;
            }
            double number = 0;
            // With --verifiers, "2.5" is refused for its fraction while "2e1" is taken as 20.
            if (!TakeNumber(value, range.low, range.high, number) ||
                (range.whole && number != std::floor(number))) {
                char allowed[96];
                // Ten digits keep the bound 1e6 readable as 1000000; a plain %g would print 1e+06.
                std::snprintf(allowed, sizeof allowed, "takes %s from %.10g to %.10g",
                              range.whole ? "a whole number" : "a number", range.low, range.high);
                return Misuse("option '" + option + "' " + allowed);
            }
            if (option == "--verifiers") {
                setup.verifiers = static_cast<int>(number);
            } else if (option == "--verify-seconds") {
                setup.verifier.seconds = number;
            } else if (option == "--verify-memory") {
                // MiB to bytes: 512 becomes 536870912. The cast comes before the shift because the
                // largest value, 65536 MiB, does not fit in 32 bits.
                setup.verifier.memory = static_cast<uint64_t>(number) << 20;
            } else if (option == "--verify-wait") {
                setup.verifierWait = number;
            } else if (option == "--sends-per-minute") {
                setup.sendsPerMinute = static_cast<int>(number);
            } else {
                setup.connectionsPerAddress = static_cast<int>(number);
            }
        }
    }
    // The last colon parts host and port, so "[::1]:8080" gives "[::1]" and 8080.
    const size_t colon = listen.rfind(':');
    double port = 0;
    if (colon == std::string::npos || colon == 0 ||
        !TakeNumber(listen.substr(colon + 1), 0, 65535, port)) {
        return Misuse("--listen takes HOST:PORT, as 127.0.0.1:8080");
    }
    std::string host = listen.substr(0, colon);
    // The brackets belong to the written form of an IPv6 address; binding takes the bare "::1".
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }

    // The data as the game finds it; the child is told the folder.
    ChooseFolders("", dataDir, "");
    setup.verifier.dataDir = DataFolder;
    struct stat info {};
    if (stat((DataFolder + "/vorna.pce").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "vorna-rank: the game's data is not in %s (see --data-dir)\n",
                     DataFolder.c_str());
        return 1;
    }
    setup.verifier.program = verifier.empty() ? OwnProgram() : verifier;
    std::string problem;
    // Opened only to try it: a bad address stops the start with a message instead of failing the
    // first request.
    Store* store = OpenStore(setup.storeAddress, problem);
    if (store == nullptr) {
        std::fprintf(stderr, "vorna-rank: the store %s cannot be opened: %s\n",
                     setup.storeAddress.c_str(), problem.c_str());
        return 1;
    }
    CloseStore(store);
    const char* temporary = std::getenv("TMPDIR");
    std::string scratch =
        std::string(temporary != nullptr && *temporary != '\0' ? temporary : "/tmp") +
        "/vorna-rank-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so `scratch` holds the real path from
    // here on. The folder is open to this user alone.
    if (mkdtemp(scratch.data()) == nullptr) {
        std::fprintf(stderr, "vorna-rank: no private folder can be made in %s\n",
                     temporary != nullptr ? temporary : "/tmp");
        return 1;
    }
    setup.verifier.scratch = scratch;

    // The stop signals go to the thread that waits for them, and to no server thread; a
    // client that goes away mid-answer is no signal at all (the library writes without
    // MSG_NOSIGNAL).
    signal(SIGPIPE, SIG_IGN);
    // A full disk, or a file-size limit, is a write that fails (the store says so and the
    // send is refused), not the end of the server.
    signal(SIGXFSZ, SIG_IGN);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    // Threads inherit the mask of the thread that starts them, so this must precede the server and
    // the stopper. A thread with SIGTERM unblocked could take it with the default action, which
    // ends the process before the scratch folder is removed.
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    GuardedServer server;
    SetUpServer(server, setup);
    int bound = static_cast<int>(port);
    // With port 0 the system picks a port and `bound` takes it, so the line printed below names
    // the real one; a result of 0 or less is a failure.
    const bool listening =
        bound == 0 ? (bound = server.bind_to_any_port(host)) > 0 : server.bind_to_port(host, bound);
    if (!listening) {
        std::fprintf(stderr, "vorna-rank: cannot listen on %s\n", listen.c_str());
        std::filesystem::remove_all(scratch);
        return 1;
    }
    const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::printf("vorna-rank: listening on http://%s:%d\n", shownHost.c_str(), bound);
    // Into a pipe or file stdout is buffered in full, and the listen call below blocks; without
    // the flush, whoever waits for this line would not see it.
    std::fflush(stdout);
    running = &server;
    std::thread stopper(AwaitStop, stops);
    stopper.detach();
    // Blocks until the stopping thread calls stop().
    server.listen_after_bind();
    // With an error code remove_all reports failure without throwing, so a leftover folder does
    // not spoil a normal exit.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
