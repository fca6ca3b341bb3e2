// The system calls the file layer makes, each through one small function of its own, so that a
// test can see them in their order and make any of them fail as the system would (a full disk
// at the flush, an interrupted write, a rename the folder refuses).
#pragma once

#include <sys/types.h>

#include <string>

// Called before every call below with the call's name ("open", "write", "fsync", "rename",
// ...) and the path it concerns (for a descriptor, the path it was opened with). Zero lets the
// call happen; any other value is an errno the call then fails with, without being made. Left
// empty except by tests.
using SystemCallHook = int (*)(const char* call, const std::string& path);
extern SystemCallHook WatchSystemCalls;

int SysOpen(const std::string& path, int flags, mode_t mode = 0);
// mkostemp: `pattern` ends in XXXXXX, which is replaced by the name made.
int SysMakeTemporary(std::string& pattern, int flags);
ssize_t SysRead(int fd, void* buffer, size_t size, const std::string& path);
ssize_t SysWrite(int fd, const void* buffer, size_t size, const std::string& path);
int SysFsync(int fd, const std::string& path);
int SysClose(int fd, const std::string& path);
int SysFchmod(int fd, mode_t mode, const std::string& path);
int SysFchown(int fd, uid_t owner, gid_t group, const std::string& path);
int SysRename(const std::string& from, const std::string& to);
// Gives `from` the name `to` only while nothing else has that name (EEXIST otherwise).
int SysRenameNoReplace(const std::string& from, const std::string& to);
int SysUnlink(const std::string& path);
int SysMkdir(const std::string& path, mode_t mode);
// flock
int SysLock(int fd, int operation, const std::string& path);
