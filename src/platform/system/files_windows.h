// What the Windows file layer's parts share: UTF-8 names inside the game, wide ones at the
// system, and the system's errors as the game's codes.
#pragma once

#include <cstdint>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h names its own ReplaceFile; the game's is the one meant in these files.
#undef ReplaceFile

// A UTF-8 name as the system's wide one; a name that is not UTF-8 is error 64.
std::wstring WideName(const std::string& name);
std::string Utf8Name(const std::wstring& name);

// Maps a system error of a failed file operation to the game's error code.
int16_t ErrorCodeFromSystem(DWORD error);
// The system's own words for an error, on one line.
std::string SystemReason(DWORD error);
// Writes "vorna: cannot ACTION PATH: REASON" to standard error and raises the code.
[[noreturn]] void SystemFileFailure(const char* action, const std::string& path, DWORD error);

// True when the last part of a path is one of the names the system keeps for its devices (CON,
// NUL, COM1 and the like, with any extension): such a name opens a device wherever it is.
bool IsDeviceName(const std::string& path);

// The path's attributes, or INVALID_FILE_ATTRIBUTES with the error in GetLastError().
DWORD AttributesOf(const std::string& path);
