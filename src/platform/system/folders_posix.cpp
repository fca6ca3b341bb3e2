// The two folders of the game on a POSIX system: where the data and the player's files are
// found, and how the player's folder is made.
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "platform/system/folder_choice.h"
#include "platform/system/system_calls.h"

namespace {

namespace fs = std::filesystem;

// The player has no home at all: the player's folder is a private one among the temporary
// files, which must be the player's own and no one else's.
bool playerFolderHomeless = false;

// Whether the folder has an entry of that name in any letter case.
bool HasEntryHere(const std::string& folder, const char* name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string Absolute(const std::string& path) {
    std::error_code ignored;
    std::string result = fs::absolute(path, ignored).lexically_normal().string();
    // "dir/" normalises to "dir/"; the folder's name is wanted without it.
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

// The folder of the executable's real file: links (a launcher in /usr/games, say) are followed
// so that an installed tree finds its data wherever it has been moved.
std::string ExecutableFolder(const std::string& executablePath) {
    char real[PATH_MAX];
    if (executablePath.empty()) {
        const ssize_t length = ::readlink("/proc/self/exe", real, sizeof real - 1);
        if (length > 0) {
            real[length] = '\0';
            return fs::path(real).parent_path().string();
        }
        return Absolute(".");
    }
    if (::realpath(executablePath.c_str(), real)) {
        return fs::path(real).parent_path().string();
    }
    return fs::path(Absolute(executablePath)).parent_path().string();
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The player's home: HOME, else the user database's. A home that is not there is none (the
// database's /nonexistent for a system user): the game makes folders in a home, never the home
// itself.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/' && IsFolder(home)) {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid());
        user && user->pw_dir && user->pw_dir[0] == '/' && IsFolder(user->pw_dir)) {
        return user->pw_dir;
    }
    return "";
}

// $XDG_DATA_HOME/vorna; a relative XDG_DATA_HOME is ignored, as the base-directory rules say.
// Empty when the player has no home at all (no HOME, and a user without a home folder).
std::string PerUserFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return Absolute(std::string(xdg) + "/vorna");
    }
    const std::string home = HomeFolder();
    return home.empty() ? "" : Absolute(home + "/.local/share/vorna");
}

// For a player without a home: vorna-UID in $TMPDIR (an absolute one), else in /tmp. It lasts
// as long as the system keeps its temporary files, which is more than nowhere.
std::string HomelessFolder() {
    std::string temporary = "/tmp";
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && tmpdir[0] == '/') {
        temporary = tmpdir;
    }
    return Absolute(temporary + "/vorna-" + std::to_string(::getuid()));
}

// A folder among everyone's temporary files is used only when it is the player's own and
// nobody else may change it: another user could have made it first, with links planted in it.
void CheckHomelessFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        FileFailure("use", folder, errno);
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 022) != 0) {
        FileFailure("use", folder, "Not a private folder of your own", kPermissionDenied);
    }
}

// mkdir -p, each new folder private to the player.
void MakeFolder(const std::string& folder) {
    std::string sofar;
    size_t at = 0;
    while (at != std::string::npos) {
        const size_t next = folder.find('/', at + 1);
        sofar = folder.substr(0, next);
        at = next;
        if (sofar.empty() || sofar == "/") {
            continue;
        }
        if (SysMkdir(sofar, 0700) != 0 && errno != EEXIST) {
            FileFailure("create", sofar, errno);
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        FileFailure("create", folder, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        FileFailure("create", folder, ENOTDIR);
    }
}

}  // namespace

bool HasEntry(const std::string& folder, const char* name) {
    return HasEntryHere(folder, name);
}

void MakePlayerFolder(const std::string& folder) {
    MakeFolder(folder);
    if (playerFolderHomeless) {
        CheckHomelessFolder(folder);
    }
}

void ChooseFolders(const std::string& executablePath, const std::string& dataDirOption,
                   const std::string& saveDirOption) {
    Folders.chosen = true;
    Folders.prepared = false;
    Folders.carriedFrom.clear();
    playerFolderHomeless = false;
    const std::string gameFolder = ExecutableFolder(executablePath);
    bool dataFromGameFolder = true;
    if (!dataDirOption.empty()) {
        DataFolder = Absolute(dataDirOption);
    } else if (HasEntry(gameFolder, "vorna.pce")) {
        DataFolder = gameFolder;
    } else {
        DataFolder = Absolute(gameFolder + "/../share/vorna");
        dataFromGameFolder = false;
    }
    if (!saveDirOption.empty()) {
        PlayerFolder = Absolute(saveDirOption);
        Folders.playerFolderOwn = true;
        return;
    }
    // access() asks as the real user, who is the player even in a set-id program.
    if (dataFromGameFolder && ::access(DataFolder.c_str(), W_OK) == 0 &&
        HasEntry(DataFolder, "vorna.ini")) {
        PlayerFolder = DataFolder;
        Folders.playerFolderOwn = false;
        return;
    }
    PlayerFolder = PerUserFolder();
    Folders.playerFolderOwn = true;
    if (PlayerFolder.empty()) {
        PlayerFolder = HomelessFolder();
        playerFolderHomeless = true;
    }
}

std::string FolderRules() {
    return "  The data is read from the program's own folder when it holds it, else from\n"
           "  share/vorna beside the program's bin folder. The settings (vorna.ini), the\n"
           "  scores (vorna.scr) and screenshots are kept in $XDG_DATA_HOME/vorna (by\n"
           "  default ~/.local/share/vorna), or beside the program in a writable game\n"
           "  folder that holds its own vorna.ini.\n";
}
