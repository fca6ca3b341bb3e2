// What the desktop machine asks of a POSIX system: stop signals, the local time of day, precise
// sleeps and the memory figures.
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "platform/sdl/sdl_backend.h"

namespace desktop {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) {
    stopSignal = 1;
}

int32_t Clamp32(long long bytes) {
    return static_cast<int32_t>(
        std::clamp<long long>(bytes, 0, std::numeric_limits<int32_t>::max()));
}

long long MemInfoBytes(const std::string& field) {
    std::ifstream info("/proc/meminfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream values(line.substr(field.size() + 1));
            long long kilobytes = 0;
            values >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

}  // namespace

void WatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignalled() {
    return stopSignal != 0;
}

double LocalSecondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec * 1e-9;
}

void SleepFor(double seconds) {
    if (seconds <= 0.0) {
        return;
    }
    timespec span{};
    span.tv_sec = static_cast<time_t>(seconds);
    span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
    nanosleep(&span, nullptr);
}

MemoryFigures SystemMemoryFigures() {
    rlimit stack{};
    long long stackBytes = 8LL << 20;
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        stackBytes = static_cast<long long>(stack.rlim_cur);
    }
    // Strings live on the program's heap: the bytes free in it now. Arrays may take what the
    // system still has. The stack has its limit.
    const struct mallinfo2 heap = mallinfo2();
    const long long available = MemInfoBytes("MemAvailable");
    return {Clamp32(static_cast<long long>(heap.fordblks)),
            Clamp32(available + MemInfoBytes("SwapFree")), Clamp32(stackBytes)};
}

}  // namespace desktop
