// The routes: send a game, read a table, fetch a replay, the server's health, and the page.
// Every refusal is {"error": "..."} with its status.
#include "http_api.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/version.h"
#include "checks.h"
#include "page_files.h"
#include "platform/replay/replay.h"
#include "send_limits.h"
#include "store.h"

namespace {

using nlohmann::json;

// One setup for the whole server, set before it listens.
ServerSetup serverSetup;

// The most rows a table shows.
constexpr int kTableRows = 100;

// The store's handle of this server thread, opened when the thread first needs it.
struct ThreadStore {
    Store* store = nullptr;
    ~ThreadStore() { CloseStore(store); }
};

Store* StoreOfThread() {
    thread_local ThreadStore mine;
    if (mine.store == nullptr) {
        std::string problem;
        mine.store = OpenStore(serverSetup.storeAddress, problem);
        if (mine.store == nullptr) {
            std::fprintf(stderr, "vorna-rank: the store cannot be opened: %s\n", problem.c_str());
        }
    }
    return mine.store;
}

std::string Dump(const json& value) {
    // Text the JSON cannot hold (no UTF-8) is replaced rather than ending the answer.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(Dump(body), "application/json; charset=utf-8");
}

void Refuse(httplib::Response& response, int status, const std::string& why) {
    Answer(response, status, json{{"error", why}});
}

json DayOf(const std::string& day) {
    return day.empty() ? json(nullptr) : json(day);
}

std::string KeptTime(int64_t keptAt) {
    const auto seconds = static_cast<time_t>(keptAt);
    std::tm moment{};
    gmtime_r(&seconds, &moment);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &moment);
    return text;
}

double NowSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

std::string ClientAddress(const httplib::Request& request) {
    // Behind a proxy on this machine, the proxy says whom it speaks for: the last address of
    // X-Forwarded-For is the one it saw (the ones before it are the client's own claim).
    if (serverSetup.behindProxy &&
        (request.remote_addr == "127.0.0.1" || request.remote_addr == "::1")) {
        std::string forwarded = request.get_header_value("X-Forwarded-For");
        const size_t comma = forwarded.rfind(',');
        if (comma != std::string::npos) {
            forwarded = forwarded.substr(comma + 1);
        }
        const size_t first = forwarded.find_first_not_of(' ');
        if (first != std::string::npos) {
            return forwarded.substr(first);
        }
    }
    return request.remote_addr;
}

void SendGame(const httplib::Request& request, httplib::Response& response) {
    if (const int wait = TakeSend(ClientAddress(request), NowSeconds()); wait > 0) {
        response.set_header("Retry-After", std::to_string(wait));
        Refuse(
            response, 429,
            "too many games sent from this address: try again in " + std::to_string(wait) + " s");
        return;
    }
    const json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("name") ||
        !body.contains("replay") || !body["name"].is_string() || !body["replay"].is_string()) {
        Refuse(response, 400, "a send is {\"name\": \"...\", \"replay\": \"<base64>\"}");
        return;
    }
    std::string problem;
    const std::string name = CheckedName(body["name"].get_ref<const std::string&>(), problem);
    if (name.empty()) {
        Refuse(response, 400, problem);
        return;
    }
    const auto& text = body["replay"].get_ref<const std::string&>();
    if (text.size() > (kLongestReplay + 2) / 3 * 4) {
        Refuse(response, 413, "the replay is longer than any replay");
        return;
    }
    const std::optional<std::string> replay = DecodeBase64(text);
    if (!replay) {
        Refuse(response, 400, "the replay is not base64");
        return;
    }
    if (replay->size() > kLongestReplay) {
        Refuse(response, 413, "the replay is longer than any replay");
        return;
    }
    const VerifierPlace place(serverSetup.verifierWait);
    if (!place.held) {
        response.set_header("Retry-After", "10");
        Refuse(response, 503, "the server is checking too many games: try again soon");
        return;
    }
    const Verdict verdict = VerifyReplay(serverSetup.verifier, *replay);
    if (verdict.kind == Verdict::kFailed) {
        std::fprintf(stderr, "vorna-rank: a game cannot be checked: %s\n", verdict.reason.c_str());
        Refuse(response, 500, verdict.reason);
        return;
    }
    if (verdict.kind == Verdict::kRefused) {
        Refuse(response, 422, verdict.reason);
        return;
    }
    // Dates written alike compare as text.
    if (!verdict.day.empty() && verdict.day > TodayUtc()) {
        Refuse(response, 422,
               "refused: it is a game of " + verdict.day + ", a day that has not begun (UTC)");
        return;
    }
    KeptGame game;
    game.id = EntryIdOf(*replay);
    game.name = name;
    game.score = verdict.score;
    game.rows = verdict.rows;
    game.level = verdict.level;
    game.day = verdict.day;
    game.keptAt = static_cast<int64_t>(std::time(nullptr));
    Store* store = StoreOfThread();
    KeptGame kept;
    bool wasNew = false;
    int rank = 0;
    if (store == nullptr || !(problem = KeepGame(*store, game, *replay, kept, wasNew)).empty() ||
        !(problem = RankOf(*store, kept, rank)).empty()) {
        if (!problem.empty()) {
            std::fprintf(stderr, "vorna-rank: %s\n", problem.c_str());
        }
        Refuse(response, 500, "the table cannot keep games now");
        return;
    }
    Answer(response, wasNew ? 201 : 200,
           json{{"id", kept.id},
                {"kept", true},
                {"name", kept.name},
                {"score", kept.score},
                {"rows", kept.rows},
                {"level", kept.level},
                {"day", DayOf(kept.day)},
                {"rank", rank}});
}

void ReadTableRoute(const httplib::Request& request, httplib::Response& response) {
    const std::string period =
        request.has_param("period") ? request.get_param_value("period") : "all";
    static const std::map<std::string, Period> kPeriods = {{"all", Period::kAll},
                                                           {"month", Period::kMonth},
                                                           {"week", Period::kWeek},
                                                           {"day", Period::kDay}};
    const auto found = kPeriods.find(period);
    if (found == kPeriods.end()) {
        Refuse(response, 400, "the period is all, month, week or day");
        return;
    }
    std::string day;
    if (found->second == Period::kDay) {
        day = request.has_param("day") ? request.get_param_value("day") : TodayUtc();
        if (!IsDayText(day)) {
            Refuse(response, 400, "the day is a date written as 2027-01-02");
            return;
        }
    }
    Store* store = StoreOfThread();
    std::vector<KeptGame> rows;
    std::string problem;
    if (store == nullptr ||
        !(problem = ReadTable(*store, found->second, day, std::time(nullptr), kTableRows, rows))
             .empty()) {
        std::fprintf(stderr, "vorna-rank: %s\n", problem.c_str());
        Refuse(response, 500, "the table cannot be read now");
        return;
    }
    json listed = json::array();
    int rank = 0;
    for (const KeptGame& row : rows) {
        listed.push_back(json{{"rank", ++rank},
                              {"id", row.id},
                              {"name", row.name},
                              {"score", row.score},
                              {"rows", row.rows},
                              {"level", row.level},
                              {"day", DayOf(row.day)},
                              {"kept", KeptTime(row.keptAt)}});
    }
    Answer(response, 200, json{{"period", period}, {"day", DayOf(day)}, {"rows", listed}});
}

void FetchReplay(const httplib::Request& request, httplib::Response& response) {
    const std::string id = request.matches[1];
    Store* store = StoreOfThread();
    std::optional<std::string> replay;
    std::string problem;
    if (store == nullptr || !(problem = ReadReplay(*store, id, replay)).empty()) {
        std::fprintf(stderr, "vorna-rank: %s\n", problem.c_str());
        Refuse(response, 500, "the replay cannot be read now");
        return;
    }
    if (!replay) {
        Refuse(response, 404, "no game of the table has that id");
        return;
    }
    // An id is its replay's digest: what it names never changes.
    response.set_header("Cache-Control", "public, max-age=31536000, immutable");
    response.set_header("Content-Disposition", "attachment; filename=\"" + id + ".vrp\"");
    response.set_content(std::move(*replay), "application/octet-stream");
}

void Health(const httplib::Request&, httplib::Response& response) {
    Store* store = StoreOfThread();
    std::vector<KeptGame> rows;
    if (store == nullptr || !ReadTable(*store, Period::kAll, "", 0, 1, rows).empty()) {
        Refuse(response, 503, "the store does not answer");
        return;
    }
    Answer(response, 200, json{{"ok", true}, {"version", VORNA_VERSION}});
}

// Before the body is read: a body must say its length, and one over the cap is refused
// without reading it. (The library would read a body without a length until the connection
// ends, and skip through one over its cap to its end.)
httplib::Server::HandlerResponse BeforeBody(const httplib::Request& request,
                                            httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    const bool mayHaveNoBody =
        request.method == "GET" || request.method == "HEAD" || request.method == "OPTIONS";
    if (request.has_header("Transfer-Encoding") ||
        (!mayHaveNoBody && !request.has_header("Content-Length"))) {
        response.set_header("Connection", "close");
        Refuse(response, 411, "a send says its length (Content-Length)");
        return httplib::Server::HandlerResponse::Handled;
    }
    const std::string length = request.get_header_value("Content-Length");
    if (length.size() > 9 || std::strtoull(length.c_str(), nullptr, 10) > kLargestSend) {
        response.set_header("Connection", "close");
        Refuse(response, 413, "a send is at most 6 MiB");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

// The library's own refusals (a request it cannot read, a path it cannot route), as the API's.
httplib::Server::HandlerResponse OwnRefusal(const httplib::Request&, httplib::Response& response) {
    if (RequestCameTooSlowly()) {
        response.set_header("Connection", "close");
        Refuse(response, 408, "the request came too slowly");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!response.body.empty()) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    const std::string why = response.status == 404   ? "there is nothing here"
                            : response.status == 413 ? "a send is at most 6 MiB"
                            : response.status == 405 ? "not with that method"
                                                     : "the request cannot be read";
    Refuse(response, response.status, why);
    return httplib::Server::HandlerResponse::Handled;
}

}  // namespace

void SetUpServer(GuardedServer& server, const ServerSetup& setup) {
    serverSetup = setup;
    SetSendRate(setup.sendsPerMinute);
    SetVerifierCount(setup.verifiers);
    // A client that stops sending is let go within seconds, one that sends too slowly by its
    // request's deadline, and one connection is not kept long: the threads are for the clients
    // that send. Sends waiting for a check hold theirs, and one address holds a quarter of
    // them at most.
    server.set_read_timeout(3, 0);
    server.set_write_timeout(10, 0);
    server.set_keep_alive_timeout(3);
    server.set_keep_alive_max_count(20);
    // An answer is written in parts (its head, then its body): held back until the client
    // acknowledges the first, each answer on a kept-alive connection would wait 40 ms.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(kLargestSend);
    ConnectionLimits limits{};
    limits.workers =
        static_cast<size_t>(std::max({16, 4 * setup.verifiers, 4 * setup.connectionsPerAddress}));
    limits.perAddress = setup.connectionsPerAddress;
    SetConnectionLimits(server, limits);
    server.set_pre_routing_handler(BeforeBody);
    server.set_error_handler(httplib::Server::HandlerWithResponse(OwnRefusal));
    server.Post("/api/games", SendGame);
    server.Get("/api/table", ReadTableRoute);
    server.Get(R"(/api/games/([0-9a-f]{16}))", FetchReplay);
    server.Get("/api/health", Health);
    server.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        if (request.path == "/api" || request.path.starts_with("/api/")) {
            Refuse(response, 404, "there is nothing here");
            return;
        }
        ServePageFile(serverSetup.pageDir, request, response);
    });
}
