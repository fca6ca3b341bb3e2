// The server tests' ground.
#include "rank_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "checks.h"
#include "platform/replay/replay.h"

// Starts the server program as a child process, sends it requests and makes sure it is gone
// afterwards. StartServer forks it with a pipe on its standard output and takes host and port from
// the first line it prints; the request helpers then connect to that port. A RankServer owns its
// child through pid, where -1 means there is nothing left to signal or reap, and it may own the
// scratch folder too. The replay helpers decode kept bytes, change them and encode them again,
// ready for SendBody and Post.
extern char** environ;

namespace {

// mkdtemp replaces the X's in place, so the pattern is a writable string and becomes the folder's
// real name. The empty string returned on failure is one RemoveFolder ignores.
std::string MakeScratch() {
    std::string pattern = ::testing::TempDir() + "vorna-rank-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no scratch folder";
        return "";
    }
    return pattern;
}

void RemoveFolder(const std::string& folder) {
    if (!folder.empty()) {
        // Destructors end up here, so a failed removal goes into an error code instead of being
        // thrown.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

}  // namespace

RankServer::RankServer(RankServer&& other) noexcept
    : pid(other.pid),
      port(other.port),
      host(other.host),
      folder(other.folder),
      removeFolder(other.removeFolder) {
    // The source gives up both child and folder, so its destructor finds nothing to stop or
    // remove.
    other.pid = -1;
    other.folder.clear();
}

RankServer& RankServer::operator=(RankServer&& other) noexcept {
    // The server held until now is ended first; overwriting its pid would leave that child running
    // with nobody to reap it.
    StopServer(*this);
    pid = other.pid;
    port = other.port;
    host = other.host;
    folder = other.folder;
    removeFolder = other.removeFolder;
    other.pid = -1;
    other.folder.clear();
    return *this;
}

RankServer::~RankServer() {
    // Harmless after an explicit StopServer, which has already set pid to -1 and cleared a folder
    // of the server's own.
    StopServer(*this);
}

ScratchFolder::ScratchFolder() : path(MakeScratch()) {}
ScratchFolder::~ScratchFolder() {
    RemoveFolder(path);
}

// A failure is recorded with ADD_FAILURE and the server is still returned, with port 0, so callers
// that need it running check the port or a first request. If the child did start, its pid is kept
// and the destructor ends it.
RankServer StartServer(const std::vector<std::string>& options, std::string folder) {
    // A server that hangs up while the test still writes (a refused body) is an error to read,
    // not the end of the test.
    signal(SIGPIPE, SIG_IGN);
    RankServer server;
    if (folder.empty()) {
        folder = MakeScratch();
    } else {
        // A folder passed in remains the caller's, so its store can outlast this server and be
        // opened by another.
        server.removeFolder = false;
    }
    server.folder = folder;
    std::vector<std::string> arguments = {VORNA_RANK_PROGRAM,
                                          "--listen",
                                          "127.0.0.1:0",
                                          "--store",
                                          "sqlite:" + folder + "/table.db",
                                          "--data-dir",
                                          VORNA_GAME_DIR};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // These pointers lead into the strings of arguments, which must not change or grow between
    // here and execve.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy dup2 makes on descriptor
    // 1 does not carry the flag and stays open.
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return server;
    }
    // Its scratch files go to the test's folder too.
    std::string tmp = "TMPDIR=" + folder;
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // An inherited TMPDIR is dropped, so the one added below is the only entry by that name.
        if (std::string(*e).rfind("TMPDIR=", 0) != 0) {
            env.push_back(*e);
        }
    }
    env.push_back(tmp.data());
    env.push_back(nullptr);
    // A test ended from outside (its time ran out) takes its server with it: killed when the
    // thread that started it ends. Between fork and exec only calls that are safe there.
    const pid_t parent = getpid();
    server.pid = fork();
    if (server.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, no death signal would ever come; a changed
        // parent pid reveals that.
        if (getppid() != parent || dup2(out[1], 1) < 0) {
            _exit(127);
        }
        execve(VORNA_RANK_PROGRAM, argv.data(), env.data());
        // Reached only when execve fails. _exit leaves the test's copied buffers and exit handlers
        // alone, and the parent sees the pipe close without a line.
        _exit(127);
    }
    // While the parent held this end open, read could never report the end of output if the child
    // died early.
    close(out[1]);
    if (server.pid < 0) {
        close(out[0]);
        ADD_FAILURE() << "vorna-rank cannot be started";
        server.pid = -1;
        return server;
    }
    // Its first line says where it listens; a minute is for a machine far slower than this.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd watched{out[0], POLLIN, 0};
        // Waiting a second at a time lets the loop look at the deadline again; a timeout or an
        // interrupted poll just goes round once more.
        if (poll(&watched, 1, 1000) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        said.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    // "vorna-rank: listening on http://127.0.0.1:PORT" (or "[::1]:PORT").
    const std::string prefix = "vorna-rank: listening on http://";
    // Searching from the prefix's end skips the colons in "vorna-rank:" and "http:". The prefix is
    // 32 characters long, so for "[::1]:8080" the "]:" is found at 36, colon becomes 37, host is
    // the 5 characters from 32, and the port starts at 38.
    const size_t colon =
        said.find("]:") != std::string::npos ? said.find("]:") + 1 : said.find(':', prefix.size());
    if (said.rfind(prefix, 0) != 0 || colon == std::string::npos) {
        ADD_FAILURE() << "vorna-rank said: " << said;
        return server;
    }
    server.host = said.substr(prefix.size(), colon - prefix.size());
    server.port = std::stoi(said.substr(colon + 1));
    return server;
}

void StopServer(RankServer& server) {
    if (server.pid > 0) {
        kill(server.pid, SIGTERM);
        int status = 0;
        bool ended = false;
        // 600 rounds of 100 ms give the server about a minute to end by itself. With WNOHANG,
        // waitpid returns 0 while it still runs.
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = waitpid(server.pid, &status, WNOHANG) == server.pid;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (!ended) {
            kill(server.pid, SIGKILL);
            // SIGKILL cannot be ignored, so this wait may block; it reaps the child, and the
            // expectation below still fails because ended stays false.
            waitpid(server.pid, &status, 0);
        }
        // A stop signal ends it cleanly (in the checked build: no leak, no error report).
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "vorna-rank ended with status " << status;
        server.pid = -1;
    }
    // Done after the process is gone, so nothing is writing there any more, and also when pid was
    // already -1, which cleans up after KillServer.
    if (server.removeFolder) {
        RemoveFolder(server.folder);
        server.folder.clear();
    }
}

// Needs a running server: kill takes a pid of -1 to mean every process the caller may signal. The
// folder is left alone, so another server can be started on the same store.
void KillServer(RankServer& server) {
    kill(server.pid, SIGKILL);
    int status = 0;
    waitpid(server.pid, &status, 0);
    server.pid = -1;
}

void WriteText(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the function returns.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string StandIn(const std::string& folder, const std::string& body, const std::string& shell) {
    const std::string path = folder + "/verifier.sh";
    WriteText(path, "#!" + shell + "\n" + body + "\n");
    // The script is started as a program through its "#!" line, which takes the execute permission
    // a newly written file lacks.
    chmod(path.c_str(), 0700);
    return path;
}

std::string KeptReplay(const std::string& name) {
    std::ifstream file(std::string(VORNA_KEPT_REPLAYS) + "/" + name + ".vrp", std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string ShiftedReplay(const std::string& base, int ticks) {
    Replay replay;
    // An empty string means the replay was decoded; any other text is shown in the failure.
    EXPECT_EQ(DecodeReplay(base, replay), "");
    replay.startTicks += ticks;
    // The clock readings follow from the first one: only it moves.
    return EncodeReplay(replay);
}

std::string IdleReplay(const std::string& base) {
    Replay replay;
    EXPECT_EQ(DecodeReplay(base, replay), "");
    StreamReader reader;
    StartStream(reader, replay.stream, static_cast<uint32_t>(replay.startTicks));
    StreamWriter writer;
    Answer answer;
    std::string problem;
    uint32_t count = 0;
    bool lastWasClock = false;
    // Answers are copied one by one into a new stream until the cut. A base that offers no such
    // place is copied to its end.
    while (NextAnswer(reader, answer, problem)) {
        // Cut where the game has just read the clock and will poll next.
        if (count >= 2000 && lastWasClock && answer.kind == AnswerKind::kPoll) {
            break;
        }
        if (answer.kind == AnswerKind::kPoll) {
            WritePoll(writer, answer.key);
        } else {
            WriteClock(writer, answer.raw);
        }
        lastWasClock = answer.kind == AnswerKind::kClock;
        ++count;
    }
    FinishStream(writer);
    // Runs of "an empty poll, then the clock on the same tick", 2^22 pairs a token.
    constexpr uint32_t kMostAnswers = 1u << 25;
    std::string stream = writer.bytes;
    uint32_t answers = count;
    // Each turn adds 2^23 answers. From a count of 2000, three turns reach 25,167,824, and a
    // fourth would pass the limit of 33,554,432, so the loop stops there.
    while (answers + 2 * (1u << 22) <= kMostAnswers) {
        stream += static_cast<char>(0xEB);
        // The pair count goes out seven bits at a time, lowest first, with the high bit set while
        // more follow: 2^22 becomes the bytes 80 80 80 02 in hex.
        for (uint32_t n = 1u << 22; n != 0; n >>= 7) {
            stream += static_cast<char>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0));
        }
        answers += 2 * (1u << 22);
    }
    replay.stream = stream;
    // The replay states its number of answers apart from the stream, so the total has to include
    // the appended runs.
    replay.answers = answers;
    return EncodeReplay(replay);
}

std::string SendBody(const std::string& name, const std::string& replay) {
    std::string text;
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    // Base64 text has no quotes or backslashes, so the replay needs no escaping.
    return "{\"name\": \"" + text + "\", \"replay\": \"" + EncodeBase64(replay) + "\"}";
}

namespace {

Reply ReplyOf(const httplib::Result& result) {
    Reply reply;
    // Without an answer the result is empty and must not be dereferenced; the reply then keeps its
    // status of -1.
    if (result) {
        reply.status = result->status;
        reply.body = result->body;
        reply.headers = result->headers;
    }
    return reply;
}

httplib::Client ClientOf(const RankServer& server) {
    // The address is fixed to the IPv4 loopback whatever server.host says. Each Post or Get makes
    // a new client, so no connection is carried from one call to the next.
    httplib::Client client("127.0.0.1", server.port);
    client.set_read_timeout(120, 0);
    return client;
}

}  // namespace

std::string HeaderOf(const Reply& reply, const std::string& name) {
    // The library's header map compares names without regard to case.
    const auto found = reply.headers.find(name);
    return found == reply.headers.end() ? "" : found->second;
}

Reply Post(const RankServer& server, const std::string& path, const std::string& body) {
    httplib::Client client = ClientOf(server);
    return ReplyOf(client.Post(path, body, "application/json"));
}

Reply Get(const RankServer& server, const std::string& path) {
    httplib::Client client = ClientOf(server);
    return ReplyOf(client.Get(path));
}

int ConnectFrom(const RankServer& server, const std::string& from) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks one; binding before connecting is what makes the
    // server see from as the client's address.
    sockaddr_in own{};
    own.sin_family = AF_INET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The steps run in this order and stop at the first that fails, leaving one place that closes
    // the socket. On success the caller must close it.
    if (fd < 0 || inet_pton(AF_INET, from.c_str(), &own.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "no connection from " << from << ": " << std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

Exchange RawExchange(const RankServer& server, const std::string& bytes, double seconds,
                     const std::string& from) {
    Exchange exchange;
    const int fd = ConnectFrom(server, from);
    if (fd < 0) {
        return exchange;
    }
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(seconds));
    for (;;) {
        // Worked out afresh each round, so bytes arriving one at a time cannot stretch the
        // exchange beyond its limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // Zero is an orderly close and a negative result a broken connection; both count as
        // closed.
        if (n <= 0) {
            exchange.closed = true;
            break;
        }
        exchange.got.append(buffer, static_cast<size_t>(n));
        // A whole answer is all a test reads; the server may keep the connection.
        const size_t head = exchange.got.find("\r\n\r\n");
        const size_t length = exchange.got.find("Content-Length: ");
        // The length must stand before the blank line, so text in a body is not taken for the
        // header. With the blank line at 80 and a length of 20, the answer is whole at 104 bytes.
        // An answer without a length is read until the close or the deadline.
        if (head != std::string::npos && length != std::string::npos && length < head &&
            exchange.got.size() >= head + 4 + std::stoul(exchange.got.substr(length + 16))) {
            break;
        }
    }
    close(fd);
    return exchange;
}

int StatusOf(const std::string& got) {
    // "HTTP/1.1 " is 9 characters, so the three digits of the status need at least 12.
    if (got.rfind("HTTP/1.1 ", 0) != 0 || got.size() < 12) {
        return -1;
    }
    return std::atoi(got.substr(9, 3).c_str());
}
