// vorna-rank's command line: what it says and how it ends when it cannot start.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "rank_server.h"

namespace {

// Runs the built server program from outside, as an operator would, and judges it by exit status,
// printed text and the files it leaves. RunRank covers runs that end by themselves: it passes one
// command line to the shell, then reads back two output files from the test's scratch folder. Runs
// that stay up go through StartServer, which returns once the listening line is read, and end by a
// signal or StopServer. The scratch folder is declared before the server, so it outlives the
// process that writes into it.
struct Ended {
    int status = -1;
    std::string out, err;
};

// The program run to its end with `arguments`, its output kept in `folder`.
Ended RunRank(const std::string& folder, const std::string& arguments) {
    // Leading NAME=VALUE words are the program's environment.
    std::string environment;
    std::string rest = arguments;
    // A word counts as environment only if its '=' comes before the first space and the text does
    // not begin with a dash, so "--listen=" stays an argument.
    while (rest.find('=') != std::string::npos && rest.find('=') < rest.find(' ') &&
           !rest.starts_with("-")) {
        // The +1 takes the space along: "TMPDIR=/x --help" gives "TMPDIR=/x " here and leaves
        // "--help" in rest.
        environment += rest.substr(0, rest.find(' ') + 1);
        rest = rest.substr(rest.find(' ') + 1);
    }
    // The shell splits the arguments and applies the leading assignments to this one command. Both
    // output files are overwritten by each run, so runs sharing a folder must follow one another.
    const std::string command = environment + VORNA_RANK_PROGRAM + " " + rest + " > '" + folder +
                                "/out' 2> '" + folder + "/err' < /dev/null";
    const int status = std::system(command.c_str());
    Ended ended;
    // std::system returns a wait status, not the exit code, so it has to be decoded before it can
    // be compared with 2 or 1.
    ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ended.out = ReadText(folder + "/out");
    ended.err = ReadText(folder + "/err");
    return ended;
}

}  // namespace

TEST(RankProgram, SaysWhyItCannotStart) {
    const ScratchFolder scratch;
    const std::string& at = scratch.path;
    // An ordinary file, so that a store path going through it as if it were a folder cannot be
    // opened.
    WriteText(at + "/file", "");
    // Port 0 lets the system choose a free port, and the real data folder gets a case past the
    // data check to the failure it is about.
    const std::string free = "--listen 127.0.0.1:0 --data-dir " + std::string(VORNA_GAME_DIR);
    const struct {
        std::string arguments;
        int status;
        std::string out, err;  // the first line of each, "" for none
    } cases[] = {
        {"--version", 0, "vorna-rank 1.0.0", ""},
        {"--help", 0, "Usage: vorna-rank [OPTION]...", ""},
        {"--bogus", 2, "", "vorna-rank: unexpected argument '--bogus'"},
        {"extra", 2, "", "vorna-rank: unexpected argument 'extra'"},
        {"--store", 2, "", "vorna-rank: option '--store' needs a value"},
        {"--listen=", 2, "", "vorna-rank: option '--listen' needs a value"},
        {"--verifiers 0", 2, "",
         "vorna-rank: option '--verifiers' takes a whole number from 1 to 1024"},
        {"--verifiers 2.5", 2, "",
         "vorna-rank: option '--verifiers' takes a whole number from 1 to 1024"},
        {"--sends-per-minute=many", 2, "",
         "vorna-rank: option '--sends-per-minute' takes a whole number from 1 to 1000000"},
        {"--connections-per-address -1", 2, "",
         "vorna-rank: option '--connections-per-address' takes a whole number from 0 to 10000"},
        {"--connections-per-address=10001", 2, "",
         "vorna-rank: option '--connections-per-address' takes a whole number from 0 to 10000"},
        {"--verify-seconds 0", 2, "",
         "vorna-rank: option '--verify-seconds' takes a number from 0.1 to 3600"},
        {"--listen 127.0.0.1", 2, "", "vorna-rank: --listen takes HOST:PORT, as 127.0.0.1:8080"},
        {"--listen 127.0.0.1:65536", 2, "",
         "vorna-rank: --listen takes HOST:PORT, as 127.0.0.1:8080"},
        {"--listen 127.0.0.1:0 --data-dir " + at, 1, "",
         "vorna-rank: the game's data is not in " + at + " (see --data-dir)"},
        {free + " --store sqlite:" + at, 1, "",
         "vorna-rank: the store sqlite:" + at + " cannot be opened: " + at + " is not a file"},
        {free + " --store sqlite:" + at + "/file/table.db", 1, "",
         "vorna-rank: the store sqlite:" + at + "/file/table.db cannot be opened: "},
        {free + " --store mysql://x", 1, "", "vorna-rank: the store mysql://x cannot be opened: "},
        {free + " --listen 192.0.2.1:8080 --store sqlite:" + at + "/t.db", 1, "",
         "vorna-rank: cannot listen on 192.0.2.1:8080"},
        {"TMPDIR=" + at + "/none " + free + " --store sqlite:" + at + "/t.db", 1, "",
         "vorna-rank: no private folder can be made in " + at + "/none"},
    };
    for (const auto& c : cases) {
        const Ended ended = RunRank(at, c.arguments);
        EXPECT_EQ(ended.status, c.status) << c.arguments << ": " << ended.err;
        // Only the first line is compared, and only as far as the expected text goes.
        EXPECT_EQ(ended.out.substr(0, ended.out.find('\n')).substr(0, c.out.size()), c.out)
            << c.arguments;
        EXPECT_EQ(ended.err.substr(0, c.err.size()), c.err) << c.arguments << ": " << ended.err;
        // A prefix of length zero matches whatever was printed, so silence on stderr needs this
        // check of its own.
        if (c.err.empty()) {
            EXPECT_EQ(ended.err, "") << c.arguments;
        }
    }
    // The help names every option an operator may give, with its default.
    const std::string help = RunRank(at, "--help").out;
    for (const char* option :
         {"--listen HOST:PORT", "--store ADDRESS", "--data-dir DIR", "--page-dir DIR",
          "--verifiers N", "--verify-seconds S", "--verify-memory MIB", "--verify-wait S",
          "--sends-per-minute N", "--behind-proxy", "--connections-per-address N",
          "connections one address may hold at once (8; 0 for any)"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option << " in " << help;
    }
}

// Each stop signal ends the server cleanly (status 0), with its private folder removed.
TEST(RankProgram, StopsCleanlyOnEachStopSignal) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const ScratchFolder scratch;
        // Given a folder, StartServer leaves its removal to scratch, so what the server left
        // behind can still be listed after it has ended.
        RankServer server = StartServer({}, scratch.path);
        ASSERT_EQ(Get(server, "/api/health").status, 200);
        kill(server.pid, signal);
        int status = 0;
        ASSERT_EQ(waitpid(server.pid, &status, 0), server.pid);
        // The process is already reaped; -1 keeps the destructor from signalling or waiting for a
        // pid the system may have given to another.
        server.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << strsignal(signal) << ": status " << status;
        // Nothing of its own is left beside the store.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.path)) {
            // rfind from position 0 is a "starts with" test, so table.db passes and so does a
            // companion such as table.db-journal.
            EXPECT_EQ(entry.path().filename().string().rfind("table.db", 0), 0u)
                << strsignal(signal) << ": " << entry.path();
        }
    }
}

// An IPv6 address is written in brackets, and listened on.
TEST(RankProgram, ListensOnIpv6) {
    // Binding a throwaway socket to the IPv6 loopback shows whether this machine has one, so its
    // absence skips the test instead of failing it.
    const int probe = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool ipv6 =
        probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) {
        close(probe);
    }
    if (!ipv6) {
        GTEST_SKIP() << "no IPv6 loopback here";
    }
    // StartServer puts these after its own --listen, so the program sees the option twice and the
    // later one has to win.
    RankServer server = StartServer({"--listen", "[::1]:0"});
    ASSERT_GT(server.port, 0);
    EXPECT_EQ(server.host, "[::1]");
    // The shared Get helper connects over IPv4 only, so this test brings its own client, which
    // takes the address without brackets.
    httplib::Client client("::1", server.port);
    const auto health = client.Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    StopServer(server);
}
