// Asking the player's name for a new high score, read as one input field of a typed line.
#include <optional>
#include <string>

#include "display/display.h"
#include "frontend/frontend.h"
#include "platform/platform.h"

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// The name the line holds as one field, or nothing when more than one field was typed.
std::optional<std::string> NameFromLine(const std::string& line) {
    size_t at = 0;
    while (at < line.size() && IsBlank(line[at])) {
        ++at;
    }
    std::string name;
    size_t rest = line.size();
    if (at < line.size() && line[at] == '"') {
        // A quoted name may hold commas and blanks; a missing closing quote ends at the line.
        const size_t close = line.find('"', at + 1);
        if (close == std::string::npos) {
            name = line.substr(at + 1);
        } else {
            name = line.substr(at + 1, close - at - 1);
            rest = close + 1;
        }
    } else {
        const size_t comma = line.find(',', at);
        name = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (comma != std::string::npos) {
            rest = comma;
        }
        const size_t last = name.find_last_not_of(' ');
        name.erase(last == std::string::npos ? 0 : last + 1);
    }
    for (size_t i = rest; i < line.size(); ++i) {
        if (!IsBlank(line[i])) {
            return std::nullopt;
        }
    }
    return name;
}

}  // namespace

std::string EnterName() {
    LoadScreen(8);
    SetPalette(1);
    // In the colour the game-over box left.
    SetTextPosition(1, 3);
    PrintText("You made it on the high scores list!", true);
    SetTextPosition(2, 3);
    PrintText("Please enter your name:", true);
    SetTextPosition(3, 3);
    PrintText("-> ", false);
    std::optional<std::string> name = NameFromLine(ReadLine());
    while (!name) {
        PrintText("", true);
        PrintText("Redo from start", true);
        PrintText("-> ", false);
        name = NameFromLine(ReadLine());
    }
    if (name->size() > 20) {
        name->resize(20);
    }
    return *name;
}
