// What a client sends, checked before anything else sees it: the player's name, an entry's id,
// a page path (the replay's base64: base/base64.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/base64.h"

// The most characters of a name once its blanks at either end are cut: as the game's own name
// entry allows.
constexpr size_t kLongestPlayerName = 20;

// The name as kept ("" when it is refused, with `problem` saying why, in words for the player):
// UTF-8 of at most kLongestPlayerName characters, at least one, no control characters (C0, DEL,
// C1) and none of the invisible marks that turn or hide text (bidirectional overrides, zero-width
// joiners and the like). Markup is text like any other: it is escaped wherever it is shown.
std::string CheckedName(std::string_view sent, std::string& problem);

// Whether `id` is an entry's id: exactly 16 lowercase hexadecimal digits.
bool IsEntryId(std::string_view id);
// The id of a replay: 16 lowercase hex digits of the digest of its bytes.
std::string EntryIdOf(std::string_view replay);

// The file under the page's folder that a request's (already decoded) path names, as a path
// relative to that folder ("index.html" for "/"); "" when the path may name nothing there: a
// segment that is "..", ".", hidden (".x"), empty in the middle, or holds a backslash or a NUL.
std::string PagePathOf(std::string_view path);
