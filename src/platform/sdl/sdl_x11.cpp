// The X connection under the window, so that short waits can watch its socket, and the
// window's pixels in memory shared with the X server. Kept apart: the X headers define names
// (Screen among them) that the game uses for its own.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

namespace desktop {
namespace {

Display* x11Display = nullptr;
volatile int displayLostStatus = kDisplayLostStatus;

// The connection to the X server is gone (the server ended, or its desktop was closed). Xlib
// would call exit, whose clean-up would hand the window back to SDL, which then waits on the
// dead connection forever. Nothing is left to save (every save replaces its file whole), so
// the game ends here and now, touching neither SDL nor X again.
int OnDisplayLost(Display*) {
    // Kept whole in the program's read-only data: a local copy would be built on the stack
    // from overlapping pieces, which reads as other words to anyone who looks into the program.
    static constexpr char kReason[] = "vorna: the connection to the display was lost\n";
    const ssize_t written = write(STDERR_FILENO, kReason, sizeof kReason - 1);
    static_cast<void>(written);
    _exit(displayLostStatus);
}

// The window's pixels shared with the X server. SDL's own shared pixels wait for the server's
// answer after every picture, which wakes the game a second time each picture; these are only
// waited for when the game is about to draw into them again and the server has not yet
// reported that it read them (it reports so at once, long before the next picture).
struct SharedImage {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    unsigned long lastSent = 0;  // the request that last read the pixels
    bool sent = false;
};
SharedImage shared;
bool attachFailed = false;

int OnAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

void FreeSharedImage() {
    if (!shared.image) {
        return;
    }
    XShmDetach(shared.display, &shared.segment);
    XSync(shared.display, False);
    shmdt(shared.segment.shmaddr);
    shared.image->data = nullptr;
    XDestroyImage(shared.image);
    shared.image = nullptr;
    shared.sent = false;
}

// A new image of the given size, attached to the server; false when the server will not share.
bool MakeSharedImage(int width, int height) {
    XImage* image = XShmCreateImage(
        shared.display, shared.visual, static_cast<unsigned>(shared.depth), ZPixmap, nullptr,
        &shared.segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) {
        return false;
    }
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
        XDestroyImage(image);
        return false;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
    shared.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared.segment.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    void* memory = shmat(shared.segment.shmid, nullptr, 0);
    shared.segment.readOnly = False;
    bool attached = false;
    if (memory != reinterpret_cast<void*>(-1)) {
        shared.segment.shmaddr = static_cast<char*>(memory);
        XSync(shared.display, False);
        attachFailed = false;
        int (*before)(Display*, XErrorEvent*) = XSetErrorHandler(OnAttachError);
        attached = XShmAttach(shared.display, &shared.segment) != 0;
        XSync(shared.display, False);
        XSetErrorHandler(before);
        attached = attached && !attachFailed;
        if (!attached) {
            shmdt(memory);
        }
    }
    // Gone as soon as both sides let go, however the game ends.
    shmctl(shared.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        XDestroyImage(image);
        return false;
    }
    image->data = shared.segment.shmaddr;
    shared.image = image;
    shared.sent = false;
    return true;
}

}  // namespace

bool OpenSharedPixels(SDL_Window* window) {
    CloseSharedPixels();
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (!window || !SDL_GetWindowWMInfo(window, &system) || system.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    Display* display = system.info.x11.display;
    // Memory is shared only with a server on this machine.
    const char* name = DisplayString(display);
    if (!name || !(name[0] == ':' || std::strncmp(name, "unix:", 5) == 0) ||
        !XShmQueryExtension(display)) {
        return false;
    }
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, system.info.x11.window, &attributes) || !attributes.visual ||
        attributes.visual->red_mask != 0xFF0000u || attributes.visual->green_mask != 0xFF00u ||
        attributes.visual->blue_mask != 0xFFu) {
        return false;
    }
    shared.display = display;
    shared.window = system.info.x11.window;
    shared.visual = attributes.visual;
    shared.depth = attributes.depth;
    shared.gc = XCreateGC(display, shared.window, 0, nullptr);
    if (!shared.gc || !MakeSharedImage(1, 1)) {
        CloseSharedPixels();
        return false;
    }
    return true;
}

void CloseSharedPixels() {
    if (!shared.display) {
        return;
    }
    FreeSharedImage();
    if (shared.gc) {
        XFreeGC(shared.display, shared.gc);
    }
    shared = SharedImage{};
}

bool SharedPixels(int width, int height, SharedPixelsView& view) {
    if (!shared.display || width <= 0 || height <= 0) {
        return false;
    }
    view.fresh = false;
    if (shared.image && (shared.image->width != width || shared.image->height != height)) {
        FreeSharedImage();
    }
    if (!shared.image) {
        if (!MakeSharedImage(width, height)) {
            return false;
        }
        view.fresh = true;
    } else if (shared.sent) {
        // The server's report of its last read is usually here already: take it without
        // waiting, and wait only if the server has not got that far.
        auto done = [] {
            return static_cast<long>(LastKnownRequestProcessed(shared.display) - shared.lastSent) >=
                   0;
        };
        if (!done()) {
            XEventsQueued(shared.display, QueuedAfterReading);
        }
        if (!done()) {
            XSync(shared.display, False);
        }
        shared.sent = false;
    }
    view.pixels = reinterpret_cast<uint32_t*>(shared.image->data);
    view.pitch = shared.image->bytes_per_line / 4;
    return true;
}

void SendSharedPixels(const SDL_Rect* rects, int count) {
    if (!shared.image || count <= 0) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const SDL_Rect& r = rects[i];
        // The last one asks for the server's report that it has read the pixels.
        XShmPutImage(shared.display, shared.window, shared.gc, shared.image, r.x, r.y, r.x, r.y,
                     static_cast<unsigned>(r.w), static_cast<unsigned>(r.h),
                     i == count - 1 ? True : False);
    }
    shared.lastSent = NextRequest(shared.display) - 1;
    shared.sent = true;
    XFlush(shared.display);
}

int DisplayScale(int) {
    return 0;  // a window's size in pixels is taken as it is
}

void WatchWindowSystem(SDL_Window* window) {
    x11Display = nullptr;
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (window && SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
        x11Display = system.info.x11.display;
        XSetIOErrorHandler(OnDisplayLost);
    }
}

void SetDisplayLostStatus(int status) {
    displayLostStatus = status;
}

int WindowSystemSocket() {
    return x11Display ? ConnectionNumber(x11Display) : -1;
}

bool WaitOnWindowSystem(double seconds, bool& nothingCame) {
    nothingCame = false;
    if (!x11Display || QLength(x11Display) > 0) {
        return false;
    }
    pollfd watch{ConnectionNumber(x11Display), POLLIN, 0};
    seconds = std::max(0.0, seconds);
    timespec time{static_cast<time_t>(seconds), static_cast<long>(std::fmod(seconds, 1.0) * 1e9)};
    nothingCame = ppoll(&watch, 1, &time, nullptr) == 0;
    return true;
}

}  // namespace desktop
