// Clients that send or read too slowly to be let go as idle, a byte now and then: each is let
// go by its request's deadline, and everyone else is answered meanwhile; a slow client above
// the least rate is served whole.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rank_server.h"
#include "slow_clients.h"

// More trickling clients than the server has workers, from several addresses (each within its
// share), half of them in the headers and half in a body: each is told 408 and closed by its
// deadline, and a client that came after them all is answered before any of them gives up.
TEST(RankSlowClients, TricklersAreCutAtTheirDeadline) {
    RankServer server = StartServer({"--verifiers", "1"});
    // Answering already: a connection made now is taken up in its turn.
    ASSERT_EQ(Get(server, "/api/health").status, 200);
    // The server takes up at most 32 connections at once here (4 times the 8 of an address).
    constexpr int kAddresses = 5;
    constexpr int kEach = 8;
    constexpr double kGivesUp = 40;
    std::vector<Trickler> tricklers(kAddresses * kEach);
    std::vector<std::thread> threads;
    // Opened in turn, so the server takes them up in this order: the bodies first. Each
    // trickles from its start (a connection may wait a while for the server to take it).
    for (size_t i = 0; i < tricklers.size(); ++i) {
        Trickler& trickler = tricklers[i];
        trickler.opened = Clock::now();
        trickler.fd =
            ConnectFrom(server, "127.0.0." + std::to_string(2 + static_cast<int>(i) % kAddresses));
        if (trickler.fd < 0) {
            continue;
        }
        const std::string start =
            i < tricklers.size() / 2
                ? "POST /api/games HTTP/1.1\r\nHost: vorna\r\nContent-Length: 1000\r\n\r\n{"
                : "GET /api/health HTTP/1.1\r\nHost: vorna\r\nX-Trickle: ";
        EXPECT_EQ(send(trickler.fd, start.data(), start.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(start.size()));
        threads.emplace_back([&trickler] { Trickle(trickler, 'x', kGivesUp); });
    }
    const Clock::time_point asked = Clock::now();
    const Reply honest = Get(server, "/api/health");
    const double answeredAfter = SecondsSince(asked);
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(honest.status, 200) << honest.body;
    // The request's head within 10 s of its connection, a body within 10 s at 16 KiB a second:
    // never cut before, and 10 s of slack after, for a loaded machine.
    for (size_t i = 0; i < tricklers.size(); ++i) {
        const Trickler& trickler = tricklers[i];
        EXPECT_TRUE(trickler.closed) << i << ": open after " << trickler.closedAfter << " s";
        EXPECT_GE(trickler.closedAfter, 10) << i;
        EXPECT_LT(trickler.closedAfter, 20) << i;
        EXPECT_EQ(StatusOf(trickler.got), 408) << i << ": " << trickler.got;
        EXPECT_NE(trickler.got.find("Connection: close"), std::string::npos) << trickler.got;
        EXPECT_NE(trickler.got.find("{\"error\":"), std::string::npos) << trickler.got;
    }
    // Answered once workers were free again, long before the tricklers would have let go.
    EXPECT_LT(answeredAfter, kGivesUp - 5);
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    StopServer(server);
}

// A send over a slow link, well above the least rate but for longer than any grace, is read
// whole and answered as its body deserves.
TEST(RankSlowClients, ASlowSendAboveTheRateIsRead) {
    RankServer server = StartServer({});
    // 480 KiB at 40 KiB a second: 12 s, in pieces on a schedule of their own.
    constexpr size_t kPiece = 8192;
    constexpr int kPieces = 60;
    const int fd = ConnectFrom(server, "127.0.0.1");
    ASSERT_GE(fd, 0);
    const std::string head =
        "POST /api/games HTTP/1.1\r\nHost: vorna\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(kPiece * kPieces) + "\r\n\r\n";
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
    const std::string piece(kPiece, ' ');
    auto next = Clock::now();
    for (int i = 0; i < kPieces; ++i) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(200);
        ASSERT_EQ(send(fd, piece.data(), piece.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(piece.size()))
            << i;
    }
    const std::string got = ReadUntil(fd, "", 60);
    close(fd);
    // No JSON, so 400: the body was read to its end.
    EXPECT_EQ(StatusOf(got), 400) << got;
    EXPECT_NE(got.find("a send is {"), std::string::npos) << got;
    StopServer(server);
}

// A client that reads its answer too slowly (4 KiB every 2 s of a large file) is let go by the
// answer's deadline, as one that sends too slowly is.
TEST(RankSlowClients, ASlowReaderIsCutAtItsDeadline) {
    const ScratchFolder scratch;
    WriteText(scratch.path + "/vorna.wasm", std::string(16 << 20, 'w'));
    RankServer server = StartServer({"--page-dir", scratch.path});
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A small window, so what the server has sent is what the client has read, near enough.
    const int window = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const Clock::time_point opened = Clock::now();
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /vorna.wasm HTTP/1.1\r\nHost: vorna\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    constexpr double kGivesUp = 60;
    std::string got;
    bool closed = false;
    auto next = Clock::now();
    while (!closed && SecondsSince(opened) < kGivesUp) {
        std::this_thread::sleep_until(next);
        next += std::chrono::seconds(2);
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed = true;
        } else if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        }
    }
    const double closedAfter = SecondsSince(opened);
    close(fd);
    EXPECT_EQ(StatusOf(got), 200) << got.substr(0, 200);
    EXPECT_TRUE(closed);
    // 10 s, and a few more for what was read meanwhile (at 2 KiB a second against the 16 KiB
    // the deadline allows for): far from the 2 hours this answer would take.
    EXPECT_GE(closedAfter, 10);
    EXPECT_LT(closedAfter, 25);
    EXPECT_EQ(Get(server, "/api/health").status, 200);
    StopServer(server);
}

// A client reading a large answer above the least rate, for longer than any grace and more
// than the machine holds for it at once, gets the whole answer.
TEST(RankSlowClients, ASlowReadAboveTheRateIsWhole) {
    const ScratchFolder scratch;
    // 24 MiB read at 1.6 MiB a second: 15 s.
    constexpr size_t kSize = 24 << 20;
    WriteText(scratch.path + "/vorna.wasm", std::string(kSize, 'w'));
    RankServer server = StartServer({"--page-dir", scratch.path});
    const int fd = ConnectFrom(server, "127.0.0.1");
    ASSERT_GE(fd, 0);
    const std::string request =
        "GET /vorna.wasm HTTP/1.1\r\nHost: vorna\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string got;
    bool closed = false;
    auto next = Clock::now();
    const Clock::time_point opened = Clock::now();
    std::vector<char> buffer(160 << 10);
    while (!closed && SecondsSince(opened) < 120) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(100);
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            closed = true;
        } else if (n > 0) {
            got.append(buffer.data(), static_cast<size_t>(n));
        }
    }
    close(fd);
    EXPECT_TRUE(closed);
    EXPECT_EQ(StatusOf(got), 200) << got.substr(0, 200);
    const size_t body = got.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(got.size() - body - 4, kSize);
    StopServer(server);
}

// Each request on a kept connection has a deadline of its own, from its first byte: the
// connection is kept after an answer, and the next request's head may take its 10 s.
TEST(RankSlowClients, TheNextRequestHasItsOwnDeadline) {
    RankServer server = StartServer({});
    Trickler trickler;
    trickler.fd = ConnectFrom(server, "127.0.0.1");
    ASSERT_GE(trickler.fd, 0);
    const std::string first =
        "POST /api/games HTTP/1.1\r\nHost: vorna\r\nContent-Length: 10\r\n\r\nnot a game";
    ASSERT_EQ(send(trickler.fd, first.data(), first.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(first.size()));
    std::string answer;
    while (answer.find("\"}") == std::string::npos) {
        pollfd watched{trickler.fd, POLLIN, 0};
        char buffer[4096];
        const ssize_t n =
            poll(&watched, 1, 60000) > 0 ? recv(trickler.fd, buffer, sizeof buffer, 0) : 0;
        ASSERT_GT(n, 0) << answer;
        answer.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(StatusOf(answer), 400) << answer;
    EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << answer;
    const Clock::time_point answered = Clock::now();
    // Within the 3 s a kept connection waits for its next request.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    trickler.opened = Clock::now();
    const std::string second = "GET /api/health HTTP/1.1\r\nHost: vorna\r\nX-Trickle: ";
    ASSERT_EQ(send(trickler.fd, second.data(), second.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(second.size()));
    Trickle(trickler, 'x', 40);
    EXPECT_TRUE(trickler.closed);
    EXPECT_EQ(StatusOf(trickler.got), 408) << trickler.got;
    // Not cut by the first request's time: 10 s from its own first byte.
    EXPECT_GE(SecondsSince(answered), 12);
    EXPECT_GE(trickler.closedAfter, 10);
    EXPECT_LT(trickler.closedAfter, 20);
    StopServer(server);
}

// A connection that sends nothing, at its start or after an answer, is let go after the 3 s it
// may wait, not before and not much after.
TEST(RankSlowClients, IdleConnectionsAreLetGo) {
    RankServer server = StartServer({});
    ASSERT_EQ(Get(server, "/api/health").status, 200);
    for (const bool askFirst : {false, true}) {
        Trickler idle;
        idle.fd = ConnectFrom(server, "127.0.0.1");
        ASSERT_GE(idle.fd, 0);
        if (askFirst) {
            const std::string request = "GET /api/health HTTP/1.1\r\nHost: vorna\r\n\r\n";
            send(idle.fd, request.data(), request.size(), MSG_NOSIGNAL);
            while (idle.got.find("\"}") == std::string::npos && !idle.closed) {
                const Exchange more = SoFar(idle.fd);
                idle.got += more.got;
                idle.closed = more.closed;
            }
            EXPECT_EQ(StatusOf(idle.got), 200) << idle.got;
        }
        idle.opened = Clock::now();
        pollfd watched{idle.fd, POLLIN, 0};
        char buffer[16];
        EXPECT_EQ(poll(&watched, 1, 30000), 1) << askFirst;
        EXPECT_EQ(recv(idle.fd, buffer, sizeof buffer, 0), 0) << askFirst;
        const double closedAfter = SecondsSince(idle.opened);
        close(idle.fd);
        EXPECT_GE(closedAfter, 2.9) << askFirst;
        EXPECT_LT(closedAfter, 5.5) << askFirst;
    }
    StopServer(server);
}

// A send that waits for "100 Continue" before its body is answered in full however long its
// game takes to check: the answer's time starts with the answer, not with the 100.
TEST(RankSlowClients, AnAnswerAfterContinueHasItsOwnTime) {
    const ScratchFolder scratch;
    const std::string verifier = StandIn(scratch.path, "sleep 11\necho 'ended 10 1 1 -'");
    RankServer server =
        StartServer({"--verifier", verifier, "--verify-seconds", "60"}, scratch.path);
    const int fd = ConnectFrom(server, "127.0.0.1");
    ASSERT_GE(fd, 0);
    const std::string body = SendBody("ANNA", KeptReplay("level-one"));
    const std::string head =
        "POST /api/games HTTP/1.1\r\nHost: vorna\r\nExpect: 100-continue\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    Exchange seen;
    while (seen.got.find("\r\n\r\n") == std::string::npos && !seen.closed) {
        pollfd watched{fd, POLLIN, 0};
        poll(&watched, 1, 60000);
        const Exchange more = SoFar(fd);
        seen.got += more.got;
        seen.closed = more.closed;
    }
    EXPECT_EQ(StatusOf(seen.got), 100) << seen.got;
    send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    // The answer's JSON holds no braces within it.
    const std::string answer = ReadUntil(fd, "}", 120);
    close(fd);
    EXPECT_EQ(StatusOf(answer), 201) << answer;
    EXPECT_NE(answer.find("\"kept\":true"), std::string::npos) << answer;
    StopServer(server);
}
