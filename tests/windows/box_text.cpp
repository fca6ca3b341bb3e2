// vorna_box_text TITLE SECONDS: waits up to SECONDS for a message box titled TITLE, prints the
// text it shows (UTF-8) on standard output and presses its OK. Exit status 0 when a box was
// found, 1 when none came: what a player reads in the box, for the Wine run.
#include <windows.h>
// (after windows.h, which it builds on)
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// Every static control's text (the box's message; its icon is one without text).
BOOL CALLBACK CollectText(HWND child, LPARAM into) {
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (_wcsicmp(kind, L"Static") == 0) {
        const int length = GetWindowTextLengthW(child);
        if (length > 0) {
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), length + 1)));
            reinterpret_cast<std::wstring*>(into)->append(text + L"\n");
        }
    }
    return TRUE;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vorna_box_text TITLE SECONDS\n");
        return 2;
    }
    const DWORD waited = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
    const DWORD began = GetTickCount();
    HWND box = nullptr;
    while (!(box = FindWindowW(L"#32770", argv[1])) && GetTickCount() - began < waited) {
        Sleep(100);
    }
    if (!box) {
        return 1;
    }
    // The box fills in its text as it is made: wait until it is shown.
    while (!IsWindowVisible(box) && GetTickCount() - began < waited) {
        Sleep(50);
    }
    std::wstring text;
    EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
    std::fputs(Utf8(text).c_str(), stdout);
    std::fflush(stdout);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}
