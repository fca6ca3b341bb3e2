// Whole-file reads, error codes and lines, and names matched as the original system did.
#include "platform/common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/common/replay.h"
#include "platform/platform.h"
#include "base/errors.h"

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
        case ETXTBSY:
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
    std::fprintf(stderr, "vorna: cannot %s %s: %s\n", action, path.c_str(), reason);
    std::fflush(stderr);
    RaiseError(code);
}

[[noreturn]] void FileFailure(const char* action, const std::string& path, int error) {
    FileFailure(action, path, std::strerror(error), ErrorCodeFromErrno(error));
}

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A bare name may not reach outside the game's directory.
void CheckBareName(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        RaiseError(kBadFileName);
    }
}

std::vector<uint8_t> ReadPath(const std::string& path, size_t reach) {
    // Without blocking: opening a pipe for reading would wait for a writer for good.
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == EINTR) {
        OnInterrupted();
    }
    if (fd < 0) {
        FileFailure("read", path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        FileFailure("read", path, error);
    }
    // A folder, a pipe or a device is no file of the game, however it got its name.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        FileFailure("read", path, S_ISDIR(info.st_mode) ? "Is a directory" : "Not a regular file",
                    kPathFileAccessError);
    }
    // Never more than the format can use, so a huge file costs no more than a valid one.
    std::vector<uint8_t> bytes(reach);
    size_t got = 0;
    while (got < reach) {
        const ssize_t part = ::read(fd, bytes.data() + got, reach - got);
        if (part < 0) {
            if (errno == EINTR) {
                OnInterrupted();
                continue;
            }
            const int error = errno;
            ::close(fd);
            FileFailure("read", path, error);
        }
        if (part == 0) {
            break;
        }
        got += static_cast<size_t>(part);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::string ResolveFileName(const std::string& name) {
    CheckBareName(name);
    const std::string& folder = FolderOf(name);
    if (&folder == &PlayerFolder) {
        PreparePlayerFolder();
    }
    const std::string exact = folder + "/" + name;
    if (Exists(exact)) {
        return exact;
    }
    if (DIR* dir = ::opendir(folder.c_str())) {
        std::string match;
        while (const dirent* entry = ::readdir(dir)) {
            if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
                match = entry->d_name;
                break;
            }
        }
        ::closedir(dir);
        if (!match.empty()) {
            return folder + "/" + match;
        }
    }
    return exact;
}

void OnInterrupted() {
    if (StopRequested()) {
        throw ProgramExit{0};
    }
}

std::vector<uint8_t> ReadFile(const std::string& name, size_t reach) {
    std::vector<uint8_t> bytes = ReadPath(ResolveFileName(name), reach);
    NoteFileRead(name, reach, bytes);
    return bytes;
}

std::vector<uint8_t> ReadRawFile(const std::string& name, size_t reach) {
    const std::string path = ResolveFileName(name);
    if (!Exists(path)) {
        // Opening for raw bytes creates a missing file, empty; made exclusively, so nothing
        // planted under the name is written through.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            NoteFileRead(name, reach, {});
            return {};
        }
        if (errno != EEXIST) {
            FileFailure("write", path, errno);
        }
        // The name is taken after all (a link to nothing, or made meanwhile): read what is there.
    }
    std::vector<uint8_t> bytes = ReadPath(path, reach);
    NoteFileRead(name, reach, bytes);
    return bytes;
}
