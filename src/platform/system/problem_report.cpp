// What the program says on standard error when something goes wrong, made safe to show.
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

// The game's own last lines, the newest last: a program started from a desktop's menu may have
// no standard error that leads anywhere (on Windows none at all), so its error box shows these.
constexpr size_t kKeptLines = 6;
std::deque<std::string> keptLines;

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes there are none (or
// one of the C1 controls, which some terminals act on).
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and numbers past Unicode are no text either.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
        (code >= 0x80 && code <= 0x9F)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string EscapedText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const unsigned char ch = static_cast<unsigned char>(text[at]);
        if (ch >= 0x20 && ch < 0x7F) {
            shown.push_back(static_cast<char>(ch));
            ++at;
            continue;
        }
        if (const size_t length = Utf8Length(text, at); length > 0) {
            shown.append(text.substr(at, length));
            at += length;
            continue;
        }
        switch (ch) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default: {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02x", ch);
                shown += escape;
            }
        }
        ++at;
    }
    return shown;
}

void ReportProblem(std::string_view text) {
    const std::string line = "vorna: " + EscapedText(text);
    keptLines.push_back(line);
    if (keptLines.size() > kKeptLines) {
        keptLines.pop_front();
    }
    const std::string written = line + "\n";  // one write: whole beside other programs' lines
    std::fwrite(written.data(), 1, written.size(), stderr);
    std::fflush(stderr);
}

std::vector<std::string> RecentProblemLines() {
    return {keptLines.begin(), keptLines.end()};
}
