// Many connections from one address: past its share each is refused at once, and the workers
// leave room for everyone else.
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
#include "slow_clients.h"

// One address holds at most its share of the server's connections at once: past it, each is
// refused at once (429, Retry-After) and closed, while the ones it holds and other addresses
// are served. A proxy on this machine (127.0.0.1) is no client and is never refused.
TEST(RankConnectionCaps, OneAddressHoldsAtMostItsShare) {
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

// An address's places come back one by one as its connections end, and no more than those:
// with 8 held and 3 of them ended, 3 new ones are let in and the next is refused.
TEST(RankConnectionCaps, AnAddressGetsBackThePlacesItsConnectionsLeave) {
    RankServer server = StartServer({});
    ASSERT_EQ(Get(server, "/api/health").status, 200);
    // Held connections: each a request's start, then a byte a second from one thread.
    std::mutex heldLock;
    std::vector<int> held;
    std::atomic<bool> enough = false;
    std::thread nudger([&] {
        while (!enough) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const std::lock_guard hold(heldLock);
            for (const int fd : held) {
                send(fd, "x", 1, MSG_NOSIGNAL);
            }
        }
    });
    const std::string head = "GET /api/health HTTP/1.1\r\nX: ";
    const auto hold = [&](int fd) {
        send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::lock_guard guard(heldLock);
        held.push_back(fd);
    };
    for (int i = 0; i < 8; ++i) {
        hold(ConnectFrom(server, "127.0.0.2"));
    }
    {
        const std::lock_guard lock(heldLock);
        for (int i = 0; i < 3; ++i) {
            close(held.back());
            held.pop_back();
        }
    }
    // A new connection asks for the health at once: answered when let in (and then held as the
    // others are), refused otherwise. The places of the ended ones come back as the server sees
    // them end: a refusal before all 3 are back is tried again.
    const auto ask = [&] {
        const int fd = ConnectFrom(server, "127.0.0.2");
        const std::string request = "GET /api/health HTTP/1.1\r\nHost: vorna\r\n\r\n";
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const std::string got = ReadUntil(fd, "\"}", 60);
        const int status = StatusOf(got);
        if (status == 200) {
            hold(fd);
        } else {
            close(fd);
        }
        return status;
    };
    int letIn = 0;
    const Clock::time_point start = Clock::now();
    while (letIn < 3 && SecondsSince(start) < 30) {
        const int status = ask();
        letIn += status == 200 ? 1 : 0;
        if (status != 200) {
            EXPECT_EQ(status, 429);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_EQ(letIn, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ask(), 429) << i;
    }
    enough = true;
    nudger.join();
    for (const int fd : held) {
        close(fd);
    }
    StopServer(server);
}

// The server takes up max(16, 4 × verifiers, 4 × the cap of an address) connections at once: with
// all but one of them held, a client is still answered at once, before any held one's
// deadline.
TEST(RankConnectionCaps, TheWorkersAreCountedFromTheLimits) {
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

// Connections are counted by the address of their client: an IPv6 client by its /64 (one
// household's network), an IPv4 one written as IPv6 as the IPv4 address it is.
TEST(RankConnectionCaps, AnAddressIsItsClient) {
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
