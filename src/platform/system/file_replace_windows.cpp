// Replacing a file whole and atomically on Windows: a temporary file of its own beside the real
// file, flushed to the disk, then moved over it in one step, so a failed or killed save leaves
// the previous file intact.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "platform/system/files_windows.h"

namespace {

// A save takes milliseconds; a temporary file this old was left by a save that was killed.
constexpr ULONGLONG kStaleSeconds = 60;
// Another program (a virus scanner, a backup, the search index) may hold the file for a moment
// just as it is replaced; the move is tried again for this long before it counts as failed.
constexpr int kMoveTries = 10;
constexpr DWORD kMoveRetryMilliseconds = 30;
// New files numbered -2, -3, ... once the first name is taken; this many and no more.
constexpr int kMostNumbers = 1000;

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
}

bool IsAlphanumeric(wchar_t ch) {
    return (ch >= L'0' && ch <= L'9') || (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
}

ULONGLONG FileTimeSeconds(const FILETIME& time) {
    return ((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000000;
}

// ".vorna.scr.vorna-save-Ab3dE9" beside vorna.scr is a temporary of one of its saves. A save
// killed between making it and moving it leaves it behind; the next save in the folder clears
// away every such file that is old enough, of whichever file it was saving. A fresh one may be
// another game's save in progress. Only the game makes names with the marker.
void RemoveStaleTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW found{};
    const std::wstring marker = WideName(kTemporaryMarker);
    HANDLE search = FindFirstFileW(WideName(folder + "\\.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const ULONGLONG now = FileTimeSeconds(nowTime);
    do {
        const std::wstring entry = found.cFileName;
        const size_t at = entry.size() >= marker.size() + 8 ? entry.size() - 6 - marker.size() : 0;
        if (at < 2 || entry.compare(at, marker.size(), marker) != 0 ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            continue;
        }
        bool suffix = true;
        for (size_t i = entry.size() - 6; i < entry.size(); ++i) {
            suffix = suffix && IsAlphanumeric(entry[i]);
        }
        if (suffix && now - FileTimeSeconds(found.ftLastWriteTime) > kStaleSeconds) {
            DeleteFileW((WideName(folder) + L"\\" + entry).c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// A new file of its own beside the target, made only where nothing is.
HANDLE MakeTemporary(const std::string& path, std::wstring& temporary) {
    static unsigned counter = 0;
    constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        LARGE_INTEGER tick{};
        QueryPerformanceCounter(&tick);
        unsigned long long seed = static_cast<unsigned long long>(tick.QuadPart) ^
                                  (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                  (++counter * 0x9E3779B97F4A7C15ULL);
        std::string suffix;
        for (int i = 0; i < 6; ++i) {
            suffix += kLetters[seed % 62];
            seed /= 62;
        }
        temporary = WideName(ParentOf(path) + "\\." + BaseOf(path) + kTemporaryMarker + suffix);
        HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// The content in a new temporary file beside `path`, flushed to the disk: its wide name.
std::wstring WriteTemporary(const std::string& path, std::string_view content) {
    RemoveStaleTemporaries(ParentOf(path));
    std::wstring temporary;
    HANDLE file = MakeTemporary(path, temporary);
    if (file == INVALID_HANDLE_VALUE) {
        SystemFileFailure("write", path, GetLastError());
    }
    // The player is told about the file that was to be replaced, not the temporary one.
    auto fail = [&](DWORD error) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
        DeleteFileW(temporary.c_str());
        SystemFileFailure("write", path, error);
    };
    size_t written = 0;
    while (written < content.size()) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(content.size() - written, 1u << 30));
        DWORD put = 0;
        if (!WriteFile(file, content.data() + written, ask, &put, nullptr)) {
            fail(GetLastError());
        }
        written += put;
    }
    // The new content must be on the disk before it takes the old file's place.
    if (!FlushFileBuffers(file)) {
        fail(GetLastError());
    }
    const HANDLE closing = file;
    file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) {
        fail(GetLastError());
    }
    return temporary;
}

}  // namespace

namespace {

// `told`: the bare name the recorder is told of once the new content is on the disk, before
// it takes the old file's place.
void ReplacePath(const std::string& path, std::string_view content,
                 const std::string* told = nullptr) {
    if (IsDeviceName(path)) {
        FileFailure("write", path, "Is a device, not a file", kPathFileAccessError);
    }
    const DWORD old = AttributesOf(path);
    if (old == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            SystemFileFailure("write", path, error);
        }
    } else {
        // Moving over a folder would put a file where none belongs.
        if ((old & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            FileFailure("write", path, "Is a directory", kPathFileAccessError);
        }
        // A read-only file was protected on purpose and stays as it is.
        if ((old & FILE_ATTRIBUTE_READONLY) != 0) {
            FileFailure("write", path, "The file is read-only", kPermissionDenied);
        }
    }
    const std::wstring temporary = WriteTemporary(path, content);
    if (told != nullptr) {
        NoteFileWriting(*told, content);
    }
    const std::wstring target = WideName(path);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(temporary.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return;
        }
        DWORD error = GetLastError();
        // A file open elsewhere without leave to delete it refuses the move as access denied.
        if (error == ERROR_ACCESS_DENIED && old != INVALID_FILE_ATTRIBUTES) {
            HANDLE probe = CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                error = GetLastError();
            } else {
                CloseHandle(probe);
            }
        }
        const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        if (!held || attempt == kMoveTries) {
            DeleteFileW(temporary.c_str());
            SystemFileFailure("write", path, error);
        }
        Sleep(kMoveRetryMilliseconds);
    }
}

}  // namespace

// A link under a name is never written through here: the move replaces the link itself.
void ReplaceFile(const std::string& name, std::string_view content) {
    ReplacePath(ResolveFileName(name), content, &name);
    NoteFileWritten(name, content);
}

void ReplaceOwnFile(const std::string& bareName, std::string_view content) {
    ReplacePath(ResolveFileName(bareName), content);
}

void RemovePlayerFile(const std::string& bareName) {
    const std::string path = ResolveFileName(bareName);
    if (!DeleteFileW(WideName(path).c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            SystemFileFailure("remove", path, error);
        }
    }
}

void MovePlayerFile(const std::string& from, const std::string& to) {
    const std::string source = ResolveFileName(from);
    const std::string target = ResolveFileName(to);
    if (!MoveFileExW(WideName(source).c_str(), WideName(target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SystemFileFailure("move", source, GetLastError());
    }
}

std::string WriteNewPlayerFile(const std::string& stem, const std::string& suffix,
                               std::string_view content) {
    PreparePlayerFolder();
    const std::string first = PlayerFolder + "\\" + stem + suffix;
    const std::wstring temporary = WriteTemporary(first, content);
    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string path =
            number == 1 ? first
                        : PlayerFolder + "\\" + stem + "-" + std::to_string(number) + suffix;
        // Without leave to replace: a name that is taken stays the other file's.
        if (MoveFileExW(temporary.c_str(), WideName(path).c_str(), MOVEFILE_WRITE_THROUGH)) {
            return path;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
            DeleteFileW(temporary.c_str());
            SystemFileFailure("write", path, error);
        }
    }
    DeleteFileW(temporary.c_str());
    SystemFileFailure("write", first, ERROR_FILE_EXISTS);
}
