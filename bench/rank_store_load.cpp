// The world table's store alone, without the checks that come before it: THREADS threads, each
// on a store of its own as the server's threads are, keep new entries (distinct ids) for
// SECONDS or COUNT keeps, each answered only once it is durable, as a send's is. Prints keeps a
// second and the 50th and 99th percentile times of a keep and its rank, as a send asks for.
//
//   rank_store_load THREADS SECONDS COUNT ADDRESS
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: rank_store_load THREADS SECONDS COUNT ADDRESS\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const int threads = std::max(1, std::atoi(argv[1]));
    const double seconds = std::atof(argv[2]);
    const long most = std::atol(argv[3]);
    const std::string address = argv[4];
    // A replay's size as the kept games have them.
    const std::string replay(6000, 'r');
    std::atomic<long> next{0};
    std::atomic<int> failures{0};
    std::mutex lock;
    std::vector<double> millis;
    // Opened one after another before the clock runs, as a server's threads open theirs over
    // its first answers; the keeps are what is measured.
    std::vector<Store*> stores;
    for (int t = 0; t < threads; ++t) {
        std::string problem;
        Store* store = OpenStore(address, problem);
        if (store == nullptr) {
            std::fprintf(stderr, "rank_store_load: %s\n", problem.c_str());
            return 1;
        }
        stores.push_back(store);
    }
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> running;
    for (Store* store : stores) {
        running.emplace_back([&, store] {
            while (Clock::now() < end) {
                const long n = next.fetch_add(1);
                if (n >= most) {
                    break;
                }
                char id[17];
                std::snprintf(id, sizeof id, "%016lx", 0x5000000000000000ul + n);
                KeptGame game{
                    id, "LOAD",        static_cast<int>(n % 5000), static_cast<int>(n % 300), 1,
                    "", 1798000000 + n};
                KeptGame kept;
                bool wasNew = false;
                int rank = 0;
                const Clock::time_point asked = Clock::now();
                if (!KeepGame(*store, game, replay, kept, wasNew).empty() || !wasNew ||
                    !RankOf(*store, kept, rank).empty()) {
                    failures++;
                    continue;
                }
                const double spent =
                    std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
                std::lock_guard<std::mutex> hold(lock);
                millis.push_back(spent);
            }
            CloseStore(store);
        });
    }
    for (std::thread& thread : running) {
        thread.join();
    }
    const double spent = std::chrono::duration<double>(Clock::now() - begin).count();
    std::sort(millis.begin(), millis.end());
    auto at = [&](double share) {
        return millis.empty() ? 0.0
                              : millis[std::min(millis.size() - 1,
                                                static_cast<size_t>(share * millis.size()))];
    };
    std::printf(
        "new entries kept: %zu in %.1f s, %.0f a second, keep+rank p50 %.1f ms p99 "
        "%.1f ms, %d failed\n",
        millis.size(), spent, millis.size() / spent, at(0.50), at(0.99), failures.load());
    return failures.load() == 0 ? 0 : 1;
}
