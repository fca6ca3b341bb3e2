// Where the game's files live, and how the system's errors become the game's error codes.
#pragma once

#include <cstdint>
#include <string>

// The directory that bare file names refer to: "." for the game, a scratch folder in tests.
extern std::string FileDirectory;

// Maps an errno value of a failed file operation to the game's error code.
int16_t ErrorCodeFromErrno(int error);

// The path a bare name opens: the exact name when it exists, else an entry of the directory
// that matches it without regard to letter case, else the exact name.
std::string ResolveFileName(const std::string& name);
