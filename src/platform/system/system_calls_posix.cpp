// The file layer's system calls, each asking the test's hook first.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/system_calls.h"

SystemCallHook WatchSystemCalls = nullptr;

namespace {

// True when the test's hook makes the call fail; errno is then its error.
bool Refused(const char* call, const std::string& path) {
    if (WatchSystemCalls == nullptr) {
        return false;
    }
    const int error = WatchSystemCalls(call, path);
    if (error == 0) {
        return false;
    }
    errno = error;
    return true;
}

}  // namespace

int SysOpen(const std::string& path, int flags, mode_t mode) {
    return Refused("open", path) ? -1 : ::open(path.c_str(), flags, mode);
}

int SysMakeTemporary(std::string& pattern, int flags) {
    return Refused("mkostemp", pattern) ? -1 : ::mkostemp(pattern.data(), flags);
}

ssize_t SysRead(int fd, void* buffer, size_t size, const std::string& path) {
    return Refused("read", path) ? -1 : ::read(fd, buffer, size);
}

ssize_t SysWrite(int fd, const void* buffer, size_t size, const std::string& path) {
    return Refused("write", path) ? -1 : ::write(fd, buffer, size);
}

int SysFsync(int fd, const std::string& path) {
    return Refused("fsync", path) ? -1 : ::fsync(fd);
}

int SysClose(int fd, const std::string& path) {
    if (Refused("close", path)) {
        ::close(fd);  // a failed close has closed the descriptor all the same
        return -1;
    }
    return ::close(fd);
}

int SysFchmod(int fd, mode_t mode, const std::string& path) {
    return Refused("fchmod", path) ? -1 : ::fchmod(fd, mode);
}

int SysFchown(int fd, uid_t owner, gid_t group, const std::string& path) {
    return Refused("fchown", path) ? -1 : ::fchown(fd, owner, group);
}

int SysRename(const std::string& from, const std::string& to) {
    return Refused("rename", to) ? -1 : ::rename(from.c_str(), to.c_str());
}

int SysRenameNoReplace(const std::string& from, const std::string& to) {
    if (Refused("rename", to)) {
        return -1;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
    // A folder that cannot rename without replacing: a second name, which never replaces
    // either, and then the first one goes.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

int SysUnlink(const std::string& path) {
    return Refused("unlink", path) ? -1 : ::unlink(path.c_str());
}

int SysMkdir(const std::string& path, mode_t mode) {
    return Refused("mkdir", path) ? -1 : ::mkdir(path.c_str(), mode);
}

int SysLock(int fd, int operation, const std::string& path) {
    return Refused("flock", path) ? -1 : ::flock(fd, operation);
}
