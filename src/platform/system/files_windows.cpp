// Whole-file reads, names and the player files' lock, on Windows.
#include "platform/system/files_windows.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"

std::wstring WideName(const std::string& name) {
    if (name.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                           static_cast<int>(name.size()), nullptr, 0);
    if (length <= 0) {
        RaiseError(kBadFileName);
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), static_cast<int>(name.size()),
                        wide.data(), length);
    return wide;
}

std::string Utf8Name(const std::wstring& name) {
    if (name.empty()) {
        return {};
    }
    const int length = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(length, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

int16_t ErrorCodeFromSystem(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return kFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
            return kPathNotFound;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return kDiskFull;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return kPermissionDenied;
        case ERROR_TOO_MANY_OPEN_FILES:
            return kTooManyFiles;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_NO_UNICODE_TRANSLATION:
            return kBadFileName;
        case ERROR_NOT_READY:
            return kDiskNotReady;
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_IO_DEVICE:
            return kDeviceIOError;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return kOutOfMemory;
        default:
            return kPathFileAccessError;
    }
}

std::string SystemReason(DWORD error) {
    // A sharing violation names the cause a player can act on.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
        return "The file is in use by another program";
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? Utf8Name(std::wstring(text, length)) : "";
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(error) : reason;
}

[[noreturn]] void SystemFileFailure(const char* action, const std::string& path, DWORD error) {
    FileFailure(action, path, SystemReason(error).c_str(), ErrorCodeFromSystem(error));
}

bool IsDeviceName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // "nul.txt" and "CON " are the devices too.
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (char& ch : base) {
        ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

DWORD AttributesOf(const std::string& path) {
    return GetFileAttributesW(WideName(path).c_str());
}

namespace {

// A bare name may not reach outside the game's folder, nor name a drive or a stream.
void CheckBareName(const std::string& name) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." ||
        name == "..") {
        RaiseError(kBadFileName);
    }
}

// Opens a regular file for reading; INVALID_HANDLE_VALUE when it is missing and that is no
// fault (missingIsQuiet).
HANDLE OpenRegularFile(const std::string& path, bool missingIsQuiet) {
    // A device under a game's name would be opened as the device (a console to read from).
    if (IsDeviceName(path)) {
        FileFailure("read", path, "Is a device, not a file", kPathFileAccessError);
    }
    // Shared with every other reader and writer: a file held open elsewhere can still be read,
    // unless its holder shares it with nobody. Folders open too, to be told apart below.
    HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (missingIsQuiet && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            return file;
        }
        SystemFileFailure("read", path, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        SystemFileFailure("read", path, error);
    }
    // A folder, a pipe or a device is no file of the game, however it got its name.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        FileFailure("read", path,
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "Is a directory"
                                                                            : "Not a regular file",
                    kPathFileAccessError);
    }
    return file;
}

// Reads up to `reach` bytes and closes the file; `longer` tells whether it holds more.
std::string ReadOpened(HANDLE file, const std::string& path, size_t reach, bool& longer) {
    // Never more than the format can use (and one byte to tell), so a huge file costs no more
    // than a valid one.
    const size_t most = reach < SIZE_MAX ? reach + 1 : reach;
    std::string bytes(std::min<size_t>(most, 1u << 20), '\0');
    size_t got = 0;
    while (got < most) {
        if (got == bytes.size()) {
            bytes.resize(std::min(most, 2 * bytes.size()));
        }
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - got, 1u << 30));
        DWORD part = 0;
        if (!::ReadFile(file, bytes.data() + got, ask, &part, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            SystemFileFailure("read", path, error);
        }
        if (part == 0) {
            break;
        }
        got += part;
    }
    CloseHandle(file);
    longer = got > reach;
    bytes.resize(longer ? reach : got);
    return bytes;
}

}  // namespace

bool ReadRegularFile(const std::string& path, bool missingIsQuiet, size_t reach, std::string& bytes,
                     bool& longer) {
    const HANDLE opened = OpenRegularFile(path, missingIsQuiet);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    bytes = ReadOpened(opened, path, reach, longer);
    return true;
}

// The system matches names without regard to letter case itself.
std::string ResolveFileName(const std::string& name, bool prepare) {
    CheckBareName(name);
    const std::string& folder = FolderOf(name);
    if (prepare && &folder == &PlayerFolder) {
        PreparePlayerFolder();
    }
    return folder + "\\" + name;
}

namespace {

// A save takes milliseconds; a game that holds the lock this long is hung, and a score is
// better saved unguarded than lost with it.
constexpr ULONGLONG kLockPatienceMilliseconds = 5000;

}  // namespace

// The handle lives in the lock's int: Windows keeps handle values within 32 bits, so that
// 32-bit and 64-bit programs can pass them to each other.
PlayerFilesLock::PlayerFilesLock() {
    PreparePlayerFolder();
    // A file of its own, never a player's, shared with every other game: only the lock on its
    // first byte is exclusive.
    const std::string path = PlayerFolder + "\\.vorna.lock";
    const HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Not being able to guard a save is no reason to lose it.
        ReportProblem("cannot lock " + path + ": " + SystemReason(GetLastError()) +
                      "; saving without it");
        return;
    }
    const ULONGLONG giveUp = GetTickCount64() + kLockPatienceMilliseconds;
    OVERLAPPED first{};
    while (
        !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &first)) {
        const DWORD error = GetLastError();
        if (StopRequested()) {
            CloseHandle(file);
            OnInterrupted();  // ends the program as a stop
        }
        if (error != ERROR_LOCK_VIOLATION || GetTickCount64() > giveUp) {
            ReportProblem("cannot lock " + path + ": " +
                          (error == ERROR_LOCK_VIOLATION ? "another game keeps it locked"
                                                         : SystemReason(error)) +
                          "; saving without it");
            CloseHandle(file);
            return;
        }
        Sleep(2);
    }
    handle = static_cast<int>(reinterpret_cast<intptr_t>(file));
}

PlayerFilesLock::~PlayerFilesLock() {
    if (handle != -1) {
        // Closing lets the lock go.
        CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(handle)));
    }
}
