// Clients that hold the server's connections: ones that trickle a request too slowly to be let
// go as idle, and many connections from one address. Each is let go by its deadline or refused,
// and everyone else is answered meanwhile.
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

#include "address_counts.h"
#include "rank_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One trickling client: a request's start sent at once, then a byte every 2 s (never still for
// the 3 s that let an idle client go) until the server closes the connection or `longest`
// seconds pass.
struct Trickler {
    int fd = -1;
    Clock::time_point opened;
    std::string got;
    bool closed = false;
    double closedAfter = 0;  // seconds from before the connection was made
};

void Trickle(Trickler& trickler, char byte, double longest) {
    auto next = Clock::now() + std::chrono::seconds(2);
    while (SecondsSince(trickler.opened) < longest) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        pollfd watched{trickler.fd, POLLIN, 0};
        if (poll(&watched, 1, static_cast<int>(std::max<int64_t>(0, wait.count()))) > 0) {
            char buffer[4096];
            const ssize_t n = recv(trickler.fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                trickler.closed = true;
                break;
            }
            trickler.got.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (Clock::now() >= next) {
            send(trickler.fd, &byte, 1, MSG_NOSIGNAL);
            next += std::chrono::seconds(2);
        }
    }
    trickler.closedAfter = SecondsSince(trickler.opened);
    close(trickler.fd);
}

// What has come back on a connection so far, without waiting: its bytes, and whether the
// server has closed it.
Exchange SoFar(int fd) {
    Exchange exchange;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, 0) <= 0) {
            return exchange;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) {
            exchange.closed = true;
            return exchange;
        }
        exchange.got.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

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

// One address holds at most its share of the server's connections at once: past it, each is
// refused at once (429, Retry-After) and closed, while the ones it holds and other addresses
// are served. A proxy on this machine (127.0.0.1) is no client and is never refused.
TEST(RankSlowClients, OneAddressHoldsAtMostItsShare) {
    const struct {
        std::vector<std::string> options;
        std::string flooder;
        int connections, refused;
        std::string asker;  // the client answered meanwhile
        int proxied;        // connections from the proxy (127.0.0.1) beside the flood
    } cases[] = {
        {{}, "127.0.0.2", 20, 12, "127.0.0.1", 10},
        {{"--connections-per-address", "3"}, "127.0.0.3", 6, 3, "127.0.0.2", 0},
        {{"--connections-per-address", "0"}, "127.0.0.2", 12, 0, "127.0.0.3", 0},
    };
    for (const auto& c : cases) {
        const std::string label =
            (c.options.empty() ? std::string("default") : c.options.back()) + " " + c.flooder;
        std::vector<std::string> options = {"--verifiers", "1"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        RankServer server = StartServer(options);
        // Answering already: a connection made now is taken up in its turn.
        ASSERT_EQ(Get(server, "/api/health").status, 200);
        // The proxy's connections first, then the flood; each sends a byte a second, never
        // still for long enough to be let go as idle, until the test has seen enough.
        const std::string head = "GET /api/health HTTP/1.1\r\n";
        const size_t count = static_cast<size_t>(c.proxied + c.connections);
        std::vector<Exchange> seen(count);
        std::mutex seenLock;
        std::atomic<bool> enough = false;
        std::vector<std::thread> threads;
        for (size_t i = 0; i < count; ++i) {
            const int fd =
                ConnectFrom(server, static_cast<int>(i) < c.proxied ? "127.0.0.1" : c.flooder);
            if (fd < 0) {
                break;
            }
            send(fd, head.data(), head.size(), MSG_NOSIGNAL);
            threads.emplace_back([&, i, fd] {
                auto nudge = Clock::now() + std::chrono::seconds(1);
                while (!enough) {
                    const Exchange more = SoFar(fd);
                    {
                        const std::lock_guard hold(seenLock);
                        seen[i].got += more.got;
                        seen[i].closed = more.closed;
                    }
                    if (more.closed) {
                        break;
                    }
                    if (Clock::now() >= nudge) {
                        send(fd, "x", 1, MSG_NOSIGNAL);
                        nudge += std::chrono::seconds(1);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                close(fd);
            });
        }
        const auto refusals = [&] {
            const std::lock_guard hold(seenLock);
            return std::count_if(seen.begin(), seen.end(),
                                 [](const Exchange& e) { return StatusOf(e.got) == 429; });
        };
        // The refusals come at once; the others wait for the request's deadline.
        const Clock::time_point start = Clock::now();
        while (refusals() < c.refused && SecondsSince(start) < 60) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const Exchange asked = RawExchange(server,
                                           "POST /api/games HTTP/1.1\r\nHost: vorna\r\n"
                                           "Content-Length: 10\r\n\r\nnot a game",
                                           60, c.asker);
        EXPECT_EQ(StatusOf(asked.got), 400) << label << ": " << asked.got;
        // Answered after every connection before it was taken up (the workers take them in
        // turn): any refusal of those has come by now, or within moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        enough = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(threads.size(), count) << label;
        int refused = 0;
        for (size_t i = 0; i < threads.size(); ++i) {
            const bool fromProxy = static_cast<int>(i) < c.proxied;
            if (StatusOf(seen[i].got) == 429) {
                EXPECT_FALSE(fromProxy) << label << " " << i;
                EXPECT_TRUE(seen[i].closed) << label << " " << i;
                EXPECT_NE(seen[i].got.find("Retry-After: 10\r\n"), std::string::npos)
                    << seen[i].got;
                EXPECT_NE(seen[i].got.find("{\"error\":"), std::string::npos) << seen[i].got;
                ++refused;
            } else if (!seen[i].got.empty()) {
                // Held until the request's deadline, on a machine slow enough to reach it.
                EXPECT_EQ(StatusOf(seen[i].got), 408) << label << " " << i << ": " << seen[i].got;
            }
        }
        EXPECT_EQ(refused, c.refused) << label;
        StopServer(server);
    }
}

// Connections are counted by the address of their client: an IPv6 client by its /64 (one
// household's network), an IPv4 one written as IPv6 as the IPv4 address it is.
TEST(RankSlowClients, AnAddressIsItsClient) {
    const struct {
        const char *one, *other;
        bool same;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", true},
        {"192.0.2.7", "192.0.2.8", false},
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:0:0:9", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::ffff:192.0.2.7", "192.0.2.7", true},
        {"::ffff:192.0.2.7", "192.0.2.8", false},
        {"::1", "127.0.0.1", false},
        {"::ffff:127.0.0.1", "127.0.0.1", true},
    };
    for (const auto& c : cases) {
        const std::string one = ClientKeyOf(c.one);
        const std::string other = ClientKeyOf(c.other);
        EXPECT_FALSE(one.empty()) << c.one;
        EXPECT_EQ(one == other, c.same) << c.one << " " << c.other;
    }
    EXPECT_EQ(ClientKeyOf("no address"), "");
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
    std::string got;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        char buffer[4096];
        const ssize_t n = poll(&watched, 1, 60000) > 0 ? recv(fd, buffer, sizeof buffer, 0) : 0;
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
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

// The server takes up max(16, 4 × verifiers, 4 × the cap of an address) connections at once: with
// all but one of them held, a client is still answered at once, before any held one's
// deadline.
TEST(RankSlowClients, TheWorkersAreCountedFromTheLimits) {
    const struct {
        std::vector<std::string> options;
        int workers;
    } cases[] = {
        {{"--verifiers", "10", "--connections-per-address", "0"}, 40},
        {{"--verifiers", "1", "--connections-per-address", "9"}, 36},
    };
    for (const auto& c : cases) {
        RankServer server = StartServer(c.options);
        ASSERT_EQ(Get(server, "/api/health").status, 200);
        // Held from the proxy's address, which no cap counts; each sends a byte a second.
        std::vector<Trickler> held(static_cast<size_t>(c.workers - 1));
        std::atomic<bool> enough = false;
        std::vector<std::thread> threads;
        for (Trickler& trickler : held) {
            trickler.opened = Clock::now();
            trickler.fd = ConnectFrom(server, "127.0.0.1");
            if (trickler.fd < 0) {
                break;
            }
            send(trickler.fd, "GET /api/health HTTP/1.1\r\nX: ", 29, MSG_NOSIGNAL);
            threads.emplace_back([&trickler, &enough] {
                auto nudge = Clock::now() + std::chrono::seconds(1);
                while (!enough) {
                    const Exchange more = SoFar(trickler.fd);
                    trickler.got += more.got;
                    if (more.closed) {
                        break;
                    }
                    if (Clock::now() >= nudge) {
                        send(trickler.fd, "x", 1, MSG_NOSIGNAL);
                        nudge += std::chrono::seconds(1);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                close(trickler.fd);
            });
        }
        const Reply honest = Get(server, "/api/health");
        // What came back on the held ones by then, or just after, is seen.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        enough = true;
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(honest.status, 200) << c.workers;
        ASSERT_EQ(threads.size(), held.size());
        // Nothing had come back on the held ones: the answer did not wait for their deadline.
        for (const Trickler& trickler : held) {
            EXPECT_EQ(trickler.got, "") << c.workers;
        }
        StopServer(server);
    }
}
