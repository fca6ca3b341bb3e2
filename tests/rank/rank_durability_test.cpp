// Nothing answered as kept is lost: the server killed (-9) in the middle of a stream of sends
// and started again on the same store has every game it answered 200 or 201.
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "checks.h"
#include "rank_server.h"

TEST(RankDurability, EveryAnsweredGameSurvivesAKill) {
    RankServer server = StartServer({"--sends-per-minute", "100000", "--verifiers", "4"});
    const std::string base = KeptReplay("level-nine");
    std::mutex answeredLock;
    std::vector<std::string> answered;
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&] {
            while (!stop) {
                const std::string replay = ShiftedReplay(base, ++next);
                const Reply reply = Post(server, "/api/games", SendBody("ANNA", replay));
                if (reply.status == 200 || reply.status == 201) {
                    const std::lock_guard hold(answeredLock);
                    answered.push_back(replay);
                } else if (reply.status != -1) {
                    ADD_FAILURE() << reply.status << ": " << reply.body;
                    stop = true;
                }
            }
        });
    }
    // Killed once a dozen games are kept, with more on their way.
    for (;;) {
        {
            const std::lock_guard hold(answeredLock);
            if (answered.size() >= 12 || stop) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    KillServer(server);
    stop = true;
    for (auto& thread : senders) {
        thread.join();
    }
    const std::string folder = server.folder;
    RankServer again = StartServer({}, folder);
    ASSERT_GT(again.port, 0);
    for (const std::string& replay : answered) {
        const Reply fetched = Get(again, "/api/games/" + EntryIdOf(replay));
        EXPECT_EQ(fetched.status, 200) << EntryIdOf(replay);
        EXPECT_EQ(fetched.body, replay);
    }
    const auto table = nlohmann::json::parse(Get(again, "/api/table").body);
    EXPECT_GE(table["rows"].size(), answered.size());
    StopServer(again);
}
