// Base64, standard alphabet: how a replay's bytes travel inside a JSON body to the world table
// and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes of standard base64 (padding optional at the end; nothing else, not even blanks);
// nullopt for anything else.
std::optional<std::string> DecodeBase64(std::string_view text);
// With padding.
std::string EncodeBase64(std::string_view bytes);
