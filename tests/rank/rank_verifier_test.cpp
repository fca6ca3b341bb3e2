// The checks of sent games: each in a child that the server starts clean, limits and ends at
// its deadline; whatever the child or the store does, nothing unchecked is kept and the server
// goes on answering.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/replay/replay.h"
#include "rank_server.h"
#include "verify.h"

using nlohmann::json;

namespace {}  // namespace

// A check that never ends is ended at its deadline, by its pid: 422, and the server answers
// meanwhile. While the one verifier is busy, another send waits a bounded time and gets 503.
TEST(RankVerifier, ChecksEndAtTheirDeadline) {
    const ScratchFolder scratch;
    const std::string& pattern = scratch.path;
    const std::string verifier =
        StandIn(pattern, "echo $$ > '" + pattern + "/verifier.pid'\nexec sleep 600");
    RankServer server = StartServer({"--verifier", verifier, "--verifiers", "1", "--verify-seconds",
                                     "3", "--verify-wait", "0.2", "--sends-per-minute", "1000"},
                                    pattern);
    Reply first;
    std::thread sender(
        [&] { first = Post(server, "/api/games", SendBody("ANNA", KeptReplay("quit-early"))); });
    while (!std::filesystem::exists(pattern + "/verifier.pid")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto asked = std::chrono::steady_clock::now();
    const Reply second = Post(server, "/api/games", SendBody("BOB", KeptReplay("level-one")));
    // It waited its 0.2 s for the verifier first.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(200));
    EXPECT_EQ(second.status, 503) << second.body;
    EXPECT_FALSE(HeaderOf(second, "Retry-After").empty());
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    sender.join();
    EXPECT_EQ(first.status, 422) << first.body;
    EXPECT_NE(first.body.find("takes longer"), std::string::npos) << first.body;
    // The stand-in is gone (ended and reaped), not left sleeping.
    const pid_t child = std::atoi(ReadText(pattern + "/verifier.pid").c_str());
    ASSERT_GT(child, 0);
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(json::parse(Get(server, "/api/table").body)["rows"].size(), 0u);
    StopServer(server);
}

// Whatever the child does other than answer is no entry: a crash is the replay's (422), a
// child that says nothing of use is the server's fault (500).
TEST(RankVerifier, AChildThatDoesNotAnswerKeepsNothing) {
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"kill -SEGV $$", 422},
        {"kill -XCPU $$", 422},
        {"echo 'ended 999999 9 9 -'; exit 3", 500},
        {"echo 'nonsense'", 500},
        {"exit 0", 500},
        {"echo 'failed the data went away'; exit 4", 500},
    };
    for (const auto& c : cases) {
        const ScratchFolder scratch;
        RankServer server =
            StartServer({"--verifier", StandIn(scratch.path, c.script)}, scratch.path);
        const Reply reply = Post(server, "/api/games", SendBody("ANNA", KeptReplay("level-one")));
        EXPECT_EQ(reply.status, c.status) << c.script << ": " << reply.body;
        if (c.status == 500) {
            const bool said = std::string(c.script).find("failed") != std::string::npos;
            EXPECT_NE(reply.body.find(said ? "the data went away" : "gave no verdict"),
                      std::string::npos)
                << c.script << ": " << reply.body;
        }
        EXPECT_EQ(json::parse(Get(server, "/api/table").body)["rows"].size(), 0u) << c.script;
        StopServer(server);
    }
}

// The longest game a replay may hold, a piece that waits on one tick for tens of millions of
// answers, is refused (it ends past its last answer, or at the child's limits), and meanwhile
// the server answers everyone else.
TEST(RankVerifier, TheLongestReplayIsRefusedAndTheServerGoesOn) {
    RankServer server = StartServer({"--verify-seconds", "2"});
    const std::string idle = IdleReplay(KeptReplay("level-one"));
    Replay replay;
    ASSERT_EQ(DecodeReplay(idle, replay), "");
    Reply reply;
    std::thread sender([&] { reply = Post(server, "/api/games", SendBody("ANNA", idle)); });
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    sender.join();
    EXPECT_EQ(reply.status, 422) << reply.body;
    EXPECT_EQ(json::parse(Get(server, "/api/table").body)["rows"].size(), 0u);
}

// A store that cannot be written (a full disk, here a file-size limit the store's log cannot
// grow past) is said to fail (500): nothing is said to be kept, and the server goes on.
TEST(RankVerifier, AStoreThatCannotBeWrittenKeepsNothingAndSaysSo) {
    const ScratchFolder scratch;
    // The stand-in vouches for any bytes: a replay under the limit, its entry in the log over it.
    const std::string verifier = StandIn(scratch.path, "echo 'ended 10 1 1 -'");
    {
        RankServer first = StartServer({"--verifier", verifier}, scratch.path);
        ASSERT_EQ(Post(first, "/api/games", SendBody("ANNA", "small")).status, 201);
        StopServer(first);
    }
    // The limit (the size of the store's shared index, which it needs to start) is inherited by
    // the server started now, and taken back for the test at once.
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 32768;
    setrlimit(RLIMIT_FSIZE, &small);
    RankServer server = StartServer({"--verifier", verifier}, scratch.path);
    setrlimit(RLIMIT_FSIZE, &before);
    const Reply send = Post(server, "/api/games", SendBody("BOB", std::string(30000, 'x')));
    EXPECT_EQ(send.status, 500) << send.body;
    EXPECT_NE(send.body.find("cannot keep"), std::string::npos) << send.body;
    // A replay the server cannot even hand to its child: said so, nothing checked.
    const Reply unchecked = Post(server, "/api/games", SendBody("EVE", std::string(40000, 'y')));
    EXPECT_EQ(unchecked.status, 500) << unchecked.body;
    EXPECT_NE(unchecked.body.find("cannot check"), std::string::npos) << unchecked.body;
    const Reply table = Get(server, "/api/table");
    ASSERT_EQ(table.status, 200);
    EXPECT_EQ(json::parse(table.body)["rows"].size(), 1u);
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    StopServer(server);
}

// The child is started clean: told its limits and data, the replay in a file of its own, in an
// empty folder, no signal blocked (the server's own stop signals are), and none of the
// server's files or sockets open.
TEST(RankVerifier, TheChildStartsWithNothingOfTheServers) {
    const struct {
        std::vector<std::string> options;
        std::string limits;
    } cases[] = {
        {{}, "--seconds 10.000000 --memory 536870912"},
        {{"--verify-seconds", "3", "--verify-memory", "100"},
         "--seconds 3.000000 --memory 104857600"},
    };
    for (const auto& c : cases) {
        const ScratchFolder scratch;
        const std::string& at = scratch.path;
        const std::string verifier =
            StandIn(at,
                    // Read by bash itself (no command started, which would have its own), before
                    // anything else: what it was started with.
                    "while read -r key value; do [ \"$key\" = SigBlk: ] && echo \"$value\" > '" +
                        at + "/blocked'; done < /proc/$$/status\necho \"$*\" > '" + at +
                        "/args'\nls /proc/$$/fd > '" + at + "/fds'\npwd > '" + at +
                        "/folder'\nls -A > '" + at + "/inside'\ncat \"${@: -1}\" > '" + at +
                        "/replay'\necho 'ended 1 1 1 -'",
                    "/bin/bash");
        std::vector<std::string> options = {"--verifier", verifier};
        options.insert(options.end(), c.options.begin(), c.options.end());
        RankServer server = StartServer(options, at);
        const std::string replay = KeptReplay("level-one");
        ASSERT_EQ(Post(server, "/api/games", SendBody("ANNA", replay)).status, 201);
        const std::string args = ReadText(at + "/args");
        EXPECT_EQ(args.rfind("--verify --data-dir " + std::string(VORNA_GAME_DIR) + " " + c.limits +
                                 " " + at + "/",
                             0),
                  0u)
            << args;
        EXPECT_EQ(ReadText(at + "/replay"), replay);
        // Its folder is the check's empty one, gone with the check.
        const std::string folder = ReadText(at + "/folder");
        EXPECT_EQ(folder.rfind(at + "/", 0), 0u) << folder;
        EXPECT_NE(folder.find("/player\n"), std::string::npos) << folder;
        EXPECT_FALSE(std::filesystem::exists(folder.substr(0, folder.size() - 1)));
        EXPECT_EQ(ReadText(at + "/inside"), "");
        EXPECT_EQ(ReadText(at + "/blocked"), "0000000000000000\n");
        // Standard input, output and error, and the shell's own script. (Listed with no pipe:
        // the shell holds a pipe's end of its own while it starts the pipe's second command.)
        EXPECT_EQ(ReadText(at + "/fds"), "0\n1\n2\n255\n");
        StopServer(server);
    }
}

// A send that waits for the one verifier gets it as soon as it is free, not at the end of its
// wait.
TEST(RankVerifier, AWaitingSendTakesTheVerifierWhenItFrees) {
    const ScratchFolder scratch;
    const std::string verifier = StandIn(scratch.path, "sleep 0.3\necho 'ended 10 1 1 -'");
    RankServer server = StartServer({"--verifier", verifier, "--verifiers", "1", "--verify-wait",
                                     "60", "--sends-per-minute", "1000"},
                                    scratch.path);
    Reply first;
    std::thread sender([&] { first = Post(server, "/api/games", SendBody("A", "first")); });
    const auto asked = std::chrono::steady_clock::now();
    const Reply second = Post(server, "/api/games", SendBody("B", "second"));
    sender.join();
    EXPECT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(second.status, 201) << second.body;
    // Two checks of 0.3 s one after the other; far from the minute it might have waited.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(30));
    StopServer(server);
}

// The child itself, as the server runs it: its verdict line and status for a game that ends as
// recorded, a damaged one, one it is started without, and (where its memory is limited: not in
// the sanitizers' build, whose shadow memory needs more) one with too little memory to play.
TEST(RankVerifier, TheChildSaysHowAGameEnded) {
    const ScratchFolder scratch;
    const std::string good = scratch.path + "/good.vrp";
    const std::string damaged = scratch.path + "/damaged.vrp";
    std::string bytes = KeptReplay("level-one");
    WriteText(good, bytes);
    bytes[bytes.size() / 2] ^= 1;
    WriteText(damaged, bytes);
    const std::string child = std::string(VORNA_RANK_PROGRAM) + " --verify --data-dir " +
                              VORNA_GAME_DIR + " --seconds 10 ";
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--memory 536870912 " + good, 0, "ended 240 21 3 -\n"},
        {"--memory 536870912 " + damaged, 3, "refused refused: damaged"},
        {"--memory 536870912", 4, "failed the verifier was started without its replay\n"},
    };
    // Its answer comes on a pipe, as the server reads it: it may write no file at all.
    const auto run = [&](const std::string& arguments, std::string& said) {
        const std::string command =
            "cd '" + scratch.path + "' && " + child + arguments + " 2> /dev/null < /dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        said.clear();
        char buffer[256];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            said.append(buffer, got);
        }
        return pclose(pipe);
    };
    for (const auto& c : cases) {
        std::string said;
        const int status = run(c.arguments, said);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.arguments;
        EXPECT_EQ(said.substr(0, c.says.size()), c.says) << c.arguments;
    }
    if (kSanitizedBuild) {
        return;
    }
    std::string said;
    const int status = run("--memory 4096 " + good, said);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(said.find("ended"), std::string::npos) << said;
}

// As many checks at once as there are verifiers; and a check leaves nothing open behind it.
TEST(RankVerifier, ChecksRunSideBySideAndLeaveNothingOpen) {
    const ScratchFolder scratch;
    const std::string verifier = StandIn(scratch.path, "sleep 0.5\necho 'ended 10 1 1 -'");
    RankServer server = StartServer({"--verifier", verifier, "--verifiers", "2", "--verify-wait",
                                     "0.1", "--sends-per-minute", "1000"},
                                    scratch.path);
    // The server's pipes (its standard output and error) before any check.
    const auto pipesOpen = [&] {
        int pipes = 0;
        const std::string fds = "/proc/" + std::to_string(server.pid) + "/fd";
        for (const auto& entry : std::filesystem::directory_iterator(fds)) {
            std::error_code error;
            pipes +=
                std::filesystem::read_symlink(entry.path(), error).string().starts_with("pipe:");
        }
        return pipes;
    };
    const int before = pipesOpen();
    Reply first;
    std::thread sender([&] { first = Post(server, "/api/games", SendBody("A", "first")); });
    const Reply second = Post(server, "/api/games", SendBody("B", "second"));
    sender.join();
    EXPECT_EQ(first.status, 201) << first.body;
    EXPECT_EQ(second.status, 201) << second.body;
    // The pipes of both checks are closed once they are answered.
    EXPECT_EQ(pipesOpen(), before);
    StopServer(server);
}

// Many sends at once, from many connections of their own, are each kept.
TEST(RankVerifier, SendsAtOnceAreAllKept) {
    const ScratchFolder scratch;
    const std::string verifier = StandIn(scratch.path, "echo 'ended 10 1 1 -'");
    RankServer server = StartServer(
        {"--verifier", verifier, "--verifiers", "8", "--sends-per-minute", "100000"}, scratch.path);
    std::vector<std::thread> senders;
    std::vector<int> statuses(8 * 12);
    for (int t = 0; t < 8; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < 12; ++i) {
                statuses[t * 12 + i] =
                    Post(server, "/api/games", SendBody("N", std::to_string(t * 100 + i))).status;
            }
        });
    }
    for (auto& thread : senders) {
        thread.join();
    }
    for (const int status : statuses) {
        EXPECT_EQ(status, 201);
    }
    EXPECT_EQ(json::parse(Get(server, "/api/table").body)["rows"].size(), 96u);
    StopServer(server);
}
