// The server's connections. The library reads a request with a timeout for each read alone,
// which a client that sends a byte now and then never meets: here each request has a deadline
// as a whole, and one address cannot take up every worker.
#include "connections.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "address_counts.h"

namespace {

using Clock = std::chrono::steady_clock;

ConnectionLimits limits;

Clock::duration SecondsOf(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// When the connection the worker now runs was accepted: a client's waiting in the queue
// counts against its request, since a request that is all there is read whatever the wait.
thread_local Clock::time_point acceptedAt;

// The workers: connections in the order they were accepted.
class ConnectionQueue final : public httplib::TaskQueue {
   public:
    explicit ConnectionQueue(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            workers.emplace_back([this] { Work(); });
        }
    }
    void enqueue(std::function<void()> work) override {
        {
            const std::lock_guard hold(lock);
            waiting.emplace_back(Clock::now(), std::move(work));
        }
        ready.notify_one();
    }
    // The connections still waiting are taken up and end at once: the server has stopped.
    void shutdown() override {
        {
            const std::lock_guard hold(lock);
            ending = true;
        }
        ready.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
    }

   private:
    void Work() {
        for (;;) {
            std::pair<Clock::time_point, std::function<void()>> next;
            {
                std::unique_lock hold(lock);
                ready.wait(hold, [this] { return ending || !waiting.empty(); });
                if (waiting.empty()) {
                    return;
                }
                next = std::move(waiting.front());
                waiting.pop_front();
            }
            acceptedAt = next.first;
            next.second();
        }
    }
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<Clock::time_point, std::function<void()>>> waiting;
    bool ending = false;
    std::vector<std::thread> workers;
};

// One connection as its worker reads and writes it.
struct Connection {
    int sock = -1;
    std::string ip, localIp;
    int port = -1, localPort = -1;
    Clock::duration readWait{}, writeWait{};  // the library's timeouts for one read or write
    // The request being read: its head by `headBy`, then its body at the least rate.
    Clock::time_point headBy;
    bool inBody = false;
    Clock::time_point bodyFrom;
    size_t bodyBytes = 0;
    bool late = false;
    bool broken = false;    // a read failed: what follows on the connection is no request
    bool cutShort = false;  // a write failed: the answer is cut short
    // Its answer, from its first byte.
    bool writing = false;
    bool answered = false;
    Clock::time_point writeFrom;
    size_t written = 0;
    // Bytes received and not yet read: the library reads a request's head a byte at a time, and
    // a request that follows at once stays here for its turn.
    char buffer[4096];
    size_t start = 0, end = 0;
};

thread_local Connection* current = nullptr;

Clock::time_point ReadDeadline(const Connection& c) {
    return c.inBody ? c.bodyFrom + SecondsOf(kGraceSeconds + c.bodyBytes / kLeastBytesPerSecond)
                    : c.headBy;
}

// What the client has taken of the answer: what was written and has left the machine. (What
// the kernel holds for it is no sign of a client that reads.)
Clock::time_point WriteDeadline(const Connection& c) {
    int unsent = 0;
    if (ioctl(c.sock, SIOCOUTQ, &unsent) != 0 || unsent < 0) {
        unsent = 0;
    }
    const size_t taken = c.written - std::min(c.written, static_cast<size_t>(unsent));
    return c.writeFrom + SecondsOf(kGraceSeconds + taken / kLeastBytesPerSecond);
}

// Waits until the connection can be read (or written), for the library's timeout at most and
// never past the deadline; a read that meets the deadline makes the request late.
bool Await(Connection& c, short events) {
    const bool reading = events == POLLIN;
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::duration left = (reading ? ReadDeadline(c) : WriteDeadline(c)) - now;
        const Clock::duration most = reading ? c.readWait : c.writeWait;
        const Clock::duration wait = std::min(left, most);
        if (wait <= Clock::duration::zero()) {
            c.late = c.late || reading;
            return false;
        }
        // Rounded up: woken before the deadline, the wait would only begin again.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        pollfd watched{c.sock, events, 0};
        const int ready =
            poll(&watched, 1, static_cast<int>(std::min<int64_t>(milliseconds, 60000)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        if (ready == 0 && Clock::now() - now >= most) {
            return false;
        }
    }
}

class DeadlineStream final : public httplib::Stream {
   public:
    explicit DeadlineStream(Connection& connection) : c(connection) {}
    bool is_readable() const override { return c.start < c.end || Await(c, POLLIN); }
    bool is_writable() const override { return Await(c, POLLOUT); }
    ssize_t read(char* ptr, size_t size) override {
        c.writing = false;
        while (c.start == c.end) {
            if (!Await(c, POLLIN)) {
                c.broken = true;
                return -1;
            }
            const ssize_t got = recv(c.sock, c.buffer, sizeof c.buffer, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            }
            if (got <= 0) {
                c.broken = true;
                return got;
            }
            c.start = 0;
            c.end = static_cast<size_t>(got);
            if (c.inBody) {
                c.bodyBytes += c.end;
            }
        }
        const size_t n = std::min(size, c.end - c.start);
        std::memcpy(ptr, c.buffer + c.start, n);
        c.start += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        // An answer's time runs from its first byte (after a 100 Continue and the body, the
        // answer itself starts again).
        if (!c.writing) {
            c.writing = true;
            c.writeFrom = Clock::now();
            c.written = 0;
        }
        c.answered = true;
        for (;;) {
            if (!Await(c, POLLOUT)) {
                c.cutShort = true;
                return -1;
            }
            const ssize_t sent = send(c.sock, ptr, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                continue;
            }
            if (sent > 0) {
                c.written += static_cast<size_t>(sent);
            }
            c.cutShort = c.cutShort || sent <= 0;
            return sent;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c.ip;
        port = c.port;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c.localIp;
        port = c.localPort;
    }
    socket_t socket() const override { return c.sock; }

   private:
    Connection& c;
};

// The numeric address and port of either end of a connection.
void AddressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    sockaddr* named = reinterpret_cast<sockaddr*>(&address);
    if ((peer ? getpeername(sock, named, &length) : getsockname(sock, named, &length)) != 0) {
        return;
    }
    if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    } else {
        return;
    }
    char text[NI_MAXHOST];
    if (getnameinfo(named, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
        ip = text;
    }
}

// An answer written without the library, for a connection it never reads: best effort, once.
void SendRefusal(int sock, const char* statusLine, const char* extra, const std::string& why) {
    const std::string body = "{\"error\":\"" + why + "\"}";
    const std::string answer = std::string("HTTP/1.1 ") + statusLine +
                               "\r\nCache-Control: no-store\r\nConnection: close\r\n"
                               "Content-Type: application/json; charset=utf-8\r\n"
                               "Content-Length: " +
                               std::to_string(body.size()) + "\r\n" + extra +
                               "X-Content-Type-Options: nosniff\r\n\r\n" + body;
    send(sock, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

// Ends a connection. What the client sent and nobody read is taken first, so the close is a
// plain end and not a reset that could cost the client the answer it was just given. An
// answer cut short is reset instead: what the machine still holds of it would go on to a
// client that does not read it, for as long as the client likes.
void Hangup(int sock, bool reset = false) {
    if (reset) {
        const linger abort{1, 0};
        setsockopt(sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(sock);
        return;
    }
    char scrap[4096];
    for (int i = 0; i < 16 && recv(sock, scrap, sizeof scrap, MSG_DONTWAIT) > 0; ++i) {
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
}

// Waits for the next request's first byte, for the keep-alive time at most, as long as the
// server runs.
bool AwaitRequest(const Connection& c, time_t seconds, const std::atomic<socket_t>& listening) {
    if (c.start < c.end) {
        return true;
    }
    const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
    while (listening != INVALID_SOCKET && Clock::now() < until) {
        pollfd watched{c.sock, POLLIN, 0};
        const int ready = poll(&watched, 1, 100);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool GuardedServer::process_and_close_socket(socket_t sock) {
    Connection c;
    c.sock = sock;
    c.readWait =
        std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
    c.writeWait =
        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
    AddressOf(sock, true, c.ip, c.port);
    AddressOf(sock, false, c.localIp, c.localPort);
    const AddressPlace place(c.ip, limits.perAddress);
    if (!place.held) {
        SendRefusal(sock, "429 Too Many Requests", "Retry-After: 10\r\n",
                    "too many connections from this address at once: try again soon");
        Hangup(sock);
        return false;
    }
    current = &c;
    DeadlineStream stream(c);
    // The first request's time runs from the connection's arrival, the next ones' from their
    // first byte.
    const Clock::time_point arrived = acceptedAt == Clock::time_point{} ? Clock::now() : acceptedAt;
    bool ended = false;
    for (size_t left = keep_alive_max_count_; left > 0 && !ended; --left) {
        if (svr_sock_ == INVALID_SOCKET || !AwaitRequest(c, keep_alive_timeout_sec_, svr_sock_)) {
            break;
        }
        c.headBy =
            (left == keep_alive_max_count_ ? arrived : Clock::now()) + SecondsOf(kHeadSeconds);
        c.inBody = false;
        c.bodyBytes = 0;
        c.late = false;
        c.broken = false;
        c.cutShort = false;
        c.answered = false;
        bool closed = false;
        const bool done = process_request(stream, left == 1, closed, [&c](httplib::Request&) {
            c.inBody = true;
            c.bodyFrom = Clock::now();
        });
        if (c.late && !c.answered) {
            SendRefusal(sock, "408 Request Timeout", "", "the request came too slowly");
        }
        ended = !done || closed || c.broken || c.cutShort;
    }
    current = nullptr;
    Hangup(sock, c.cutShort);
    return true;
}

void SetConnectionLimits(GuardedServer& server, const ConnectionLimits& given) {
    limits = given;
    const size_t workers = given.workers;
    server.new_task_queue = [workers] { return new ConnectionQueue(workers); };
}

bool RequestCameTooSlowly() {
    return current != nullptr && current->late;
}
