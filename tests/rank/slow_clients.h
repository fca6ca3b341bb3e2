// Clients of the tests' own that hold the server's connections: ones that trickle a request,
// and what has come back on a connection so far.
#pragma once

#include <chrono>
#include <string>

#include "rank_server.h"

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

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
void Trickle(Trickler& trickler, char byte, double longest);

// What has come back on a connection so far, without waiting: its bytes, and whether the
// server has closed it.
Exchange SoFar(int fd);

// What comes back on a connection until `mark` has come (all of it, when `mark` is empty), the
// server closes it, or nothing comes for `quietSeconds`.
std::string ReadUntil(int fd, const std::string& mark, int quietSeconds);
