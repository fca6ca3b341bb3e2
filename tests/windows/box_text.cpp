// vorna_box_text TITLE SECONDS [--containing TEXT] [--click LABEL]... [--press ID]: waits up to
// SECONDS for a dialog titled TITLE (a message box, an installer's page) whose texts hold TEXT,
// prints the texts it shows (UTF-8) on standard output, each text cut off by the edge of its
// window as "CLIPPED: text", clicks the buttons (or check boxes) labelled LABEL, and presses
// the button ID (1, OK, unless told; 0 presses none). --class NAME looks for a window of that
// class instead of a dialog; --close sends it WM_CLOSE, as its close button does. Exit
// status 0 when one was found, 1 when none came: what a player reads there, for the Wine run.
#include <windows.h>
// (after windows.h, which it builds on)
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& wide) {
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

// Whether the static control reaches past the edge of a window it lies in, where its text is
// cut off. (Its font is the other program's, which cannot be measured from here.)
bool Clipped(HWND control) {
    RECT own{};
    GetWindowRect(control, &own);
    for (HWND outer = GetParent(control); outer; outer = GetParent(outer)) {
        RECT inside{};
        GetClientRect(outer, &inside);
        MapWindowPoints(outer, nullptr, reinterpret_cast<POINT*>(&inside), 2);
        if (own.right > inside.right || own.bottom > inside.bottom) {
            return true;
        }
    }
    return false;
}

struct Texts {
    std::wstring all;
    std::wstring clipped;
};

// Every visible static control's text (a box's message; its icon is one without text).
BOOL CALLBACK CollectText(HWND child, LPARAM into) {
    wchar_t kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (_wcsicmp(kind, L"Static") == 0 && IsWindowVisible(child)) {
        const int length = GetWindowTextLengthW(child);
        if (length > 0) {
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            text.resize(static_cast<size_t>(GetWindowTextW(child, text.data(), length + 1)));
            Texts& texts = *reinterpret_cast<Texts*>(into);
            texts.all += text + L"\n";
            if (Clipped(child)) {
                texts.clipped += L"CLIPPED: " + text + L"\n";
            }
        }
    }
    return TRUE;
}

struct Search {
    const wchar_t* title = nullptr;
    std::wstring kind = L"#32770";
    std::wstring containing;
    HWND found = nullptr;
    Texts texts;
};

struct Click {
    const wchar_t* label;
    bool done = false;
};

BOOL CALLBACK ClickButton(HWND child, LPARAM into) {
    Click& click = *reinterpret_cast<Click*>(into);
    wchar_t kind[32] = {};
    wchar_t label[256] = {};
    GetClassNameW(child, kind, 32);
    GetWindowTextW(child, label, 256);
    if (_wcsicmp(kind, L"Button") == 0 && std::wcscmp(label, click.label) == 0 &&
        IsWindowVisible(child)) {
        // A check box changes its state and tells its dialog, as a click does (a click itself
        // waits for a window in front, which a virtual display may not give).
        const LRESULT state = SendMessageW(child, BM_GETCHECK, 0, 0);
        SendMessageW(child, BM_SETCHECK, state == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageW(GetParent(child), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(child), BN_CLICKED),
                     reinterpret_cast<LPARAM>(child));
        click.done = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK LookAt(HWND candidate, LPARAM into) {
    Search& search = *reinterpret_cast<Search*>(into);
    wchar_t kind[32] = {};
    wchar_t title[256] = {};
    GetClassNameW(candidate, kind, 32);
    GetWindowTextW(candidate, title, 256);
    // (A title may end in blanks: the installer's does on some of its pages.)
    std::wstring named = title;
    named.erase(named.find_last_not_of(L' ') + 1);
    if (_wcsicmp(kind, search.kind.c_str()) != 0 || named != search.title ||
        !IsWindowVisible(candidate)) {
        return TRUE;
    }
    Texts texts;
    EnumChildWindows(candidate, CollectText, reinterpret_cast<LPARAM>(&texts));
    if (texts.all.find(search.containing) == std::wstring::npos) {
        return TRUE;
    }
    search.found = candidate;
    search.texts = texts;
    return FALSE;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vorna_box_text TITLE SECONDS [--containing TEXT] [--press ID]\n");
        return 2;
    }
    Search search;
    search.title = argv[1];
    WPARAM press = IDOK;
    std::vector<const wchar_t*> clicks;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::wcscmp(argv[i], L"--containing") == 0) {
            search.containing = argv[i + 1];
        } else if (std::wcscmp(argv[i], L"--press") == 0) {
            press = std::wcstoul(argv[i + 1], nullptr, 10);
        } else if (std::wcscmp(argv[i], L"--click") == 0) {
            clicks.push_back(argv[i + 1]);
        } else if (std::wcscmp(argv[i], L"--class") == 0) {
            search.kind = argv[i + 1];
        }
    }
    bool close = false;
    for (int i = 3; i < argc; ++i) {
        close = close || std::wcscmp(argv[i], L"--close") == 0;
    }
    const DWORD waited = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) * 1000;
    const DWORD began = GetTickCount();
    // A box fills in its text as it is made: it counts once shown with the text looked for.
    while (EnumWindows(LookAt, reinterpret_cast<LPARAM>(&search)), !search.found) {
        if (GetTickCount() - began >= waited) {
            return 1;
        }
        Sleep(100);
    }
    std::fputs(Utf8(search.texts.all + search.texts.clipped).c_str(), stdout);
    std::fflush(stdout);
    int status = 0;
    for (const wchar_t* label : clicks) {
        Click click{label};
        EnumChildWindows(search.found, ClickButton, reinterpret_cast<LPARAM>(&click));
        if (!click.done) {
            std::fprintf(stderr, "vorna_box_text: no button %ls\n", label);
            status = 3;
        }
    }
    if (close) {
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    } else if (press != 0) {
        PostMessageW(search.found, WM_COMMAND, press, 0);
    }
    return status;
}
