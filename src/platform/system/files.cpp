// The file layer's ground on every system: whole-file reads on the system's own reader, the
// system's errors as the game's codes and lines, the stop that breaks off a call, and the line
// for a file whose content is wrong.
#include "platform/system/files.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"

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

std::vector<uint8_t> ReadFile(const std::string& name, size_t reach) {
    std::string read;
    bool longer = false;
    ReadRegularFile(ResolveFileName(name), false, reach, read, longer);
    std::vector<uint8_t> bytes(read.begin(), read.end());
    NoteFileRead(name, reach, bytes);
    return bytes;
}

std::vector<uint8_t> ReadRawFile(const std::string& name, size_t reach) {
    const std::string path = ResolveFileName(name);
    std::string read;
    bool longer = false;
    // Missing (a link to nothing too): no bytes, and nothing is made under its name.
    if (!ReadRegularFile(path, true, reach, read, longer)) {
        NoteMissingRawFile(path);
        NoteFileRead(name, reach, {});
        return {};
    }
    const std::vector<uint8_t> bytes(read.begin(), read.end());
    NoteFileRead(name, reach, bytes);
    return bytes;
}

OptionalFile ReadOptionalFile(const std::string& bareName, size_t cap) {
    OptionalFile file;
    file.path = ResolveFileName(bareName, false);
    bool longer = false;
    file.found = ReadRegularFile(file.path, true, cap, file.bytes, longer);
    file.whole = !longer;
    return file;
}

std::string ReadNamedFile(const std::string& path, size_t cap, bool& whole) {
    std::string bytes;
    bool longer = false;
    ReadRegularFile(path, false, cap, bytes, longer);
    whole = !longer;
    return bytes;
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
