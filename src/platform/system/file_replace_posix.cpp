// Writing a file whole and atomically: a temporary file of its own beside the real file,
// flushed, then renamed over it, so a failed or killed save leaves the previous file intact.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"
#include "platform/system/files.h"
#include "platform/system/system_calls.h"

namespace {

constexpr int kMostLinks = 40;  // as many as the system itself follows
// A save takes milliseconds; a temporary file this old was left by a save that was killed.
constexpr time_t kStaleSeconds = 60;
// The numbered names a new file tries before it gives up: far more pictures than anyone takes
// in one second.
constexpr int kMostNumbers = 1000;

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

// ".NAME.vorna-save-Ab3dE9": a temporary file of a save of NAME. The marker is the game's own,
// so a player's ".notes.txt.backup" never looks like one.
bool IsTemporary(const char* entry) {
    const size_t length = std::strlen(entry);
    const size_t marker = std::strlen(kTemporaryMarker);
    if (entry[0] != '.' || length < 1 + 1 + marker + 6) {
        return false;
    }
    const char* suffix = entry + length - 6;
    if (std::strncmp(suffix - marker, kTemporaryMarker, marker) != 0) {
        return false;
    }
    for (const char* ch = suffix; *ch; ++ch) {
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
        struct stat info {};
        if (IsTemporary(entry->d_name) &&
            ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(info.st_mode) && now - info.st_mtime > kStaleSeconds) {
            SysUnlink(folder + "/" + entry->d_name);
        }
    }
    ::closedir(dir);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What a file written whole takes over from the file it replaces.
struct Keep {
    mode_t mode = NewFileMode();
    bool owner = false;  // give the new file the old one's owner and group
    uid_t uid = 0;
    gid_t gid = 0;
};

// The content in a new temporary file beside `path`, flushed to the disk; returns the
// temporary's path. Failures are told about `path`, the file the player knows, and leave no
// temporary behind.
std::string WriteTemporary(const std::string& path, std::string_view content, const Keep& keep) {
    const std::string folder = ParentOf(path);
    RemoveStaleTemporaries(folder);
    // Over a file-size limit (ulimit -f) the system would end the game on the spot with
    // SIGXFSZ, its temporary half written; ignored, the write fails with EFBIG instead, which
    // is a full disk to the player.
    std::signal(SIGXFSZ, SIG_IGN);
    // A name of its own, made exclusively: nothing planted in the folder is ever written
    // through.
    std::string temporary = folder + "/." + BaseOf(path) + kTemporaryMarker + "XXXXXX";
    const int fd = SysMakeTemporary(temporary, O_CLOEXEC);
    if (fd < 0) {
        FileFailure("write", path, errno);
    }
    auto fail = [&](int error) {
        SysClose(fd, temporary);
        SysUnlink(temporary);
        FileFailure("write", path, error);
    };
    // A stop that breaks off the save ends the program, without a half-written temporary.
    auto interrupted = [&] {
        if (StopRequested()) {
            SysClose(fd, temporary);
            SysUnlink(temporary);
        }
        OnInterrupted();
    };
    if (SysFchmod(fd, keep.mode, temporary) != 0) {
        fail(errno);
    }
    if (keep.owner && SysFchown(fd, keep.uid, keep.gid, temporary) != 0) {
        // Only root may give a file away; an ordinary player's file is theirs anyway.
    }
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t put =
            SysWrite(fd, content.data() + written, content.size() - written, temporary);
        if (put < 0) {
            if (errno == EINTR) {
                interrupted();
                continue;
            }
            fail(errno);
        }
        written += static_cast<size_t>(put);
    }
    // The new content must be on the disk before it takes the old file's place.
    while (SysFsync(fd, temporary) != 0) {
        if (errno != EINTR) {
            fail(errno);
        }
        interrupted();
    }
    if (SysClose(fd, temporary) != 0) {
        const int error = errno;
        SysUnlink(temporary);
        FileFailure("write", path, error);
    }
    return temporary;
}

// The rename itself on the disk too.
void FlushFolder(const std::string& folder) {
    if (const int dir = SysOpen(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        SysFsync(dir, folder);
        SysClose(dir, folder);
    }
}

}  // namespace

namespace {

// `linksFollowed`: a link under the name stands for its target, which is replaced; otherwise
// the link itself is replaced by the file.
// `told`: the bare name the recorder is told of once the new content is on the disk, before
// it takes the old file's place.
void ReplacePath(const std::string& named, std::string_view content, bool linksFollowed,
                 const std::string* told = nullptr) {
    const std::string path = linksFollowed ? FollowLinks(named) : named;
    struct stat old {};
    bool exists = ::lstat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        FileFailure("write", path, errno);
    }
    if (exists && !linksFollowed && S_ISLNK(old.st_mode)) {
        exists = false;  // the new file takes the link's place, as a file of its own
    }
    Keep keep;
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
        keep.mode = old.st_mode & 07777;
        keep.owner = old.st_uid != ::geteuid() || old.st_gid != ::getegid();
        keep.uid = old.st_uid;
        keep.gid = old.st_gid;
    }
    const std::string temporary = WriteTemporary(path, content, keep);
    if (told != nullptr) {
        NoteFileWriting(*told, content);
    }
    if (SysRename(temporary, path) != 0) {
        const int error = errno;
        SysUnlink(temporary);
        FileFailure("write", path, error);
    }
    FlushFolder(ParentOf(path));
}

}  // namespace

void ReplaceFile(const std::string& name, std::string_view content) {
    ReplacePath(ResolveFileName(name), content, true, &name);
    NoteFileWritten(name, content);
}

void ReplaceOwnFile(const std::string& bareName, std::string_view content) {
    ReplacePath(ResolveFileName(bareName), content, false);
}

void RemovePlayerFile(const std::string& bareName) {
    const std::string path = ResolveFileName(bareName);
    if (SysUnlink(path) != 0 && errno != ENOENT) {
        FileFailure("remove", path, errno);
    }
    FlushFolder(ParentOf(path));
}

void MovePlayerFile(const std::string& from, const std::string& to) {
    const std::string source = ResolveFileName(from);
    const std::string target = ResolveFileName(to);
    if (SysRename(source, target) != 0) {
        FileFailure("move", source, errno);
    }
    FlushFolder(ParentOf(target));
}

std::string WriteNewPlayerFile(const std::string& stem, const std::string& suffix,
                               std::string_view content) {
    PreparePlayerFolder();
    const std::string first = PlayerFolder + "/" + stem + suffix;
    const std::string temporary = WriteTemporary(first, content, Keep{});
    for (int number = 1; number <= kMostNumbers; ++number) {
        const std::string path =
            number == 1 ? first : PlayerFolder + "/" + stem + "-" + std::to_string(number) + suffix;
        if (SysRenameNoReplace(temporary, path) == 0) {
            FlushFolder(PlayerFolder);
            return path;
        }
        if (errno != EEXIST) {
            const int error = errno;
            SysUnlink(temporary);
            FileFailure("write", path, error);
        }
    }
    SysUnlink(temporary);
    FileFailure("write", first, EEXIST);
}
