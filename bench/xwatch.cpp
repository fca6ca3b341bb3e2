// Bench helper: watches the game's window on the X display and times what it shows.
//
//   xwatch fades WINDOW ROW SECONDS        times every burst of changes in one pixel row of the
//                                          window (a fade is one burst of 64 refreshes)
//   xwatch latency WINDOW COUNT            presses Left and Right in turn and times each press
//                                          until the window's picture changes
//
// Build: g++ -O2 -std=c++20 xwatch.cpp -lX11 -lXtst (needs libx11-dev and libxtst-dev).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Grab {
    Display* display;
    Window window;
    int width, height;
};

std::vector<unsigned long> Row(const Grab& g, int y, int x0, int x1) {
    XImage* image = XGetImage(g.display, g.window, x0, y, static_cast<unsigned>(x1 - x0), 1,
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image) {
        return pixels;
    }
    for (int x = 0; x < x1 - x0; ++x) {
        pixels.push_back(XGetPixel(image, x, 0));
    }
    XDestroyImage(image);
    return pixels;
}

// The top fifth of the window, where a new piece falls: grabbing less keeps each look short.
std::vector<unsigned long> Area(const Grab& g) {
    const int height = std::max(1, g.height / 5);
    XImage* image = XGetImage(g.display, g.window, 0, 0, static_cast<unsigned>(g.width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image) {
        return pixels;
    }
    // Every second pixel each way is enough to see any cell of the game move.
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < g.width; x += 2) {
            pixels.push_back(XGetPixel(image, x, y));
        }
    }
    XDestroyImage(image);
    return pixels;
}

int Fades(const Grab& g, double rowShare, double seconds) {
    const int y = std::clamp(static_cast<int>(g.height * rowShare), 0, g.height - 1);
    std::vector<unsigned long> last = Row(g, y, 0, g.width);
    const double end = Now() + seconds;
    double burstStart = -1.0;
    double burstLast = -1.0;
    int frames = 0;
    int bursts = 0;
    while (Now() < end) {
        std::vector<unsigned long> now = Row(g, y, 0, g.width);
        const double t = Now();
        if (now != last) {
            if (burstStart < 0.0) {
                burstStart = t;
                frames = 0;
            }
            burstLast = t;
            ++frames;
            last = now;
        } else if (burstStart >= 0.0 && t - burstLast > 0.25) {
            std::printf("burst: %.3f s from first to last change, %d changes\n",
                        burstLast - burstStart, frames);
            std::fflush(stdout);
            ++bursts;
            burstStart = -1.0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return bursts > 0 ? 0 : 1;
}

int Latency(const Grab& g, int count) {
    const KeyCode keys[2] = {XKeysymToKeycode(g.display, XK_Left),
                             XKeysymToKeycode(g.display, XK_Right)};
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        // Start from a still picture.
        std::vector<unsigned long> before = Area(g);
        for (double quiet = Now(); Now() - quiet < 0.05;) {
            std::vector<unsigned long> again = Area(g);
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
            if (Area(g) != before) {
                seen = Now();
                break;
            }
        }
        XTestFakeKeyEvent(g.display, key, False, CurrentTime);
        XFlush(g.display);
        if (seen > 0.0) {
            times.push_back((seen - pressed) * 1000.0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    if (times.empty()) {
        std::printf("latency: no change seen\n");
        return 1;
    }
    const double before = Now();
    for (int i = 0; i < 20; ++i) {
        Area(g);
    }
    const double look = (Now() - before) / 20.0 * 1000.0;
    std::sort(times.begin(), times.end());
    std::printf("(one look at the window takes %.2f ms)\n", look);
    std::printf("latency over %zu presses: min %.1f ms, median %.1f ms, max %.1f ms\n",
                times.size(), times.front(), times[times.size() / 2], times.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: xwatch fades WINDOW ROW SECONDS | latency WINDOW COUNT\n");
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
    if (command == "fades" && argc == 5) {
        return Fades(g, std::atof(argv[3]), std::atof(argv[4]));
    }
    if (command == "latency") {
        return Latency(g, std::atoi(argv[3]));
    }
    return 2;
}
