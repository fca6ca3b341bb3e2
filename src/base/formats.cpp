// Number and string formats shared by the console, the graphics text and the text files.
#include "base/formats.h"

#include <cmath>
#include <cstdlib>

#include "base/errors.h"

// The sign is printed apart from the digits, so 5 gives " 5 " and -5 gives "-5 ".
std::string NumberText(int32_t value) {
    const std::string digits = std::to_string(std::labs(static_cast<long>(value)));
    return (value < 0 ? "-" : " ") + digits + " ";
}

std::string FieldText(int32_t value, int width) {
    const std::string text = std::to_string(value);
    // The minus sign counts towards the width: -12 in a field of 2 comes out as "%-12".
    if (static_cast<int>(text.size()) > width) {
        return "%" + text;
    }
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string NameField(std::string_view text) {
    std::string field(text.substr(0, 20));
    field.resize(20, ' ');
    return field;
}

int16_t CheckedInt16(double value) {
    // Written as a negated range test so that NaN, which fails every comparison, raises the error
    // too. A fraction in range is cut towards zero: 12.7 becomes 12.
    if (!(value >= -32768.0 && value <= 32767.0)) {
        RaiseError(kOverflow);
    }
    return static_cast<int16_t>(value);
}

void TextWriter::NextZone() {
    const size_t column = content.size() - lineStart;
    // Adds 1 to 14 blanks: column 3 gets 11, while column 14, already on a zone start, gets a full
    // 14.
    content.append(14 - column % 14, ' ');
}

void TextWriter::LineEnd() {
    content.append("\r\n");
    lineStart = content.size();
}

TextReader::TextReader(std::vector<uint8_t> data, size_t reach)
    : bytes(std::move(data)), reach(reach) {
    // A file of exactly `reach` bytes is still whole; only a longer one is cut and marked, and
    // AtEnd raises once reading gets to the cut.
    if (bytes.size() > reach) {
        bytes.resize(reach);
        overlong = true;
    }
}

void TextReader::Fail(const std::string& what, int16_t code, int at) {
    // Stored before the throw, since the raised error carries only the code.
    problem = "line " + std::to_string(at) + ": " + what;
    RaiseError(code);
}

bool TextReader::AtEnd() {
    if (position < bytes.size()) {
        return false;
    }
    if (overlong) {
        Fail("the file goes on past the " + std::to_string(reach) +
                 " bytes a file of the game can have",
             kInputPastEnd, line);
    }
    return true;
}

bool TextReader::EndsLine(uint8_t ch) const {
    return ch == '\r' || (lineFeedEndsLine && ch == '\n');
}

// Reads a byte unchecked, so callers must first know that AtEnd is false.
void TextReader::TakeLineEnd() {
    // A CR with the LF after it, or a LF alone.
    const bool cr = bytes[position++] == '\r';
    ++line;
    if (cr && !AtEnd() && bytes[position] == '\n') {
        ++position;
    }
}

std::string TextReader::ReadLine() {
    if (AtEnd()) {
        Fail("the file ends too early", kInputPastEnd, line);
    }
    std::string text;
    // An empty line returns "", and a last line without a line end is returned as it stands.
    while (!AtEnd() && !EndsLine(bytes[position])) {
        text.push_back(static_cast<char>(bytes[position++]));
    }
    if (!AtEnd()) {
        TakeLineEnd();
    }
    return text;
}

int16_t TextReader::ReadInteger() {
    // CR is not a blank here, so an empty line gives an empty token, which reads as 0.
    auto isBlank = [](uint8_t ch) { return ch == ' ' || ch == '\t' || ch == '\n'; };
    while (!AtEnd() && isBlank(bytes[position])) {
        ++position;
    }
    if (AtEnd()) {
        Fail("the file ends too early, where a number should be", kInputPastEnd, line);
    }
    // Kept because taking the line end below moves `line` on before the range is checked.
    const int tokenLine = line;
    std::string token;
    while (!AtEnd() && bytes[position] != ' ' && bytes[position] != ',' &&
           !EndsLine(bytes[position])) {
        token.push_back(static_cast<char>(bytes[position++]));
    }
    // Lets "5 ,6" lose its comma with the 5; otherwise the next read would meet the comma first
    // and return 0.
    while (!AtEnd() && bytes[position] == ' ') {
        ++position;
    }
    if (!AtEnd()) {
        if (bytes[position] == ',') {
            ++position;
        } else if (EndsLine(bytes[position])) {
            TakeLineEnd();
        }
    }
    // The value as the input statement reads it: an optional sign and the leading digits;
    // text that is no number reads as 0.
    double value = 0.0;
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) {
        negative = token[i] == '-';
        ++i;
    }
    bool tooLarge = false;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10.0 + (token[i] - '0');
        if (value > 1e9) {
            tooLarge = true;
            break;
        }
    }
    if (negative) {
        value = -value;
    }
    // Checked after the sign is applied, so -32768 passes while 32768 overflows.
    if (tooLarge || value < -32768.0 || value > 32767.0) {
        Fail("\"" + token + "\" does not fit -32768..32767", kOverflow, tokenLine);
    }
    return static_cast<int16_t>(value);
}
