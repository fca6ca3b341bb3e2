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

#include "platform/platform.h"
#include "shell/errors.h"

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

std::vector<uint8_t> ReadPath(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FileFailure("read", path, errno);
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error == EISDIR) {
                FileFailure("read", path, "Is a directory", kPathFileAccessError);
            }
            FileFailure("read", path, error);
        }
        if (got == 0) {
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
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

std::vector<uint8_t> ReadFile(const std::string& name) {
    return ReadPath(ResolveFileName(name));
}

std::vector<uint8_t> ReadRawFile(const std::string& name) {
    const std::string path = ResolveFileName(name);
    if (!Exists(path)) {
        // Opening for raw bytes creates a missing file, empty.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            FileFailure("write", path, errno);
        }
        ::close(fd);
        return {};
    }
    return ReadPath(path);
}
