// Hostile clients: each refused quickly with a clear status, and the server goes on answering
// everyone else.
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "checks.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "rank_server.h"

using nlohmann::json;

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// A stand-in for the checking child: a shell script of the test's own.
std::string StandIn(const std::string& folder, const std::string& body) {
    const std::string path = folder + "/verifier.sh";
    WriteText(path, "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0700);
    return path;
}

}  // namespace

// A body over the cap is refused from its headers, without waiting for it; a replay over its
// cap inside a body that is not; a body that does not say its length is refused too.
TEST(RankHostile, OversizedSendsAre413WithoutReadingThem) {
    RankServer server = StartServer({});
    const Exchange huge = RawExchange(server,
                                      "POST /api/games HTTP/1.1\r\nHost: vorna\r\n"
                                      "Content-Type: application/json\r\n"
                                      "Content-Length: 1000000000\r\n\r\n{\"name\":",
                                      60);
    EXPECT_EQ(StatusOf(huge.got), 413) << huge.got;
    EXPECT_NE(huge.got.find("\"error\""), std::string::npos) << huge.got;
    const Exchange chunked = RawExchange(server,
                                         "POST /api/games HTTP/1.1\r\nHost: vorna\r\n"
                                         "Transfer-Encoding: chunked\r\n\r\n10\r\n",
                                         60);
    EXPECT_EQ(StatusOf(chunked.got), 411) << chunked.got;
    // Neither a send without a length nor a body on a read is taken in until the client stops.
    const struct {
        const char* head;
        int status;
    } others[] = {
        {"POST /api/games HTTP/1.1\r\nHost: vorna\r\n\r\n{\"name\":", 411},
        {"DELETE /api/games HTTP/1.1\r\nHost: vorna\r\n\r\nxx", 411},
        {"GET /api/table HTTP/1.1\r\nHost: vorna\r\nContent-Length: 99999999999\r\n\r\nxx", 413},
        {"GET /api/table HTTP/1.1\r\nHost: vorna\r\nContent-Length: 7000000\r\n\r\nxx", 413},
    };
    for (const auto& other : others) {
        const Exchange exchange = RawExchange(server, other.head, 60);
        EXPECT_EQ(StatusOf(exchange.got), other.status) << other.head << exchange.got;
    }

    std::string longest(kLongestReplay + 1, 'x');
    const Reply reply = Post(server, "/api/games", SendBody("ANNA", longest));
    EXPECT_EQ(reply.status, 413) << reply.body;
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    StopServer(server);
}

// No path leads out of the page's folder, whatever its encoding; hidden files, links out of it
// and pipes in it are not served; the page itself is.
TEST(RankHostile, PathsOutOfThePageAre404) {
    const ScratchFolder scratch;
    const std::string root = scratch.path;
    std::filesystem::create_directories(root + "/page/sub");
    WriteText(root + "/page/index.html", "<p>the page</p>");
    WriteText(root + "/page/sub/vorna.js", "let page = 1;");
    WriteText(root + "/page/.secret", "hidden");
    WriteText(root + "/outside.txt", "root:x:0:0");
    std::filesystem::create_symlink(root + "/outside.txt", root + "/page/link.txt");
    ASSERT_EQ(mkfifo((root + "/page/pipe.js").c_str(), 0600), 0);
    RankServer server = StartServer({"--page-dir", root + "/page"});

    const Reply page = Get(server, "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>the page</p>");
    EXPECT_EQ(HeaderOf(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Get(server, "/sub/vorna.js").body, "let page = 1;");
    for (const char* path : {
             "/api/games/../../etc/passwd",
             "/api/games/%2e%2e/%2e%2e/etc/passwd",
             "/api/games/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd",
             "/../outside.txt",
             "/%2e%2e/outside.txt",
             "/sub/..%2f..%2foutside.txt",
             "/sub/%2e%2e/%2e%2e/outside.txt",
             "/..%5coutside.txt",
             "/.secret",
             "/link.txt",
             "/pipe.js",
             "/sub",
             "/api/games/ABCDEF0123456789",
             "/api/games/0123456789abcdef0",
             "/api/games/%30123456789abcdef",
         }) {
        const Exchange exchange = RawExchange(
            server,
            std::string("GET ") + path + " HTTP/1.1\r\nHost: vorna\r\nConnection: close\r\n\r\n",
            60);
        EXPECT_EQ(StatusOf(exchange.got), 404) << path << ": " << exchange.got;
        EXPECT_EQ(exchange.got.find("root:x"), std::string::npos) << path;
        EXPECT_EQ(exchange.got.find("hidden"), std::string::npos) << path;
    }
    // Any other method is no route.
    EXPECT_EQ(StatusOf(RawExchange(server,
                                   "DELETE /api/games/0123456789abcdef HTTP/1.1\r\nHost: v\r\n"
                                   "Connection: close\r\n\r\n",
                                   60)
                           .got) /
                  100,
              4);
    StopServer(server);
}

// A client that sends a byte and then nothing is let go within seconds, and the others are
// answered meanwhile.
TEST(RankHostile, SlowClientsAreCutOffAndOthersServed) {
    RankServer server = StartServer({});
    std::vector<std::thread> slow;
    std::vector<Exchange> exchanges(6);
    for (size_t i = 0; i < exchanges.size(); ++i) {
        slow.emplace_back([&, i] { exchanges[i] = RawExchange(server, "P", 60); });
    }
    // Answered while the slow ones wait.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Get(server, "/api/health").status, 200);
    }
    for (auto& thread : slow) {
        thread.join();
    }
    for (const Exchange& exchange : exchanges) {
        // Closed by the server (within a minute: it waits seconds for a byte), not left open.
        EXPECT_TRUE(exchange.closed) << exchange.got;
    }
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    StopServer(server);
}

// A flood from one address meets 429 with the seconds to wait; another address behind the
// proxy may still send.
TEST(RankHostile, FloodsFromOneAddressAre429) {
    RankServer server = StartServer({"--sends-per-minute", "3", "--behind-proxy"});
    httplib::Client client("127.0.0.1", server.port);
    const httplib::Headers from = {{"X-Forwarded-For", "203.0.113.9, 198.51.100.7"}};
    for (int i = 0; i < 3; ++i) {
        const auto result = client.Post("/api/games", from, "not a game", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
    }
    const auto flooded = client.Post("/api/games", from, "not a game", "application/json");
    ASSERT_TRUE(flooded);
    EXPECT_EQ(flooded->status, 429);
    const int wait = std::atoi(flooded->get_header_value("Retry-After").c_str());
    // A token comes back every 20 s at 3 a minute.
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 20);
    // The proxy's last address is the client; the one before is the client's own claim.
    const httplib::Headers other = {{"X-Forwarded-For", "203.0.113.9, 198.51.100.8"}};
    const auto another = client.Post("/api/games", other, "not a game", "application/json");
    ASSERT_TRUE(another);
    EXPECT_EQ(another->status, 400);
    StopServer(server);
}

// Names: blanks cut, 20 characters at most, no control characters; markup and SQL are kept as
// text, byte for byte, and the table stays whole.
TEST(RankHostile, NamesAreCheckedAndKeptAsText) {
    RankServer server = StartServer({"--sends-per-minute", "1000"});
    const std::string base = KeptReplay("quit-early");
    const struct {
        std::string sent;
        int status;
        std::string kept;
    } cases[] = {
        // Past 20 characters, so refused for its length; the shorter one is kept.
        {"'); DROP TABLE games;--", 400, ""},
        {"');DROP TABLE games", 201, "');DROP TABLE games"},
        {"<script>alert(1)", 201, "<script>alert(1)"},
        {"<b>&amp;\"x\\y</b>", 201, "<b>&amp;\"x\\y</b>"},
        {"  ANNA  ", 201, "ANNA"},
        {"\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8\xc3\xaa"
         "abcdefghij",
         201,
         "\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8\xc3\xaa"
         "abcdefghij"},
        {std::string(21, 'A'), 400, ""},
        {std::string(500, 'A'), 400, ""},
        {"", 400, ""},
        {"   ", 400, ""},
        {"AN\x01NA", 400, ""},
        {"ANNA\x1b[2J", 400, ""},
        {"AN\nNA", 400, ""},
        {"AN\x7fNA", 400, ""},
        {"AN\xc2\x85NA", 400, ""},
        {"\xe2\x80\xae"
         "ANNA",
         400, ""},
        {"AN\xe2\x80\x8bNA", 400, ""},
        {"AN\xc0\xafNA", 400, ""},
        {"AN\xffNA", 400, ""},
        {"AN\xed\xa0\x80NA", 400, ""},
    };
    int shift = 0;
    for (const auto& c : cases) {
        const Reply reply =
            Post(server, "/api/games", SendBody(c.sent, ShiftedReplay(base, ++shift)));
        EXPECT_EQ(reply.status, c.status) << EscapedText(c.sent) << ": " << reply.body;
        if (c.status == 201) {
            EXPECT_EQ(json::parse(reply.body)["name"], c.kept);
        } else {
            EXPECT_TRUE(json::parse(reply.body, nullptr, false).contains("error"));
        }
    }
    const Reply table = Get(server, "/api/table");
    ASSERT_EQ(table.status, 200);
    EXPECT_EQ(json::parse(table.body)["rows"].size(), 5u);
    // The JSON is never taken for a page.
    EXPECT_EQ(HeaderOf(table, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(HeaderOf(table, "Content-Type"), "application/json; charset=utf-8");
    StopServer(server);
}

// A check that never ends is ended at its deadline, by its pid: 422, and the server answers
// meanwhile. While the one verifier is busy, another send waits a bounded time and gets 503.
TEST(RankHostile, ChecksEndAtTheirDeadline) {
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
    const Reply second = Post(server, "/api/games", SendBody("BOB", KeptReplay("level-one")));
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
TEST(RankHostile, AChildThatDoesNotAnswerKeepsNothing) {
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"kill -SEGV $$", 422},
        {"kill -XCPU $$", 422},
        {"echo 'ended 999999 9 9 -'; exit 3", 500},
        {"echo 'nonsense'", 500},
        {"exit 0", 500},
    };
    for (const auto& c : cases) {
        const ScratchFolder scratch;
        RankServer server =
            StartServer({"--verifier", StandIn(scratch.path, c.script)}, scratch.path);
        const Reply reply = Post(server, "/api/games", SendBody("ANNA", KeptReplay("level-one")));
        EXPECT_EQ(reply.status, c.status) << c.script << ": " << reply.body;
        EXPECT_EQ(json::parse(Get(server, "/api/table").body)["rows"].size(), 0u) << c.script;
        StopServer(server);
    }
}

// The longest game a replay may hold, a piece that waits on one tick for tens of millions of
// answers, is refused (it ends past its last answer, or at the child's limits), and meanwhile
// the server answers everyone else.
TEST(RankHostile, TheLongestReplayIsRefusedAndTheServerGoesOn) {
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
