// A display that never answers: listens on the loopback address at the X port of the first free
// display number from 20 on, takes every connection and says nothing, as a hung X server does.
// The game's test points DISPLAY at it.
//
//   vorna-silent-display SECONDS     prints the display number, then listens for SECONDS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorna-silent-display SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        std::perror("vorna-silent-display: socket");
        return 1;
    }
    int number = 20;
    for (; number < 100; ++number) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
    }
    if (number == 100 || listen(listener, 16) != 0) {
        std::fprintf(stderr, "vorna-silent-display: no free display number\n");
        return 1;
    }
    std::printf("%d\n", number);
    std::fflush(stdout);
    // Held open and never read: the client's setup request waits for an answer that never comes.
    std::vector<int> held;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd watch{listener, POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left.count())) > 0) {
            const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                held.push_back(connection);
            }
        }
    }
    for (int connection : held) {
        close(connection);
    }
    close(listener);
    return 0;
}
