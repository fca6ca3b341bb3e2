// The two folders of the game, on every system: which names live in the player's folder, the
// player's folder made with its first files, and the folders as --help names them.
#include <string>

#include "base/errors.h"
#include "base/player_defaults.h"
#include "platform/platform.h"
#include "platform/system/files.h"
#include "platform/system/folder_choice.h"

std::string DataFolder = ".";
std::string PlayerFolder = ".";
FolderChoice Folders;

namespace {

void ChooseIfNobodyDid() {
    if (!Folders.chosen) {
        ChooseFolders("", "", "");
    }
}

// Names of the game's files are matched as the original system did, without regard to the
// letter case of A to Z.
bool SameLetters(const std::string& name, const char* other) {
    size_t i = 0;
    for (; i < name.size() && other[i] != '\0'; ++i) {
        const auto lower = [](char ch) {
            return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        };
        if (lower(name[i]) != lower(other[i])) {
            return false;
        }
    }
    return i == name.size() && other[i] == '\0';
}

// The first content of a player's file: the player's own from the folder they were carried
// from when it is there whole, else the fresh one. Read as every file is (a regular file only,
// never past its reach); one that goes on past it is left where it is.
std::string FirstContent(const char* bareName, const std::string& fresh) {
    if (Folders.carriedFrom.empty()) {
        return fresh;
    }
    const std::string path = Folders.carriedFrom + kPathSeparator + bareName;
    std::string bytes;
    bool longer = false;
    if (!ReadRegularFile(path, true, kLongestFile, bytes, longer) || longer) {
        return fresh;
    }
    return bytes;
}

}  // namespace

void UseOneFolder(const std::string& folder) {
    Folders.chosen = true;
    Folders.playerFolderOwn = false;
    Folders.prepared = false;
    DataFolder = folder;
    PlayerFolder = folder;
}

bool IsPlayerFileName(const std::string& bareName) {
    for (const char* name : {"vorna.ini", "vorna.scr", "desktop.ini", "gamecontrollerdb.txt"}) {
        if (SameLetters(bareName, name)) {
            return true;
        }
    }
    // The replays of the player's games.
    return bareName.size() > 4 && SameLetters(bareName.substr(bareName.size() - 4), ".vrp");
}

const std::string& FolderOf(const std::string& bareName) {
    ChooseIfNobodyDid();
    return IsPlayerFileName(bareName) ? PlayerFolder : DataFolder;
}

void PreparePlayerFolder() {
    ChooseIfNobodyDid();
    if (!Folders.playerFolderOwn || Folders.prepared) {
        return;
    }
    // Set first: the saves below open player's files, which come back here.
    Folders.prepared = true;
    try {
        MakePlayerFolder(PlayerFolder);
        // The game needs both files before it first reads them; a player who deletes one gets
        // a fresh one on the next start.
        if (!HasEntry(PlayerFolder, "vorna.ini")) {
            ReplaceFile("vorna.ini", FirstContent("vorna.ini", DefaultSettingsFile()));
        }
        if (!HasEntry(PlayerFolder, "vorna.scr")) {
            ReplaceFile("vorna.scr", FirstContent("vorna.scr", EmptyScoreFile()));
        }
    } catch (const VornaError&) {
        // Tried again by the next file: each one that needs the folder fails for its real
        // reason, not as a file missing from a folder that was never made.
        Folders.prepared = false;
        throw;
    }
}

std::string PlayerPath(const std::string& bareName) {
    try {
        PreparePlayerFolder();
    } catch (const VornaError&) {
        // Already said on standard error; the caller's own write reports its failure.
    }
    return PlayerFolder + kPathSeparator + bareName;
}

std::string DescribeFolders() {
    ChooseIfNobodyDid();
    // A folder's name may hold any byte but the separator; none of them may act on the
    // terminal.
    return "data files:  " + EscapedText(DataFolder) +
           "\nyour files:  " + EscapedText(PlayerFolder) + "\n";
}
