// How numbers and strings look on screen and in the text files, and how text files are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A number on its own: a sign position ("-" or a blank), the digits, one trailing blank.
std::string NumberText(int32_t value);
// A number through a field of `width` "#": right-aligned in exactly that many columns, a "-"
// right before the digits; a number too wide is printed whole behind a "%".
std::string FieldText(int32_t value, int width);
// A string through the 20-column field: left-aligned, cut after 20 characters or padded.
std::string NameField(std::string_view text);

// A value that must fit 16 bits; anything else is error 6 (overflow).
int16_t CheckedInt16(double value);

// Writes a text file the way the program's output statements do: CR LF line ends, and a
// separator after a value advancing to the next 14-column zone.
struct TextWriter {
    std::string content;
    size_t lineStart = 0;

    void Text(std::string_view text) { content.append(text); }
    void Number(int32_t value) { content.append(NumberText(value)); }
    // Blanks up to the next column that is a multiple of 14, counted from 0.
    void NextZone();
    void LineEnd();
};

// Reads a text file as the program's input statements do. Only CR ends a line; a LF right
// after it is taken with it.
struct TextReader {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool overlong = false;
    size_t reach = SIZE_MAX;
    int line = 1;
    // A LF alone ends a line too (a file written by an editor that ends lines so); otherwise
    // only a CR does, and a LF elsewhere is an ordinary character.
    bool lineFeedEndsLine = false;
    // What the last read that raised an error found wrong, with its line ("line 7: ..."), for
    // the message that names the file.
    std::string problem;

    // Bytes from `reach` on lie past any valid file of the format: a read that needs one ends
    // with error 62, as a file that ends too early does.
    explicit TextReader(std::vector<uint8_t> data, size_t reach = SIZE_MAX);
    // Error 62 at the reach of a file that goes on past it.
    bool AtEnd();
    // The characters up to the next line end or the end; error 62 when nothing is left to read.
    std::string ReadLine();
    // Skips blanks, takes a decimal integer up to a blank, comma or line end, skips blanks and
    // takes one comma or line end. Error 62 when nothing is left, 6 when it does not fit.
    int16_t ReadInteger();
    // Whether the byte ends a line, and taking the line end at the position.
    bool EndsLine(uint8_t ch) const;
    void TakeLineEnd();
    // Notes what was wrong at line `at` and raises the code.
    [[noreturn]] void Fail(const std::string& what, int16_t code, int at);
};
