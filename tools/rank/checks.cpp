// The checks of what a client sends.
#include "checks.h"

#include <cstdio>

#include "platform/replay/replay.h"

namespace {

// One UTF-8 sequence from `at`: its code point, or -1 for a malformed, overlong or surrogate
// sequence.
int32_t TakeCodePoint(std::string_view text, size_t& at) {
    // The caller makes sure `at` is inside the text. The cast matters where char is signed: a byte
    // from 0x80 up would be negative there and pass for ASCII below.
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = 0;
    int32_t point = 0;
    int32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        point = lead & 0x1F;
        // The smallest code point that needs this many bytes. C0 AF would decode to 0x2F, which is
        // under 0x80, so the check after the loop refuses it as overlong.
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        point = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        point = lead & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte with no lead before it (0x80 to 0xBF), or a byte from 0xF8 up.
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size()) {
            return -1;
        }
        const auto next = static_cast<uint8_t>(text[at++]);
        if ((next & 0xC0) != 0x80) {
            return -1;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = (point << 6) | (next & 0x3F);
    }
    if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return -1;
    }
    return point;
}

// Control characters, and the marks that change how the text around them is shown without
// being seen: a name must look like what it is.
bool IsHiddenMark(int32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0xAD ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
           (point >= 0x2060 && point <= 0x206F) || point == 0xFEFF ||
           (point >= 0xFFF9 && point <= 0xFFFB) || (point >= 0xE0000 && point <= 0xE007F);
}

}  // namespace

std::string CheckedName(std::string_view sent, std::string& problem) {
    problem.clear();
    size_t first = 0;
    size_t end = sent.size();
    // Only plain spaces are cut; a tab at either end stays and is refused below as a control
    // character.
    while (first < end && sent[first] == ' ') {
        ++first;
    }
    while (end > first && sent[end - 1] == ' ') {
        --end;
    }
    const std::string_view name = sent.substr(first, end - first);
    if (name.empty()) {
        problem = "the name is empty";
        return "";
    }
    size_t characters = 0;
    size_t at = 0;
    while (at < name.size()) {
        // Moves `at` on by at least one byte even when it fails, so the loop ends.
        const int32_t point = TakeCodePoint(name, at);
        if (point < 0) {
            problem = "the name is not UTF-8 text";
            return "";
        }
        if (IsHiddenMark(point)) {
            problem = "the name holds a control character";
            return "";
        }
        // Counted as they are read, so a long name costs no more than its first characters.
        if (++characters > kLongestPlayerName) {
            problem =
                "the name is longer than " + std::to_string(kLongestPlayerName) + " characters";
            return "";
        }
    }
    return std::string(name);
}

bool IsEntryId(std::string_view id) {
    // With the length fixed and only these digits let through, an id holds no slash, dot or quote.
    if (id.size() != 16) {
        return false;
    }
    for (const char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string EntryIdOf(std::string_view replay) {
    // Sixteen digits and the closing NUL. The zero padding and lowercase digits of the format keep
    // each id in the form IsEntryId accepts.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(Digest64(replay.data(), replay.size())));
    return text;
}

std::string PagePathOf(std::string_view path) {
    if (path.empty() || path[0] != '/') {
        return "";
    }
    std::string relative(path.substr(1));
    // "/" becomes "index.html" and "/a/" becomes "a/index.html"; "//" becomes "/index.html", whose
    // empty first segment is refused below.
    if (relative.empty() || relative.back() == '/') {
        relative += "index.html";
    }
    size_t start = 0;
    while (start <= relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            slash = relative.size();
        }
        const std::string_view segment = std::string_view(relative).substr(start, slash - start);
        // The first character alone rules out ".", ".." and hidden names, while "a..b" passes. The
        // length 2 is given because the literal would otherwise end at its NUL, leaving only the
        // backslash to look for.
        if (segment.empty() || segment[0] == '.' ||
            segment.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) {
            return "";
        }
        start = slash + 1;
    }
    return relative;
}
