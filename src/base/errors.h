// The one error the program raises: a numeric code that travels to the trap at the entry.
#pragma once

#include <cstdint>

// Error codes the program can meet; they are the numbers the player sees in "Error Num:".
enum ErrorCode : int16_t {
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kOutOfStringSpace = 14,
    kBadFileNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kDeviceIOError = 57,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kPermissionDenied = 70,
    kDiskNotReady = 71,
    kPathFileAccessError = 75,
    kPathNotFound = 76,
};

// Raised where an operation fails; nothing catches it but the program entry.
struct VornaError {
    int16_t code;
};

[[noreturn]] inline void RaiseError(int16_t code) { throw VornaError{code}; }

// Not an error: the player closed the window or the process was told to stop. The entry ends
// the program with this status without any report.
struct ProgramExit {
    int status;
};
