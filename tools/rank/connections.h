// The server's connections: taken up in the order they come by a pool of workers, each request
// read against a deadline, and at most so many of one client's at once.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

// A request's line and headers arrive within this many seconds of its connection (the first
// request) or of its first byte (the next ones on a kept-alive connection).
constexpr double kHeadSeconds = 10;
// A body, and an answer, may take this long and then must keep up this rate on average: a
// client that cannot is as good as gone, and holds no worker for longer.
constexpr double kGraceSeconds = 10;
constexpr double kLeastBytesPerSecond = 16384;

struct ConnectionLimits {
    size_t workers;  // connections taken up at once; the others wait their turn
    int perAddress;  // one client's connections at once (0: no cap); a proxy on this machine
                     // (127.0.0.1, ::1) is never capped
};

// The library's server, its connections taken up under those limits.
class GuardedServer : public httplib::Server {
   private:
    bool process_and_close_socket(socket_t sock) override;
};

// Before the server listens.
void SetConnectionLimits(GuardedServer& server, const ConnectionLimits& limits);

// On a server thread: whether the request being read missed its deadline (its answer is 408
// and the connection ends).
bool RequestCameTooSlowly();
