// vorna-replay --send: the replay's bytes in base64 in a POST to the table's /api/games, and the
// answer said in words. The table plays the game itself; nothing of what it came to is sent.
#include "send.h"

#include <httplib.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"

namespace {

using json = nlohmann::json;

// ParseAddress fills this piece by piece, so after a failed parse it may be half filled. Read it
// only when the parse returned "".
struct TableAddress {
    bool secure = false;
    std::string host;  // without the brackets of an IPv6 address
    int port = 0;
    std::string path;  // the API's path under the table's address: ".../api/games"
};

// http://HOST[:PORT][/PATH] or https://...; "" or what is wrong with it. No user, query or
// fragment: a table's address has none.
std::string ParseAddress(const std::string& url, TableAddress& address) {
    std::string rest;
    std::string lower;
    for (const char c : url.substr(0, 8)) {
        lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    if (lower.starts_with("http://")) {
        rest = url.substr(7);
    } else if (lower.starts_with("https://")) {
        address.secure = true;
        rest = url.substr(8);
    } else {
        return "a table's address starts with http:// or https://";
    }
    // This runs before the split, so it covers host, port and path alike. Without the cast, bytes
    // above 127 would be negative where char is signed and would be refused as control characters.
    for (const char c : rest) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 127 || c == '?' || c == '#' || c == '@' ||
            c == '\\') {
            return "a table's address has no blanks, control characters, '?', '#', '@' or '\\'";
        }
    }
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? "" : rest.substr(slash);
    std::string portText;
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            return "the address's host is cut short";
        }
        // In "[::1]:8080" the bracket closes at 4, so the host is the 3 characters from 1, "::1",
        // and the port starts at 6. With nothing after the colon, the port text is empty and is
        // refused below.
        address.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return "the address's host is followed by something that is no port";
            }
            portText = authority.substr(close + 2);
            if (portText.empty()) {
                return "the address's port is empty";
            }
        }
    } else {
        // The split is at the first colon, so an IPv6 address without brackets does not get
        // through: "fe80::1" gives the port text ":1", which fails the digit test, and "::1" gives
        // an empty host.
        const size_t colon = authority.find(':');
        address.host = authority.substr(0, colon);
        if (colon != std::string::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                return "the address's port is empty";
            }
        }
    }
    if (address.host.empty()) {
        return "the address names no host";
    }
    address.port = address.secure ? 443 : 80;
    if (!portText.empty()) {
        // The order matters: std::stoi throws on text without digits or on a number too big for
        // int. After the first two tests it sees at most 99999.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(portText) < 1 || std::stoi(portText) > 65535) {
            return "the address's port is no number from 1 to 65535";
        }
        address.port = std::stoi(portText);
    }
    // Keeps the joined path free of doubled slashes: "/a//" becomes "/a/api/games", and a lone "/"
    // becomes "/api/games".
    while (path.ends_with("/")) {
        path.pop_back();
    }
    address.path = path + "/api/games";
    return "";
}

// Only the file name is escaped here. Callers must put text from the command line or the answer
// through EscapedText before it goes into `what`.
void Say(FILE* to, const std::string& file, const std::string& what) {
    std::fputs(("vorna-replay: " + EscapedText(file) + ": " + what + "\n").c_str(), to);
}

// A number of the answer's, or -1 when it has none.
long long Field(const json& answer, const char* name) {
    // contains() is false for anything but an object, so an array or a failed parse gives -1 too,
    // and the const operator[] is never asked for a missing key. A fraction or a number in quotes
    // also counts as none.
    return answer.contains(name) && answer[name].is_number_integer() ? answer[name].get<long long>()
                                                                     : -1;
}

}  // namespace

int SendReplay(const std::string& url, const std::string& file, const std::string& name) {
    TableAddress address;
    if (const std::string problem = ParseAddress(url, address); !problem.empty()) {
        std::fputs(("vorna-replay: " + EscapedText(url) + ": " + problem + "\n").c_str(), stderr);
        return kSendMisuse;
    }
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    // Must come before the client is made: without TLS the plain client below would otherwise be
    // used for an https address as well.
    if (address.secure) {
        std::fputs("vorna-replay: this vorna-replay is built without TLS: no https\n", stderr);
        return kSendMisuse;
    }
#endif
    std::string bytes;
    bool whole = true;
    try {
        // Read as every replay is: a pipe or a folder under the name is refused at once (the
        // reason on standard error), a huge file costs no more than the longest replay.
        bytes = ReadNamedFile(file, kLongestReplay, whole);
    } catch (const VornaError&) {
        Say(stderr, file, "cannot be read, nothing was sent");
        return kSendUnreadable;
    }
    if (!whole) {
        Say(stderr, file, "is longer than any replay, nothing was sent");
        return kSendUnreadable;
    }
    // JSON strings hold UTF-8, which a replay's raw bytes need not be; base64 makes them plain
    // ASCII.
    const std::string body = json{{"name", name}, {"replay", EncodeBase64(bytes)}}.dump();

    std::unique_ptr<httplib::ClientImpl> client;
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (address.secure) {
        client = std::make_unique<httplib::SSLClient>(address.host, address.port);
    }
#endif
    // Still empty here means an http address; an https one got its client above or was turned away
    // earlier.
    if (!client) {
        client = std::make_unique<httplib::ClientImpl>(address.host, address.port);
    }
    client->set_connection_timeout(10);
    // The table plays the game before it answers, and may wait for a free check first.
    client->set_read_timeout(90);
    client->set_write_timeout(30);
    const httplib::Result result = client->Post(address.path, body, "application/json");
    // False means that no HTTP response came back. An error status such as 404 is still a result
    // and is handled further down.
    if (!result) {
        Say(stderr, file,
            "no world table answers at " + EscapedText(url) + " (" +
                httplib::to_string(result.error()) + "), nothing was kept");
        return kSendNoAnswer;
    }
    // With exceptions turned off, a body that is not JSON gives a discarded value. It is no object
    // and contains nothing, so the checks below need no special case for it.
    const json answer = json::parse(result->body, nullptr, false);
    const int status = result->status;
    if (status == 200 || status == 201) {
        const long long rank = Field(answer, "rank");
        const long long score = Field(answer, "score");
        const long long rows = Field(answer, "rows");
        const long long level = Field(answer, "level");
        // Any web server can answer 200, so the status alone proves nothing. Ranks count from 1
        // while the other figures may be 0; the -1 of a missing field fails every test.
        if (!answer.is_object() || rank < 1 || score < 0 || rows < 0 || level < 0) {
            Say(stderr, file,
                "the answer is not a world table's (status " + std::to_string(status) + ")");
            return kSendNoAnswer;
        }
        const std::string figures = "score " + std::to_string(score) + " rows " +
                                    std::to_string(rows) + " level " + std::to_string(level);
        // Sending the same replay again is a success too: 201 and 200 differ only in the wording,
        // not in the exit status.
        Say(stdout, file,
            (status == 201 ? "kept as row " : "already kept, as row ") + std::to_string(rank) +
                " of the world table: " + figures);
        return kSendKept;
    }
    // Falls back to the bare status when the body has no error text, as with an HTML error page.
    std::string reason =
        answer.is_object() && answer.contains("error") && answer["error"].is_string()
            ? answer["error"].get<std::string>()
            : "the table answered " + std::to_string(status);
    if (status == 400 || status == 413 || status == 422 || status == 429) {
        // The prefix is 9 characters long and is printed again below; "refused: too long" would
        // otherwise come out with "refused: " twice.
        if (reason.starts_with("refused: ")) {
            reason.erase(0, 9);
        }
        Say(stderr, file, "refused: " + EscapedText(reason));
        return kSendRefused;
    }
    // Busy is reported as no answer, not as a refusal, so a script can tell from the exit status
    // that the game itself was not turned down. The wait is left out when the header is missing.
    if (status == 503) {
        const std::string wait = result->get_header_value("Retry-After");
        Say(stderr, file,
            "the world table is busy" +
                (wait.empty() ? std::string() : ", try again in " + EscapedText(wait) + " s") +
                ": " + EscapedText(reason));
        return kSendNoAnswer;
    }
    // What is left, such as 404, 500 or a redirect, which the client does not follow by default,
    // says nothing about the game and so is no refusal.
    Say(stderr, file, "the world table did not keep it: " + EscapedText(reason));
    return kSendNoAnswer;
}
