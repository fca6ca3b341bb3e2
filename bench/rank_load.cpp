// The world table's load client: CLIENTS threads, each on a kept-alive connection of its own to
// one of the servers given (spread over them in turn, as a load balancer would), send the
// replays of a folder over and over for SECONDS or until COUNT sends are answered ("send"), or
// read the all-time table ("read"). Prints requests a second, the 50th and 99th percentile
// answer times, and the answers' statuses (a negative one: the library's error, as -4 for a
// connection the server closed as the request went out).
//
//   rank_load send|read CLIENTS SECONDS COUNT REPLAY_DIR URL...   (URLs as http://127.0.0.1:PORT)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        group |= left > 1 ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0;
        group |= left > 2 ? static_cast<uint8_t>(bytes[i + 2]) : 0;
        text.push_back(kDigits[(group >> 18) & 63]);
        text.push_back(kDigits[(group >> 12) & 63]);
        text.push_back(left > 1 ? kDigits[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kDigits[group & 63] : '=');
    }
    return text;
}

struct Figures {
    std::mutex lock;
    std::vector<double> millis;
    std::map<int, int> statuses;
};

void Report(const char* what, Figures& figures, double seconds) {
    std::vector<double>& millis = figures.millis;
    std::sort(millis.begin(), millis.end());
    auto at = [&](double share) {
        return millis.empty() ? 0.0
                              : millis[std::min(millis.size() - 1,
                                                static_cast<size_t>(share * millis.size()))];
    };
    std::printf("%s: %zu in %.1f s, %.0f a second, answer p50 %.1f ms p99 %.1f ms;", what,
                millis.size(), seconds, millis.size() / seconds, at(0.50), at(0.99));
    for (const auto& [status, count] : figures.statuses) {
        std::printf(" %d x%d", status, count);
    }
    std::printf("\n");
}

// Runs `clients` threads, each calling `ask` on its own client until the time or the count is
// spent; returns the seconds it took.
template <typename Ask>
double Run(int clients, double seconds, long most, const std::vector<std::string>& urls,
           Figures& figures, Ask ask) {
    std::atomic<long> started{0};
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(urls[c % urls.size()]);
            client.set_keep_alive(true);
            // A request is written in two parts (its head, then its body): without this the
            // second waits for the first one's acknowledgement, which loopback delays 40 ms.
            client.set_tcp_nodelay(true);
            client.set_read_timeout(120);
            for (long n = c;; n += clients) {
                if (Clock::now() >= end || started.fetch_add(1) >= most) {
                    return;
                }
                const Clock::time_point asked = Clock::now();
                const int status = ask(client, n);
                const double millis =
                    std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
                std::lock_guard<std::mutex> hold(figures.lock);
                figures.millis.push_back(millis);
                figures.statuses[status]++;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr,
                     "usage: rank_load send|read CLIENTS SECONDS COUNT REPLAY_DIR URL...\n");
        return 2;
    }
    const bool sending = std::string(argv[1]) == "send";
    ++argv;
    --argc;
    const int clients = std::max(1, std::atoi(argv[1]));
    const double seconds = std::atof(argv[2]);
    const long count = std::atol(argv[3]);
    std::vector<std::string> bodies;
    for (const auto& entry : std::filesystem::directory_iterator(argv[4])) {
        if (entry.path().extension() == ".vrp") {
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), {});
            bodies.push_back("{\"name\":\"LOAD\",\"replay\":\"" + Base64(bytes) + "\"}");
        }
    }
    if (bodies.empty()) {
        std::fprintf(stderr, "rank_load: no replays in %s\n", argv[4]);
        return 2;
    }
    const std::vector<std::string> urls(argv + 5, argv + argc);

    Figures figures;
    double spent = 0;
    if (sending) {
        spent = Run(clients, seconds, count, urls, figures, [&](httplib::Client& client, long n) {
            const auto result =
                client.Post("/api/games", bodies[n % bodies.size()], "application/json");
            return result ? result->status : -static_cast<int>(result.error());
        });
    } else {
        spent = Run(clients, seconds, count, urls, figures, [](httplib::Client& client, long) {
            const auto result = client.Get("/api/table?period=all");
            return result ? result->status : -static_cast<int>(result.error());
        });
    }
    Report(sending ? "sends" : "table reads", figures, spent);
    return figures.statuses.size() == figures.statuses.count(200) + figures.statuses.count(201) ? 0
                                                                                                : 1;
}
