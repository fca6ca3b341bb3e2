// The server tests' ground: a vorna-rank of the test's own on a free port of the loopback, with
// its store in a scratch folder, and the replays to send.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <string>
#include <vector>

// A running server, started by StartServer and ended (by its pid) by StopServer, or at the
// end of its scope whatever the test did.
struct RankServer {
    pid_t pid = -1;
    int port = 0;
    std::string host;    // as its listening line shows it: "127.0.0.1", "[::1]"
    std::string folder;  // the scratch folder (the store is folder/table.db)
    bool removeFolder = true;
    RankServer() = default;
    RankServer(const RankServer&) = delete;
    RankServer& operator=(const RankServer&) = delete;
    RankServer(RankServer&& other) noexcept;
    RankServer& operator=(RankServer&& other) noexcept;
    ~RankServer();
};

// A scratch folder of the test's own (mkdtemp), removed at the end of its scope.
struct ScratchFolder {
    std::string path;
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();
};

// Starts vorna-rank with `options` beside the test's own --listen, --store and --data-dir, and
// waits for its listening line. The folder is made with mkdtemp when `folder` is empty.
RankServer StartServer(const std::vector<std::string>& options, std::string folder = "");
// SIGTERM, else SIGKILL after a while; the scratch folder goes too when the server made it.
void StopServer(RankServer& server);
// kill -9 by its pid, and waits for it.
void KillServer(RankServer& server);

// A file's bytes, written and read back whole.
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
// A stand-in for the checking child (the server's --verifier): a script of the test's own in
// `folder`, run by `shell`, that answers as the body says.
std::string StandIn(const std::string& folder, const std::string& body,
                    const std::string& shell = "/bin/sh");

// A kept replay's bytes (tests/replays/NAME.vrp).
std::string KeptReplay(const std::string& name);
// A game that plays as `base` does, with its clock started `ticks` later: another replay (its
// own id), the same score.
std::string ShiftedReplay(const std::string& base, int ticks);
// `base` to its 2000th answer or so, then a game that waits on one tick, polling, for as many
// answers as a replay may hold: the longest play the reader lets through.
std::string IdleReplay(const std::string& base);
// {"name": name, "replay": base64 of replay}, the name's bytes as they are (JSON escapes only
// for quotes, backslashes and control bytes), so a test can send what no encoder would.
std::string SendBody(const std::string& name, const std::string& replay);

// What came back from the server: the status ("-1" for no answer), the headers and the body.
struct Reply {
    int status = -1;
    std::string body;
    httplib::Headers headers;
};
// A header of the reply, "" when it has none.
std::string HeaderOf(const Reply& reply, const std::string& name);
Reply Post(const RankServer& server, const std::string& path, const std::string& body);
Reply Get(const RankServer& server, const std::string& path);
// Bytes written as they are on a connection of its own (a path no client library would send,
// a request cut short), and what came back until the server closed it or `seconds` passed;
// from another address of the loopback when `from` says so.
struct Exchange {
    std::string got;
    bool closed = false;  // the server closed the connection (else the time ran out)
};
Exchange RawExchange(const RankServer& server, const std::string& bytes, double seconds,
                     const std::string& from = "127.0.0.1");
// A connection of the test's own to the server from `from`, an address of the loopback
// (127.0.0.2 is another client than 127.0.0.1); -1 when it cannot be made.
int ConnectFrom(const RankServer& server, const std::string& from);
// The status of the first answer in what came back ("HTTP/1.1 404 ..." is 404), or -1.
int StatusOf(const std::string& got);
