// Bench helper: watches the game's window on the X display and times what it shows.
//
//   xwatch fades WINDOW ROW SECONDS PID    times every burst of changes in one pixel row of the
//                                          window (a fade is one burst of 64 refreshes) and the
//                                          game's processor time during each burst
//   xwatch rate WINDOW ROW SECONDS PID     pictures a second shown in one pixel row (the screen
//                                          saver changes every picture) and the processor time
//   xwatch latency WINDOW COUNT            presses Left and Right in turn and times each press
//                                          until the picture of the well changes
//
// Looks go through shared memory (MIT-SHM) where the server offers it, so a look at the whole
// well of a 4K window stays short.
//
// Build: g++ -O2 -std=c++20 xwatch.cpp -lX11 -lXext -lXtst (libx11-dev, libxext-dev,
// libxtst-dev).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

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

struct Grab {
    Display* display = nullptr;
    Window window = 0;
    int width = 0;
    int height = 0;
};

// One rectangle of the window, looked at again and again.
struct Look {
    const Grab* g = nullptr;
    int x = 0, y = 0, w = 1, h = 1, step = 1;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    bool shared = false;

    Look(const Grab& grab, int x0, int y0, int width, int height, int every)
        : g(&grab), x(x0), y(y0), w(std::max(1, width)), h(std::max(1, height)), step(every) {
        XWindowAttributes attributes;
        XGetWindowAttributes(g->display, g->window, &attributes);
        if (XShmQueryExtension(g->display)) {
            image = XShmCreateImage(g->display, attributes.visual,
                                    static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                    &shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
        }
        if (image) {
            shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h,
                               IPC_CREAT | 0600);
            shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
            shm.readOnly = False;
            shared = XShmAttach(g->display, &shm);
            XSync(g->display, False);
            shmctl(shm.shmid, IPC_RMID, nullptr);
        }
    }
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;
    ~Look() {
        if (shared) {
            XShmDetach(g->display, &shm);
            XDestroyImage(image);
            shmdt(shm.shmaddr);
        }
    }
    std::vector<unsigned long> Take() {
        std::vector<unsigned long> pixels;
        XImage* got = nullptr;
        if (shared) {
            if (XShmGetImage(g->display, g->window, image, x, y, AllPlanes)) {
                got = image;
            }
        } else {
            got = XGetImage(g->display, g->window, x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
        }
        if (!got) {
            return pixels;
        }
        pixels.reserve(static_cast<size_t>(w / step + 1) * (h / step + 1));
        for (int row = 0; row < h; row += step) {
            for (int column = 0; column < w; column += step) {
                pixels.push_back(XGetPixel(got, column, row));
            }
        }
        if (!shared) {
            XDestroyImage(got);
        }
        return pixels;
    }
};

int RowOf(const Grab& g, double share) {
    return std::clamp(static_cast<int>(g.height * share), 0, g.height - 1);
}

int Fades(const Grab& g, double rowShare, double seconds, int pid) {
    Look row(g, 0, RowOf(g, rowShare), g.width, 1, 1);
    std::vector<unsigned long> last = row.Take();
    const double end = Now() + seconds;
    double burstStart = -1.0;
    double burstLast = -1.0;
    double runStart = 0.0;
    double runLast = 0.0;
    int frames = 0;
    int bursts = 0;
    while (Now() < end) {
        std::vector<unsigned long> now = row.Take();
        const double t = Now();
        if (now != last) {
            if (burstStart < 0.0) {
                burstStart = t;
                runStart = RunSeconds(pid);
                frames = 0;
            }
            burstLast = t;
            runLast = RunSeconds(pid);
            ++frames;
            last = now;
        } else if (burstStart >= 0.0 && t - burstLast > 0.25) {
            const double span = burstLast - burstStart;
            std::printf("burst: %.3f s from first to last change, %d changes, CPU %.1f %%\n",
                        span, frames, span > 0.0 ? (runLast - runStart) / span * 100.0 : 0.0);
            std::fflush(stdout);
            ++bursts;
            burstStart = -1.0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return bursts > 0 ? 0 : 1;
}

int Rate(const Grab& g, double rowShare, double seconds, int pid) {
    Look row(g, 0, RowOf(g, rowShare), g.width, 1, 1);
    std::vector<unsigned long> last = row.Take();
    const double begin = Now();
    const double runBegin = RunSeconds(pid);
    int changes = 0;
    while (Now() - begin < seconds) {
        std::vector<unsigned long> now = row.Take();
        if (now != last) {
            ++changes;
            last = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double span = Now() - begin;
    std::printf("pictures: %.1f a second, CPU %.1f %%\n", changes / span,
                (RunSeconds(pid) - runBegin) / span * 100.0);
    return changes > 0 ? 0 : 1;
}

// The well of the 4:3 picture (game pixels 92..234 across, 5..184 down), every second pixel.
Look WellLook(const Grab& g) {
    const int pictureWidth = std::min(g.width, g.height * 4 / 3);
    const int pictureHeight = pictureWidth * 3 / 4;
    const int left = (g.width - pictureWidth) / 2;
    const int top = (g.height - pictureHeight) / 2;
    const int x0 = left + 92 * pictureWidth / 320;
    const int x1 = left + 235 * pictureWidth / 320;
    const int y0 = top + 5 * pictureHeight / 200;
    const int y1 = top + 185 * pictureHeight / 200;
    return Look(g, x0, y0, x1 - x0, y1 - y0, 2);
}

int Latency(const Grab& g, int count) {
    const KeyCode keys[2] = {XKeysymToKeycode(g.display, XK_Left),
                             XKeysymToKeycode(g.display, XK_Right)};
    Look well = WellLook(g);
    std::vector<double> times;
    int lost = 0;
    for (int i = 0; i < count; ++i) {
        // Start from a still picture.
        std::vector<unsigned long> before = well.Take();
        for (double quiet = Now(); Now() - quiet < 0.05;) {
            std::vector<unsigned long> again = well.Take();
            if (again != before) {
                before = again;
                quiet = Now();
            }
        }
        const KeyCode key = keys[i % 2];
        XTestFakeKeyEvent(g.display, key, True, CurrentTime);
        XFlush(g.display);
        const double pressed = Now();
        double seen = -1.0;
        while (Now() - pressed < 0.5) {
            if (well.Take() != before) {
                seen = Now();
                break;
            }
        }
        XTestFakeKeyEvent(g.display, key, False, CurrentTime);
        XFlush(g.display);
        if (seen > 0.0) {
            times.push_back((seen - pressed) * 1000.0);
        } else {
            ++lost;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (times.empty()) {
        std::printf("latency: no change seen\n");
        return 1;
    }
    const double before = Now();
    for (int i = 0; i < 20; ++i) {
        well.Take();
    }
    const double look = (Now() - before) / 20.0 * 1000.0;
    std::sort(times.begin(), times.end());
    std::printf("(one look at the well takes %.2f ms)\n", look);
    std::printf("latency over %zu presses (%d unseen): min %.1f ms, median %.1f ms, max %.1f ms\n",
                times.size(), lost, times.front(), times[times.size() / 2], times.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: xwatch fades|rate WINDOW ROW SECONDS PID | latency WINDOW COUNT\n");
        return 2;
    }
    Grab g{};
    g.display = XOpenDisplay(nullptr);
    if (!g.display) {
        std::fprintf(stderr, "xwatch: no display\n");
        return 2;
    }
    g.window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    XWindowAttributes attributes;
    XGetWindowAttributes(g.display, g.window, &attributes);
    g.width = attributes.width;
    g.height = attributes.height;
    const std::string command = argv[1];
    if ((command == "fades" || command == "rate") && argc == 6) {
        const double share = std::atof(argv[3]);
        const double seconds = std::atof(argv[4]);
        const int pid = std::atoi(argv[5]);
        return command == "fades" ? Fades(g, share, seconds, pid) : Rate(g, share, seconds, pid);
    }
    if (command == "latency") {
        return Latency(g, std::atoi(argv[3]));
    }
    return 2;
}
