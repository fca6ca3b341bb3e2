// What the folders' portable part and their system parts (folders_posix.cpp,
// folders_windows.cpp) share: how the folders were chosen, and what each system does for them.
#pragma once

#include <string>

struct FolderChoice {
    bool chosen = false;
    // The player's folder is the game's own to make and fill (per-user, --save-dir or, on
    // Windows, a portable game folder), not a portable game folder of the build's, which is
    // used as it stands.
    bool playerFolderOwn = false;
    bool prepared = false;
    // A portable game folder the player may not write (unpacked where they may not, or on a
    // write-protected stick): its own vorna.ini and vorna.scr, if it holds them, become the
    // first ones of the player's folder, so the options and scores the player had there come
    // along instead of a fresh table. Empty for every other choice.
    std::string carriedFrom;
};
extern FolderChoice Folders;

// The separator of the system's paths.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// ---- folders_posix.cpp, folders_windows.cpp ------------------------------------------------
// Whether the folder has an entry of that name in any letter case.
bool HasEntry(const std::string& folder, const char* name);
// Makes the player's folder and every missing one above it, each private to the player where
// the system has that; raises the code (with its line) when it cannot be made or used.
void MakePlayerFolder(const std::string& folder);
