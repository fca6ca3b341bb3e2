// Clients of the tests' own that hold the server's connections.
#include "slow_clients.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// These helpers work on an already connected socket and learn what the peer does through poll and
// recv. Trickle keeps a request unfinished and reads whatever arrives between its bytes, SoFar
// empties what is already waiting, and ReadUntil blocks within a limit of silence. In all three a
// recv result of zero or less counts as the end of the connection, so an error looks the same as
// an orderly close.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Trickle(Trickler& trickler, char byte, double longest) {
    auto next = Clock::now() + std::chrono::seconds(2);
    while (SecondsSince(trickler.opened) < longest) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        pollfd watched{trickler.fd, POLLIN, 0};
        // The clamp matters once the byte is overdue: a negative timeout would make poll wait
        // without end.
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
            // Stepping from the planned moment, not from now, keeps a late send from shifting the
            // later ones.
            next += std::chrono::seconds(2);
        }
    }
    trickler.closedAfter = SecondsSince(trickler.opened);
    close(trickler.fd);
}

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

std::string ReadUntil(int fd, const std::string& mark, int quietSeconds) {
    std::string got;
    // The whole text is searched each time because a mark may arrive split over two reads; bytes
    // after the mark can be returned too.
    while (mark.empty() || got.find(mark) == std::string::npos) {
        pollfd watched{fd, POLLIN, 0};
        char buffer[4096];
        const ssize_t n =
            poll(&watched, 1, quietSeconds * 1000) > 0 ? recv(fd, buffer, sizeof buffer, 0) : 0;
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}
