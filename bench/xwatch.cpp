// Bench helper: watches what the game's window shows through the X server's damage reports and
// times it. Every drawing request that reaches the window is reported by the server as it
// draws it, so nothing here looks at pixels or slows the game or the server by looking.
//
//   xwatch fades WINDOW SECONDS PID XPID  every burst of pictures (a burst ends after 0.25 s
//                                         without one; a fade is one burst): its pictures, the
//                                         time from its first picture to its last, and the
//                                         processor share of the game (PID) and of the X server
//                                         (XPID) over it
//   xwatch rate WINDOW SECONDS PID XPID   pictures a second over SECONDS, and both shares
//   xwatch latency WINDOW COUNT           presses Left and Right in turn (XTest), each on a
//                                         still picture, and times each press until the
//                                         server draws the window's next picture
//   xwatch floor WIDTH HEIGHT SECONDS XPID  the floor of a changing picture: a window of that
//                                         size whose every pixel is written once and sent
//                                         through shared memory 70 times a second (as the
//                                         game's window is drawn); the processor share of
//                                         this writer and of the X server
//
// A picture is one present of the game: it sends the changed rows of a picture top to bottom,
// one request a run of rows. So a drawing whose top is not below the bottom of the drawing
// before begins a new picture, as does one that comes more than kPictureGap after it (pictures
// are a retrace, 14 ms, apart); a busy machine that delays the server's drawing neither merges
// two pictures nor splits one.
//
// Build: g++ -O2 -std=c++20 xwatch.cpp -lX11 -lXdamage -lXfixes -lXtst (libx11-dev,
// libxdamage-dev, libxtst-dev).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Requests of one picture come within this of one another (see above).
constexpr double kPictureGap = 0.010;
// A burst of pictures (a fade) ends after this long without one.
constexpr double kBurstEnd = 0.25;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Seconds the process has run on a processor, all threads together (the scheduler's own
// count, not the sampled ticks).
double RunSeconds(int pid) {
    double ns = 0.0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream stat(task.path() / "schedstat");
        double run = 0.0;
        if (stat >> run) {
            ns += run;
        }
    }
    return ns / 1e9;
}

// One drawing request the server reported: when, and the rows it covered.
struct Drawing {
    double time = -1.0;
    int top = 0;
    int bottom = 0;
};

struct Watch {
    Display* display = nullptr;
    Window window = 0;
    int damageEvent = 0;
    double lastDrawn = -1.0;  // when the last drawing request was reported
    Drawing last;             // that request
    bool held = false;        // a drawing seen that begins the next picture
    Drawing heldDrawing;
};

// Waits until the server reports a drawing request on the window or `until` passes; returns
// the time it was seen, or a negative number when none came.
double NextDrawing(Watch& w, double until) {
    if (w.held) {
        w.held = false;
        w.last = w.heldDrawing;
        return w.last.time;
    }
    while (true) {
        while (XPending(w.display) > 0) {
            XEvent event;
            XNextEvent(w.display, &event);
            if (event.type == w.damageEvent + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                w.lastDrawn = Now();
                w.last = {w.lastDrawn, damage.area.y, damage.area.y + damage.area.height};
                return w.lastDrawn;
            }
        }
        const double left = until - Now();
        if (left <= 0.0) {
            return -1.0;
        }
        pollfd connection{ConnectionNumber(w.display), POLLIN, 0};
        poll(&connection, 1, std::max(1, static_cast<int>(std::ceil(left * 1000.0))));
    }
}

// Waits for the next picture; returns when its first request was drawn (negative: none came
// before `until`). The rest of the picture's requests are taken along.
double NextPicture(Watch& w, double until) {
    const double first = NextDrawing(w, until);
    if (first < 0.0) {
        return first;
    }
    Drawing before = w.last;
    while (NextDrawing(w, before.time + kPictureGap) >= 0.0) {
        if (w.last.top < before.bottom) {
            w.held = true;  // the next picture's first rows
            w.heldDrawing = w.last;
            w.lastDrawn = before.time;
            break;
        }
        before = w.last;
    }
    return first;
}

double Share(double runSeconds, double span) {
    return span > 0.0 ? runSeconds / span * 100.0 : 0.0;
}

int Fades(Watch& w, double seconds, int pid, int serverPid) {
    const double end = Now() + seconds;
    int bursts = 0;
    double first = NextPicture(w, end);
    while (first >= 0.0) {
        const double gameStart = RunSeconds(pid);
        const double serverStart = RunSeconds(serverPid);
        double gameLast = gameStart;
        double serverLast = serverStart;
        double last = first;
        int pictures = 1;
        double next;
        while ((next = NextPicture(w, std::min(end, w.lastDrawn + kBurstEnd))) >= 0.0) {
            last = next;
            ++pictures;
            gameLast = RunSeconds(pid);
            serverLast = RunSeconds(serverPid);
        }
        const double span = last - first;
        std::printf(
            "fade: %d pictures, %.3f s from the first to the last, game CPU %.1f %%, "
            "X server CPU %.1f %%\n",
            pictures, span, Share(gameLast - gameStart, span),
            Share(serverLast - serverStart, span));
        std::fflush(stdout);
        ++bursts;
        first = NextPicture(w, end);
    }
    return bursts > 0 ? 0 : 1;
}

int Rate(Watch& w, double seconds, int pid, int serverPid) {
    const double begin = Now();
    const double gameBegin = RunSeconds(pid);
    const double serverBegin = RunSeconds(serverPid);
    int pictures = 0;
    while (NextPicture(w, begin + seconds) >= 0.0) {
        ++pictures;
    }
    const double span = Now() - begin;
    std::printf("pictures: %.1f a second, game CPU %.1f %%, X server CPU %.1f %%\n",
                pictures / span, Share(RunSeconds(pid) - gameBegin, span),
                Share(RunSeconds(serverPid) - serverBegin, span));
    return pictures > 0 ? 0 : 1;
}

int Latency(Watch& w, int count) {
    const KeyCode keys[2] = {XKeysymToKeycode(w.display, XK_Left),
                             XKeysymToKeycode(w.display, XK_Right)};
    std::vector<double> times;
    int unseen = 0;
    for (int i = 0; i < count; ++i) {
        // Start from a still picture: 50 ms without drawing (the piece falls now and then).
        while (NextDrawing(w, Now() + 0.05) >= 0.0) {
        }
        const KeyCode key = keys[i % 2];
        // The clock first: the press wakes the server, which may take this processor at once
        // and, with the game, draw the answer before this process runs again.
        const double pressed = Now();
        XTestFakeKeyEvent(w.display, key, True, CurrentTime);
        XFlush(w.display);
        const double seen = NextDrawing(w, pressed + 0.5);
        XTestFakeKeyEvent(w.display, key, False, CurrentTime);
        XFlush(w.display);
        if (seen >= 0.0) {
            times.push_back((seen - pressed) * 1000.0);
        } else {
            ++unseen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    if (times.empty()) {
        std::printf("latency: no picture seen\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    // The nearest rank: the smallest time at least 99 % of the presses took no longer than.
    const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(times.size()))) - 1;
    std::printf("latency over %zu presses (%d unseen): median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                times.size(), unseen, times[times.size() / 2], times[p99], times.back());
    return 0;
}

// The floor: a window of the given size, every pixel written once a picture into an image in
// shared memory and sent, 70 pictures a second, each waited for as the game's are.
int Floor(Display* display, int width, int height, double seconds, int serverPid) {
    if (!XShmQueryExtension(display)) {
        std::fprintf(stderr, "xwatch: the X server has no MIT-SHM extension\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
    XMapWindow(display, window);
    XShmSegmentInfo segment{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen),
                        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, nullptr,
                        &segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) {
        return 2;
    }
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    const double begin = Now();
    timespec ownBegin{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ownBegin);
    const double serverBegin = RunSeconds(serverPid);
    int pictures = 0;
    for (double next = begin; next < begin + seconds; next += 1.0 / 70.086) {
        const double wait = next - Now();
        if (wait > 0.0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
        const auto value = static_cast<uint32_t>(pictures * 0x010203u);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(image->data + y * image->bytes_per_line);
            std::fill(row, row + width, value);
        }
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                     static_cast<unsigned>(height), False);
        XSync(display, False);
        ++pictures;
    }
    const double span = Now() - begin;
    timespec ownEnd{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ownEnd);
    const double own = static_cast<double>(ownEnd.tv_sec - ownBegin.tv_sec) +
                       (ownEnd.tv_nsec - ownBegin.tv_nsec) / 1e9;
    std::printf("floor: %.1f pictures a second, writer CPU %.2f %%, X server CPU %.2f %%\n",
                pictures / span, Share(own, span),
                Share(RunSeconds(serverPid) - serverBegin, span));
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: xwatch fades|rate WINDOW SECONDS PID XPID | latency WINDOW COUNT | "
                     "floor WIDTH HEIGHT SECONDS XPID\n");
        return 2;
    }
    Watch w;
    w.display = XOpenDisplay(nullptr);
    if (!w.display) {
        std::fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    if (std::string(argv[1]) == "floor" && argc == 6) {
        return Floor(w.display, std::atoi(argv[2]), std::atoi(argv[3]), std::atof(argv[4]),
                     std::atoi(argv[5]));
    }
    int damageError = 0;
    if (!XDamageQueryExtension(w.display, &w.damageEvent, &damageError)) {
        std::fprintf(stderr, "xwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    w.window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    // Every drawing request reported as it is drawn, none merged with the ones before.
    XDamageCreate(w.display, w.window, XDamageReportRawRectangles);
    XSync(w.display, False);
    const std::string command = argv[1];
    if ((command == "fades" || command == "rate") && argc == 6) {
        const double seconds = std::atof(argv[3]);
        const int pid = std::atoi(argv[4]);
        const int serverPid = std::atoi(argv[5]);
        return command == "fades" ? Fades(w, seconds, pid, serverPid)
                                  : Rate(w, seconds, pid, serverPid);
    }
    if (command == "latency") {
        return Latency(w, std::atoi(argv[3]));
    }
    return 2;
}
