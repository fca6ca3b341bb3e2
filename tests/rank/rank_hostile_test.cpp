// Hostile clients: each refused quickly with a clear status, and the server goes on answering
// everyone else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "checks.h"
#include "http_api.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "rank_server.h"

using nlohmann::json;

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
    // The rest of that body is no request: the client is told not to send another on it.
    EXPECT_NE(huge.got.find("Connection: close"), std::string::npos) << huge.got;
    // The cap itself is a send (of no JSON here); a byte more is not.
    EXPECT_EQ(Post(server, "/api/games", std::string(kLargestSend, ' ')).status, 400);
    const Exchange over = RawExchange(server,
                                      "POST /api/games HTTP/1.1\r\nHost: vorna\r\n"
                                      "Content-Length: " +
                                          std::to_string(kLargestSend + 1) + "\r\n\r\n    ",
                                      60);
    EXPECT_EQ(StatusOf(over.got), 413) << over.got;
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
    // A compressed copy goes to a browser that takes it: the smaller kind first, none refused.
    WriteText(root + "/page/index.html.br", "brotli bytes");
    WriteText(root + "/page/index.html.gz", "gzip bytes");
    const struct {
        const char* accepts;
        const char* body;
        const char* encoding;
    } encodings[] = {
        {"", "<p>the page</p>", ""},
        {"gzip, deflate, br", "brotli bytes", "br"},
        {"gzip,br", "brotli bytes", "br"},
        {"br;q=0, gzip", "gzip bytes", "gzip"},
        {"deflate, gzip;q=0.5", "gzip bytes", "gzip"},
        {"gzip;q=0", "<p>the page</p>", ""},
        {"identity", "<p>the page</p>", ""},
        {"gzip ;q=0.5, br ;q=0", "gzip bytes", "gzip"},
    };
    for (const auto& e : encodings) {
        httplib::Client client("127.0.0.1", server.port);
        // The bytes as they come: the copies here are no real compressed files.
        client.set_decompress(false);
        httplib::Headers headers;
        if (*e.accepts != '\0') {
            headers.emplace("Accept-Encoding", e.accepts);
        }
        const auto result = client.Get("/", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->body, e.body) << e.accepts;
        EXPECT_EQ(result->get_header_value("Content-Encoding"), e.encoding) << e.accepts;
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // A cache keeps each kind apart.
        EXPECT_EQ(result->get_header_value("Vary"), "Accept-Encoding");
    }
    // A compressed copy alone is no page of its own kind.
    httplib::Client client("127.0.0.1", server.port);
    const auto lone = client.Get("/sub/vorna.js", {{"Accept-Encoding", "gzip, br"}});
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->body, "let page = 1;");
    EXPECT_EQ(lone->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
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
             "/nosuch.js",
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
    // A route there is not: the library's own refusal, in the API's words.
    const Exchange nowhere = RawExchange(server,
                                         "POST /api/nowhere HTTP/1.1\r\nHost: v\r\n"
                                         "Content-Length: 0\r\nConnection: close\r\n\r\n",
                                         60);
    EXPECT_EQ(StatusOf(nowhere.got), 404) << nowhere.got;
    EXPECT_NE(nowhere.got.find("{\"error\":"), std::string::npos) << nowhere.got;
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
    // The same client through the proxy, whatever it claims before: the same bucket, empty.
    const httplib::Headers same = {{"X-Forwarded-For", "198.51.100.7"}};
    const auto again = client.Post("/api/games", same, "not a game", "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 429);
    const httplib::Headers packed = {{"X-Forwarded-For", "203.0.113.9,198.51.100.7"}};
    const auto packedAgain = client.Post("/api/games", packed, "not a game", "application/json");
    ASSERT_TRUE(packedAgain);
    EXPECT_EQ(packedAgain->status, 429);
    StopServer(server);
}

// Without the option, an address may send 20 games a minute; the 21st waits.
TEST(RankHostile, TwentySendsAMinuteByDefault) {
    RankServer server = StartServer({});
    httplib::Client client("127.0.0.1", server.port);
    for (int i = 0; i < 20; ++i) {
        const auto result = client.Post("/api/games", "not a game", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << i;
    }
    const auto flooded = client.Post("/api/games", "not a game", "application/json");
    ASSERT_TRUE(flooded);
    EXPECT_EQ(flooded->status, 429);
    // One token comes back every 3 s.
    EXPECT_EQ(flooded->get_header_value("Retry-After"), "3");
    // Reading the table is no send.
    EXPECT_EQ(Get(server, "/api/table").status, 200);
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
    // Nor kept by a cache: the table changes with every game.
    EXPECT_EQ(HeaderOf(table, "Cache-Control"), "no-store");
    EXPECT_EQ(HeaderOf(table, "Content-Type"), "application/json; charset=utf-8");
    StopServer(server);
}

// A client that hangs up while its game is checked costs the server nothing: the answer it
// would have had goes nowhere, and everyone else is answered.
TEST(RankHostile, AClientThatHangsUpIsNoHarm) {
    const ScratchFolder scratch;
    const std::string started = scratch.path + "/started";
    const std::string answered = scratch.path + "/answered";
    const std::string verifier =
        StandIn(scratch.path, "touch '" + started + "'\nsleep 0.3\necho 'ended 10 1 1 -'\ntouch '" +
                                  answered + "'");
    RankServer server = StartServer({"--verifier", verifier}, scratch.path);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string body = SendBody("ANNA", KeptReplay("level-one"));
    const std::string request = "POST /api/games HTTP/1.1\r\nHost: vorna\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    while (!std::filesystem::exists(started)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Hung up while the game is being checked: the answer's first part meets a closed
    // connection, which answers it with a reset, and the next part meets the reset.
    close(fd);
    while (!std::filesystem::exists(answered)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(Get(server, "/api/health").status, 200) << i;
    }
    StopServer(server);
}

// A flood's address may send again as its tokens come back, one a second at 60 a minute.
TEST(RankHostile, SendsComeBackWithTime) {
    RankServer server = StartServer({"--sends-per-minute", "60"});
    httplib::Client client("127.0.0.1", server.port);
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(client.Post("/api/games", "not a game", "application/json")->status, 400) << i;
    }
    const auto flooded = client.Post("/api/games", "not a game", "application/json");
    ASSERT_EQ(flooded->status, 429);
    EXPECT_EQ(flooded->get_header_value("Retry-After"), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(client.Post("/api/games", "not a game", "application/json")->status, 400);
    StopServer(server);
}
