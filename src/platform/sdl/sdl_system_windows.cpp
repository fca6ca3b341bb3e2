// What the desktop machine asks of Windows: the stop requests (Ctrl+C in a console, the end of a
// session), precise sleeps on a timer of a millisecond or finer, the time of day and the memory
// figures. The X window system's parts have no counterpart here: no socket to wait on, no
// connection that can be lost under the game, and no OpenGL to ask about in a child process
// (SDL's Direct3D renderer draws wherever Windows shows a window).
#include <SDL_syswm.h>
#include <malloc.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// (after windows.h, which they build on)
#include <dxgi.h>
#include <timeapi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_window.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace desktop {
namespace {

std::atomic<bool> stopSignal{false};
HANDLE sleepTimer = nullptr;
DWORD gameThread = 0;  // the thread that waits on the window's messages

// A program of the window subsystem starts without a console. Started from one (cmd, a
// terminal), it writes its text there (--help, --version, the reasons of errors) and hears its
// Ctrl+C; its output already led to a file or a pipe stays there.
struct ConsoleOfParent {
    ConsoleOfParent() {
        const bool outLed = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
        const bool errorsLed = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
        if ((outLed && errorsLed) || !AttachConsole(ATTACH_PARENT_PROCESS)) {
            return;
        }
        if (!outLed) {
            std::freopen("CONOUT$", "w", stdout);
        }
        if (!errorsLed) {
            std::freopen("CONOUT$", "w", stderr);
        }
    }
};
const ConsoleOfParent consoleOfParent;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    stopSignal = true;
    // The handler runs on a thread of its own: a message wakes the game's thread from its rest.
    PostThreadMessageW(gameThread, WM_NULL, 0, 0);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        return TRUE;
    }
    // The console is closing or the session ending: the process ends when this returns, so it
    // gives the game's own thread the moment to finish first (the system allows five seconds).
    Sleep(4000);
    return TRUE;
}

// The window a pointer moved over since the last rest began (SDL then asks to be told when the
// pointer leaves it).
HWND pointerCameTo = nullptr;

// The session ends (log off, shut down): Windows asks each window first, then tells it; once
// told, the process may be ended as soon as the message returns, so the game ends here.
void OnWindowMessage(void*, void* window, unsigned int message, Uint64 wParam, Sint64) {
    if (message == WM_MOUSEMOVE) {
        pointerCameTo = static_cast<HWND>(window);
    } else if (message == WM_QUERYENDSESSION) {
        stopSignal = true;
    } else if (message == WM_ENDSESSION && wParam != 0) {
        stopSignal = true;
        std::exit(0);
    }
}

void EndTimerResolution() {
    timeEndPeriod(1);
}

int32_t Clamp32(unsigned long long bytes) {
    return static_cast<int32_t>(
        std::min<unsigned long long>(bytes, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void WatchStopSignals() {
    gameThread = GetCurrentThreadId();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    SDL_SetWindowsMessageHook(OnWindowMessage, nullptr);
    // The system's timer ticks every 15.6 ms unless asked for finer: the retrace (70 Hz) and
    // every short wait need a millisecond.
    if (timeBeginPeriod(1) == TIMERR_NOERROR) {
        std::atexit(EndTimerResolution);
    }
    sleepTimer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
    if (!sleepTimer) {
        sleepTimer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
}

bool StopSignalled() {
    return stopSignal;
}

// The window opens on the system's own desktop here, which has no far end that could stop
// answering: nothing to watch.
void BeginOpeningDisplay() {}
void EndOpeningDisplay() {}

double LocalSecondsOfDay() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return local.wHour * 3600.0 + local.wMinute * 60.0 + local.wSecond + local.wMilliseconds * 1e-3;
}

void SleepFor(double seconds) {
    if (seconds <= 0.0) {
        return;
    }
    if (sleepTimer) {
        // Relative, in units of 100 ns.
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(seconds * 1e7);
        if (SetWaitableTimer(sleepTimer, &due, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(sleepTimer, INFINITE);
            return;
        }
    }
    Sleep(static_cast<DWORD>(seconds * 1000.0));
}

MemoryFigures SystemMemoryFigures() {
    // Strings live on the program's heap: the bytes free in it now. Arrays may take what the
    // system still has. The stack has the size of this thread's stack.
    unsigned long long heapFree = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK) {
        if (entry._useflag == _FREEENTRY) {
            heapFree += entry._size;
        }
    }
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    unsigned long long available = 0;
    if (GlobalMemoryStatusEx(&status)) {
        available = status.ullAvailPageFile;
    }
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return {Clamp32(heapFree), Clamp32(available), Clamp32(high - low)};
}

int DisplayScale(int display) {
    // The program is per-monitor DPI aware (its manifest), so SDL has the monitor's effective
    // DPI: 96 at 100 %.
    float dpi = 0.0f;
    if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0 || !(dpi > 0.0f)) {
        return 0;
    }
    const long percent = std::lround(dpi * 100.0f / 96.0f);
    return static_cast<int>(std::clamp<long>(percent, kMinWindowScale, kMaxWindowScale));
}

void WatchWindowSystem(SDL_Window*) {}

// One wait on the thread's message queue with a timeout of its own. SDL's own event wait looks
// at the queue and the keys' states every time round and follows its whole milliseconds with a
// second, timed sleep; a waitable timer beside the queue costs a call of its own to set. Under
// Wine every call into the system is a trip to its server, which wakes the game each time; the
// timeout goes to the server with the wait itself. It counts whole milliseconds (as Wine's
// server and a system timer at a millisecond do anyway), rounded up: a rest until the clock's
// next tick then ends just after the tick rather than just before it, which would take a
// second rest for the moment left.
namespace {

// SDL asks to be told when the pointer leaves the window (TrackMouseEvent), for a mouse focus
// the game never reads: it takes no pointer, and hides it only in full screen. Windows says so
// when it happens; Wine instead looks for it on a timer, ten calls into its server every 0.4 s
// for as long as the pointer stays over the window, several times the cost of the whole rest of
// a waiting menu. So the request is withdrawn before a rest. SDL, which takes it as still
// standing until it hears of a leave, does not make it again.
void WithdrawPointerWatch() {
    if (!pointerCameTo) {
        return;
    }
    TRACKMOUSEEVENT watch{};
    watch.cbSize = sizeof watch;
    watch.dwFlags = TME_QUERY;
    if (TrackMouseEvent(&watch) && (watch.dwFlags & TME_LEAVE) != 0 &&
        watch.hwndTrack == pointerCameTo) {
        watch.dwFlags = TME_CANCEL | TME_LEAVE;
        TrackMouseEvent(&watch);
    }
    pointerCameTo = nullptr;
}

}  // namespace

bool WaitOnWindowSystem(double seconds, bool& nothingCame) {
    WithdrawPointerWatch();
    const double milliseconds = std::ceil(std::max(0.0, seconds) * 1000.0);
    const DWORD timeout = static_cast<DWORD>(std::min(milliseconds, 3.6e6));
    // Input already in the queue, seen but not taken, ends the wait at once too.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    nothingCame = woke == WAIT_TIMEOUT;
    return woke != WAIT_FAILED;
}

// No X server to share the window's pixels with: SDL's window surface draws them.
bool OpenSharedPixels(SDL_Window*) {
    return false;
}
void CloseSharedPixels() {}
bool SharedPixels(int, int, SharedPixelsView&) {
    return false;
}
void SendSharedPixels(const SDL_Rect*, int) {}

namespace {

// Whether OpenGL on this display is drawn by the processor: Windows' own OpenGL without a
// driver ("GDI Generic"), or a Mesa one (llvmpipe, softpipe) as Wine puts under its Direct3D,
// which then reports a made-up graphics card to DXGI. Asked of a hidden window of its own.
bool EmulatedWindowsOpenGl() {
    HMODULE opengl = LoadLibraryW(L"opengl32.dll");
    if (!opengl) {
        return false;
    }
    using CreateContext = HGLRC(WINAPI*)(HDC);
    using MakeCurrent = BOOL(WINAPI*)(HDC, HGLRC);
    using DeleteContext = BOOL(WINAPI*)(HGLRC);
    using GetString = const unsigned char*(WINAPI*)(unsigned int);
    const auto find = [&](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(opengl, name));
    };
    const auto create = reinterpret_cast<CreateContext>(find("wglCreateContext"));
    const auto makeCurrent = reinterpret_cast<MakeCurrent>(find("wglMakeCurrent"));
    const auto remove = reinterpret_cast<DeleteContext>(find("wglDeleteContext"));
    const auto getString = reinterpret_cast<GetString>(find("glGetString"));
    bool emulated = false;
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    HDC device = window ? GetDC(window) : nullptr;
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    const int chosen = device ? ChoosePixelFormat(device, &format) : 0;
    if (create && makeCurrent && remove && getString && chosen != 0 &&
        SetPixelFormat(device, chosen, &format)) {
        if (HGLRC context = create(device)) {
            if (makeCurrent(device, context)) {
                constexpr unsigned int kGlRenderer = 0x1F01;
                const unsigned char* name = getString(kGlRenderer);
                const std::string text = name ? reinterpret_cast<const char*>(name) : "";
                for (const char* processor :
                     {"llvmpipe", "softpipe", "GDI Generic", "SwiftShader"}) {
                    emulated = emulated || text.find(processor) != std::string::npos;
                }
                makeCurrent(nullptr, nullptr);
            }
            remove(context);
        }
    }
    if (device) {
        ReleaseDC(window, device);
    }
    if (window) {
        DestroyWindow(window);
    }
    return emulated;
}

}  // namespace

bool GpuProbeWanted() {
    const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !named || !*named || std::string(named) == "windows";
}

void StartGpuProbe() {}

// Whether the first display adapter is a graphics card: not the software Direct3D that Windows
// puts in when there is none (the Basic Render Driver, WARP), which costs the processor more for
// each frame than drawing into the window's pixels does. DXGI is asked at run time, so the
// program starts where it is missing.
bool GpuProbeAnswer() {
    HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    using CreateFactory = HRESULT(WINAPI*)(REFIID, void**);
    auto create = dxgi ? reinterpret_cast<CreateFactory>(
                             reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")))
                       : nullptr;
    bool card = true;
    IDXGIFactory1* factory = nullptr;
    if (create && SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory)))) {
        IDXGIAdapter1* adapter = nullptr;
        DXGI_ADAPTER_DESC1 description{};
        if (SUCCEEDED(factory->EnumAdapters1(0, &adapter)) &&
            SUCCEEDED(adapter->GetDesc1(&description))) {
            constexpr UINT kMicrosoft = 0x1414;
            constexpr UINT kBasicRenderDriver = 0x8c;
            card =
                (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0 &&
                !(description.VendorId == kMicrosoft && description.DeviceId == kBasicRenderDriver);
        }
        if (adapter) {
            adapter->Release();
        }
        factory->Release();
    }
    if (dxgi) {
        FreeLibrary(dxgi);
    }
    return card && !EmulatedWindowsOpenGl();
}

}  // namespace desktop

using namespace desktop;

namespace {

// The program's own folder, with its backslash at the end ("" when the system will not say).
std::wstring OwnFolder() {
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (got == 0) {
            return L"";
        }
        if (got < own.size()) {
            own.resize(got);
            break;
        }
        own.resize(own.size() * 2);
    }
    own.resize(own.find_last_of(L"\\/") + 1);
    return own;
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// README.txt beside the program, where the installer and the zip put it.
std::string ReadmePlace() {
    const std::wstring own = OwnFolder() + L"README.txt";
    if (own == L"README.txt" || !Exists(own)) {
        return "";
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, own.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<size_t>(std::max(length, 1)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, own.c_str(), -1, path.data(), length, nullptr, nullptr);
    path.resize(path.size() - 1);
    return path;
}

// A vorna.exe with neither the data nor README.txt beside it has been taken out of its folder:
// started from inside the zip in the Explorer (which unpacks that one file alone), or copied
// to the desktop by itself.
bool ProgramStandsAlone() {
    const std::wstring own = OwnFolder();
    return !own.empty() && !Exists(own + L"README.txt") && !Exists(own + L"vorna.pce") &&
           !Exists(own + L"data\\vorna.pce");
}

std::wstring Wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring result(static_cast<size_t>(std::max(length, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, result.data(), length);
    return result;
}

}  // namespace

// After the error report: a program of the window subsystem started from the Start menu or the
// Explorer has no standard error at all, so the box always shows the error, the game's own last
// lines (kept by the program as it writes them) and where the table of error numbers is.
// VORNA_ERROR_BOX_RECORD (the tests') writes it to that file instead.
void ExplainError(int16_t code) {
    std::string text = "Vorna stopped with error " + std::to_string(code) + ".\n";
    const std::vector<std::string> lines = RecentProblemLines();
    if (!lines.empty()) {
        text += "\n";
    }
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    // The box wraps its own lines.
    if (ProgramStandsAlone()) {
        text +=
            "\nvorna.exe is here without the game's data files beside it: unpack the whole "
            "Vorna folder of the zip (or install the game) and start vorna.exe there. What "
            "each error number means and what to do about it is in README.txt in that "
            "folder.\n";
    } else {
        const std::string readme = ReadmePlace();
        text += "\nWhat each error number means and what to do about it is in README.txt" +
                (readme.empty() ? std::string(" beside vorna.exe.") : ":\n" + readme) + "\n";
    }
    const std::string title = "Vorna: error " + std::to_string(code);
    const char* record = std::getenv("VORNA_ERROR_BOX_RECORD");
    if (record && *record) {
        if (FILE* file = std::fopen(record, "a")) {
            std::fprintf(file, "%s\n%s", title.c_str(), text.c_str());
            std::fclose(file);
        }
        return;
    }
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
