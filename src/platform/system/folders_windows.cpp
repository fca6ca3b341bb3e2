// The two folders of the game on Windows: the data beside vorna.exe (or in the data folder the
// installer puts beside it), and the player's own files in %APPDATA%\Vorna, where SDL's
// preference path puts them too, unless the game folder is a portable one.
#include <shlobj.h>

#include "base/errors.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "platform/system/files_windows.h"
#include "platform/system/folder_choice.h"

namespace {

std::string Absolute(const std::string& path) {
    const std::wstring wide = WideName(path.empty() ? "." : path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (got == 0 || got >= length) {
        return path;
    }
    full.resize(got);
    // "C:\dir\" is the folder "C:\dir"; a drive's own root keeps its backslash.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        full.pop_back();
    }
    return Utf8Name(full);
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string ExecutableFolder(const std::string& executablePath) {
    if (!executablePath.empty()) {
        return ParentOf(Absolute(executablePath));
    }
    std::wstring own(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
        if (got == 0) {
            return Absolute(".");
        }
        if (got < own.size()) {
            own.resize(got);
            return ParentOf(Utf8Name(own));
        }
        own.resize(own.size() * 2);
    }
}

// %APPDATA%\Vorna: the roaming application data of the player.
std::string PerUserFolder() {
    wchar_t* roaming = nullptr;
    std::string folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming) == S_OK) {
        folder = Utf8Name(roaming) + "\\Vorna";
    }
    CoTaskMemFree(roaming);
    return folder;
}

// Whether the player may make files in the folder: the only sure answer is making one.
bool FolderWritable(const std::string& folder) {
    const std::wstring probe = WideName(folder + "\\.vorna-write-test");
    HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS;
    }
    CloseHandle(file);
    return true;
}

// Every missing folder on the way is made.
void MakeFolder(const std::string& folder) {
    size_t at = folder.find_first_of("/\\", folder.size() > 2 && folder[1] == ':' ? 3 : 1);
    for (;;) {
        const std::string sofar = at == std::string::npos ? folder : folder.substr(0, at);
        if (!CreateDirectoryW(WideName(sofar).c_str(), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
                SystemFileFailure("create", sofar, error);
            }
        }
        if (at == std::string::npos) {
            break;
        }
        at = folder.find_first_of("/\\", at + 1);
    }
    const DWORD attributes = AttributesOf(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        SystemFileFailure("create", folder, GetLastError());
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        FileFailure("create", folder, "Not a directory", kPathNotFound);
    }
}

}  // namespace

// The system ignores letter case itself.
bool HasEntry(const std::string& folder, const char* name) {
    return AttributesOf(folder + "\\" + name) != INVALID_FILE_ATTRIBUTES;
}

void MakePlayerFolder(const std::string& folder) {
    MakeFolder(folder);
}

void ChooseFolders(const std::string& executablePath, const std::string& dataDirOption,
                   const std::string& saveDirOption) {
    Folders.chosen = true;
    Folders.prepared = false;
    Folders.carriedFrom.clear();
    const std::string gameFolder = ExecutableFolder(executablePath);
    bool dataFromGameFolder = true;
    if (!dataDirOption.empty()) {
        DataFolder = Absolute(dataDirOption);
    } else if (HasEntry(gameFolder, "vorna.pce")) {
        DataFolder = gameFolder;
    } else {
        DataFolder = gameFolder + "\\data";
        dataFromGameFolder = false;
    }
    if (!saveDirOption.empty()) {
        PlayerFolder = Absolute(saveDirOption);
        Folders.playerFolderOwn = true;
        return;
    }
    // A portable game folder: the zip's carries portable.txt and none of the player's files, so
    // a newer zip unpacked over it replaces the program and the data and leaves the settings
    // and scores as they are; the game makes them at its first start. A folder whose own
    // vorna.ini made it portable before keeps playing so. One the player may not write keeps
    // their files in %APPDATA%\Vorna instead, starting from the folder's own.
    const bool portable = dataFromGameFolder && (HasEntry(DataFolder, "portable.txt") ||
                                                 HasEntry(DataFolder, "vorna.ini"));
    if (portable && FolderWritable(DataFolder)) {
        PlayerFolder = DataFolder;
        Folders.playerFolderOwn = true;
        return;
    }
    if (portable) {
        Folders.carriedFrom = DataFolder;
    }
    PlayerFolder = PerUserFolder();
    Folders.playerFolderOwn = !PlayerFolder.empty();
    if (PlayerFolder.empty()) {
        PlayerFolder = DataFolder;  // no profile at all: the data folder is the last resort
    }
}

std::string FolderRules() {
    return "  The data is read from the program's own folder when it holds it, else from\n"
           "  the data folder beside it (as the installer lays it out). The settings\n"
           "  (vorna.ini), the scores (vorna.scr) and screenshots are kept in\n"
           "  %APPDATA%\\Vorna, or beside the program in a writable game folder that\n"
           "  holds portable.txt or its own vorna.ini (as the zip unpacks it). Such a\n"
           "  folder that may not be written gives its vorna.ini and vorna.scr to a new\n"
           "  %APPDATA%\\Vorna.\n";
}
