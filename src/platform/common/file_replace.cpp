// Replacing a file whole and atomically: a temporary file of its own beside the real file,
// flushed, then renamed over it, so a failed or killed save leaves the previous file intact.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/common/files.h"
#include "platform/platform.h"
#include "base/errors.h"

namespace {

constexpr int kMostLinks = 40;  // as many as the system itself follows
// A save takes milliseconds; a temporary file this old was left by a save that was killed.
constexpr time_t kStaleSeconds = 60;

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The file a name stands for: a linked vorna.ini is the player's way of keeping it elsewhere,
// so the link stays and its target (which may not exist yet) is what gets replaced.
std::string FollowLinks(const std::string& named) {
    std::string path = named;
    for (int step = 0; step < kMostLinks; ++step) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0) {
            FileFailure("write", path, errno);
        }
        target[length] = '\0';
        path = target[0] == '/' ? std::string(target) : ParentOf(path) + "/" + target;
    }
    FileFailure("write", named, ELOOP);
}

// ".vorna.scr.Ab3dE9": the name a save of vorna.scr gives its temporary file.
bool IsTemporaryOf(const char* entry, const std::string& base) {
    if (std::strlen(entry) != base.size() + 8 || entry[0] != '.' ||
        std::strncmp(entry + 1, base.c_str(), base.size()) != 0 || entry[base.size() + 1] != '.') {
        return false;
    }
    for (const char* ch = entry + base.size() + 2; *ch; ++ch) {
        if (!std::isalnum(static_cast<unsigned char>(*ch))) {
            return false;
        }
    }
    return true;
}

// A save killed between making its temporary file and renaming it leaves the temporary behind;
// the next save clears away every such file in its folder, of whichever file it was saving, so
// kills during saves of different files never pile up. A fresh one may be another game's save
// in progress and is left alone. Removing never follows a link.
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        // ".NAME.Ab3dE9" beside a file NAME is a temporary of a save of NAME.
        const size_t length = std::strlen(entry->d_name);
        if (length < 9) {
            continue;
        }
        const std::string base(entry->d_name + 1, length - 8);
        struct stat info {};
        struct stat saved {};
        if (IsTemporaryOf(entry->d_name, base) &&
            ::fstatat(::dirfd(dir), base.c_str(), &saved, AT_SYMLINK_NOFOLLOW) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            now - info.st_mtime > kStaleSeconds) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void ReplaceFile(const std::string& name, std::string_view content) {
    const std::string path = FollowLinks(ResolveFileName(name));
    const std::string folder = ParentOf(path);
    struct stat old {};
    const bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        FileFailure("write", path, errno);
    }
    mode_t mode = NewFileMode();
    if (exists) {
        // Renaming over a folder, a pipe or a device would put a file where none belongs.
        if (!S_ISREG(old.st_mode)) {
            FileFailure("write", path, "Not a regular file", kPathFileAccessError);
        }
        // A file without any write permission was protected on purpose and stays as it is,
        // even for root. Otherwise the real user must be allowed to write the file itself:
        // the right to rename in its folder is not enough.
        if ((old.st_mode & 0222) == 0) {
            FileFailure("write", path, EACCES);
        }
        if (::access(path.c_str(), W_OK) != 0) {
            FileFailure("write", path, errno);
        }
        mode = old.st_mode & 07777;
    }
    RemoveStaleTemporaries(folder);
    // A name of its own, made exclusively: nothing planted in the folder is ever written
    // through.
    std::string temporary = folder + "/." + BaseOf(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        FileFailure("write", path, errno);
    }
    // The player is told about the file that was to be replaced, not the temporary one.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        FileFailure("write", path, error);
    };
    if (::fchmod(fd, mode) != 0) {
        fail(errno);
    }
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; an ordinary player's file is theirs anyway.
        }
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t put = ::write(fd, content.data() + written, content.size() - written);
        if (put < 0) {
            if (errno == EINTR) {
                OnInterrupted();
                continue;
            }
            fail(errno);
        }
        written += static_cast<size_t>(put);
    }
    // The new content must be on the disk before it takes the old file's place.
    if (::fsync(fd) != 0) {
        fail(errno);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        FileFailure("write", path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        FileFailure("write", path, error);
    }
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
