// Whole-file reads and names matched as the original system did, on a POSIX system; the player
// files' lock.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "platform/system/system_calls.h"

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

// Without blocking: opening a pipe for reading would wait for a writer for good. Returns -1
// only for a missing file when `missingIsQuiet`; every other failure is raised with its line.
int OpenRegularFile(const std::string& path, bool missingIsQuiet, size_t& size) {
    int fd = -1;
    while ((fd = SysOpen(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == EINTR) {
        OnInterrupted();
    }
    if (fd < 0) {
        if (missingIsQuiet && errno == ENOENT) {
            return -1;
        }
        FileFailure("read", path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        SysClose(fd, path);
        FileFailure("read", path, error);
    }
    // A folder, a pipe or a device is no file of the game, however it got its name.
    if (!S_ISREG(info.st_mode)) {
        SysClose(fd, path);
        FileFailure("read", path, S_ISDIR(info.st_mode) ? "Is a directory" : "Not a regular file",
                    kPathFileAccessError);
    }
    size = static_cast<size_t>(info.st_size);
    return fd;
}

// The file's first `reach` bytes; `longer` tells whether it goes on past them. `size` is what
// the system said the file holds, which may change while it is read.
std::string ReadOpened(int fd, const std::string& path, size_t size, size_t reach, bool& longer) {
    // Never more than the caller can use, so a huge file costs no more than a valid one; one
    // byte more tells whether there is more.
    const size_t most = reach < SIZE_MAX ? reach + 1 : reach;
    std::string bytes(std::min(most, size + 1), '\0');
    size_t got = 0;
    while (got < most) {
        if (got == bytes.size()) {
            bytes.resize(std::min(most, 2 * bytes.size() + 4096));
        }
        const ssize_t part = SysRead(fd, bytes.data() + got, bytes.size() - got, path);
        if (part < 0) {
            if (errno == EINTR) {
                OnInterrupted();
                continue;
            }
            const int error = errno;
            SysClose(fd, path);
            FileFailure("read", path, error);
        }
        if (part == 0) {
            break;
        }
        got += static_cast<size_t>(part);
    }
    SysClose(fd, path);
    longer = got > reach;
    bytes.resize(longer ? reach : got);
    return bytes;
}

}  // namespace

bool ReadRegularFile(const std::string& path, bool missingIsQuiet, size_t reach, std::string& bytes,
                     bool& longer) {
    size_t size = 0;
    const int fd = OpenRegularFile(path, missingIsQuiet, size);
    if (fd < 0) {
        return false;
    }
    bytes = ReadOpened(fd, path, size, reach, longer);
    return true;
}

std::string ResolveFileName(const std::string& name, bool prepare) {
    CheckBareName(name);
    const std::string& folder = FolderOf(name);
    if (prepare && &folder == &PlayerFolder) {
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

namespace {

// A save takes milliseconds; a game that holds the lock this long is hung, and a score is
// better saved unguarded than lost with it.
constexpr double kLockPatienceSeconds = 5.0;
// After a stop, which must end the game within a second: long enough for another game's save to
// end, short enough to leave the time for this one's and the way out.
constexpr double kLockPatienceAfterStop = 0.25;

double Seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

PlayerFilesLock::PlayerFilesLock() {
    PreparePlayerFolder();
    // A file of its own, never a player's: an advisory lock, which only other games ask for.
    const std::string path = PlayerFolder + "/.vorna.lock";
    while ((handle = SysOpen(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) < 0 &&
           errno == EINTR) {
        OnInterrupted();
    }
    if (handle < 0) {
        // Not being able to guard a save is no reason to lose it.
        ReportProblem("cannot lock " + path + ": " + std::strerror(errno) + "; saving without it");
        return;
    }
    double giveUp = Seconds() + kLockPatienceSeconds;
    while (SysLock(handle, LOCK_EX | LOCK_NB, path) != 0) {
        const int error = errno;
        // Waiting for the lock is the game's own wait, and a stop cuts it short: the score is
        // saved without the lock, and the game then ends as a stop does. The patience after
        // the stop counts from the first look after it.
        if (StopRequested()) {
            giveUp = std::min(giveUp, Seconds() + kLockPatienceAfterStop);
        }
        if (error != EINTR && (error != EWOULDBLOCK || Seconds() > giveUp)) {
            ReportProblem(
                "cannot lock " + path + ": " +
                (error == EWOULDBLOCK ? "another game keeps it locked" : std::strerror(error)) +
                "; saving without it");
            ::close(handle);
            handle = -1;
            return;
        }
        ::usleep(2000);
    }
}

PlayerFilesLock::~PlayerFilesLock() {
    if (handle >= 0) {
        // Closing lets the lock go.
        ::close(handle);
    }
}
