// The file layer's ground on every system: the system's errors as the game's codes and lines,
// the stop that breaks off a call, and the line for a file whose content is wrong.
#include "platform/system/files.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "base/errors.h"
#include "platform/platform.h"

int16_t ErrorCodeFromErrno(int error) {
    switch (error) {
        case ENOENT:
            return kFileNotFound;
        case ENOTDIR:
            return kPathNotFound;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
        case EFBIG:
            return kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
#ifdef ETXTBSY
        case ETXTBSY:
#endif
            return kPermissionDenied;
        case EMFILE:
        case ENFILE:
            return kTooManyFiles;
        case ENAMETOOLONG:
        case EINVAL:
            return kBadFileName;
        case EIO:
            return kDeviceIOError;
        case ENOMEM:
            return kOutOfMemory;
        default:
            return kPathFileAccessError;
    }
}

[[noreturn]] void FileFailure(const char* action, const std::string& path, const char* reason,
                              int16_t code) {
    ReportProblem(std::string("cannot ") + action + " " + path + ": " + reason);
    RaiseError(code);
}

[[noreturn]] void FileFailure(const char* action, const std::string& path, int error) {
    FileFailure(action, path, std::strerror(error), ErrorCodeFromErrno(error));
}

void NoteMissingRawFile(const std::string& path) {
    // A picture's palette is read each time the picture is shown: one line is enough.
    static std::set<std::string> named;
    if (named.insert(path).second) {
        ReportProblem(path + " is missing: its colours are black");
    }
}

void OnInterrupted() {
    if (StopRequested()) {
        throw ProgramExit{0};
    }
}

[[noreturn]] void BadFileContent(const std::string& name, const std::string& problem,
                                 int16_t code) {
    ReportProblem(ResolveFileName(name, false) + ": " + problem);
    RaiseError(code);
}
