// vorna-replay --send: a replay sent to a world table (vorna-rank), the answer said in words.
#pragma once

#include <string>

// The exit statuses of a send.
constexpr int kSendKept = 0;        // kept as a new entry, or kept already
constexpr int kSendMisuse = 2;      // a wrong command line: no name, a URL that is no table's
constexpr int kSendRefused = 3;     // the table refused the game (the reason is printed)
constexpr int kSendNoAnswer = 4;    // no table answered as a table does (none there, busy)
constexpr int kSendUnreadable = 5;  // FILE cannot be read, or is longer than any replay

// Sends the replay in `file` under `name` to the table at `url` (http://HOST[:PORT][/PATH] or
// https://...); prints what the table said and returns one of the statuses above.
int SendReplay(const std::string& url, const std::string& file, const std::string& name);
