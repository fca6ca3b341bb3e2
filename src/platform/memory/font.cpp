// The game's own 8 x 8 font: drawn here row by row, 'X' a lit pixel, bit 7 the leftmost.
#include "platform/memory/font.h"

namespace {

// Glyphs keep the rightmost column and the bottom row clear (descenders aside), so letters set
// side by side and lines set one under another never touch. Uprights are two pixels wide: the
// strokes stay solid on a 320 x 200 screen and when a picture scales the font up.
constexpr int kFirst = 32;
// Both ends are included, so the table has 126 - 32 + 1 = 95 entries: index 0 is the space and
// index 94 is '~'. The place in the table alone decides which code a glyph belongs to; the
// character named above each one is only a comment. To draw a further code, raise this constant
// and add the glyph at the end. A glyph too many does not compile, and one too few leaves a null
// pointer that the check below cannot read at compile time, so that does not compile either.
constexpr int kLast = 126;

// One glyph: eight rows of eight characters, written one under another.
constexpr const char* kGlyphs[kLast - kFirst + 1] = {
    // clang-format off
    // ' '
    "........"
    "........"
    "........"
    "........"
    "........"
    "........"
    "........"
    "........",
    // '!'
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "........"
    "..XX...."
    "........",
    // '"'
    ".XX.XX.."
    ".XX.XX.."
    ".X..X..."
    "........"
    "........"
    "........"
    "........"
    "........",
    // '#'
    ".XX.XX.."
    ".XX.XX.."
    "XXXXXXX."
    ".XX.XX.."
    "XXXXXXX."
    ".XX.XX.."
    ".XX.XX.."
    "........",
    // '$'
    "..XX...."
    ".XXXXX.."
    "XX......"
    ".XXXX..."
    "....XX.."
    "XXXXX..."
    "..XX...."
    "........",
    // '%'
    "XX....X."
    "XX...XX."
    "....XX.."
    "...XX..."
    "..XX...."
    ".XX..XX."
    "XX...XX."
    "........",
    // '&'
    ".XXX...."
    "XX.XX..."
    ".XXX...."
    ".XXX.XX."
    "XX.XXX.."
    "XX..XX.."
    ".XXX.XX."
    "........",
    // '\''
    "..XX...."
    "..XX...."
    ".XX....."
    "........"
    "........"
    "........"
    "........"
    "........",
    // '('
    "....XX.."
    "...XX..."
    "..XX...."
    "..XX...."
    "..XX...."
    "...XX..."
    "....XX.."
    "........",
    // ')'
    ".XX....."
    "..XX...."
    "...XX..."
    "...XX..."
    "...XX..."
    "..XX...."
    ".XX....."
    "........",
    // '*'
    "........"
    ".XX.XX.."
    "..XXX..."
    "XXXXXXX."
    "..XXX..."
    ".XX.XX.."
    "........"
    "........",
    // '+'
    "........"
    "..XX...."
    "..XX...."
    "XXXXXX.."
    "..XX...."
    "..XX...."
    "........"
    "........",
    // ','
    "........"
    "........"
    "........"
    "........"
    "........"
    "..XX...."
    "..XX...."
    ".XX.....",
    // '-'
    "........"
    "........"
    "........"
    "XXXXXX.."
    "........"
    "........"
    "........"
    "........",
    // '.'
    "........"
    "........"
    "........"
    "........"
    "........"
    "..XX...."
    "..XX...."
    "........",
    // '/'
    "......X."
    ".....XX."
    "....XX.."
    "...XX..."
    "..XX...."
    ".XX....."
    "XX......"
    "........",
    // '0'
    ".XXXXX.."
    "XX...XX."
    "XX..XXX."
    "XX.X.XX."
    "XXX..XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // '1'
    "..XX...."
    ".XXX...."
    "XXXX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "XXXXXX.."
    "........",
    // '2'
    ".XXXXX.."
    "XX...XX."
    ".....XX."
    "..XXXX.."
    ".XX....."
    "XX......"
    "XXXXXXX."
    "........",
    // '3'
    ".XXXXX.."
    "XX...XX."
    ".....XX."
    "..XXXX.."
    ".....XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // '4'
    "...XXX.."
    "..XXXX.."
    ".XX.XX.."
    "XX..XX.."
    "XXXXXXX."
    "....XX.."
    "....XX.."
    "........",
    // '5'
    "XXXXXXX."
    "XX......"
    "XXXXXX.."
    ".....XX."
    ".....XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // '6'
    "..XXXX.."
    ".XX....."
    "XX......"
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // '7'
    "XXXXXXX."
    ".....XX."
    "....XX.."
    "...XX..."
    "..XX...."
    "..XX...."
    "..XX...."
    "........",
    // '8'
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // '9'
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    ".....XX."
    "....XX.."
    ".XXXX..."
    "........",
    // ':'
    "........"
    "..XX...."
    "..XX...."
    "........"
    "..XX...."
    "..XX...."
    "........"
    "........",
    // ';'
    "........"
    "..XX...."
    "..XX...."
    "........"
    "..XX...."
    "..XX...."
    ".XX....."
    "........",
    // '<'
    "....XX.."
    "...XX..."
    "..XX...."
    ".XX....."
    "..XX...."
    "...XX..."
    "....XX.."
    "........",
    // '='
    "........"
    "........"
    "XXXXXX.."
    "........"
    "XXXXXX.."
    "........"
    "........"
    "........",
    // '>'
    ".XX....."
    "..XX...."
    "...XX..."
    "....XX.."
    "...XX..."
    "..XX...."
    ".XX....."
    "........",
    // '?'
    ".XXXXX.."
    "XX...XX."
    ".....XX."
    "...XXX.."
    "..XX...."
    "........"
    "..XX...."
    "........",
    // '@'
    ".XXXXX.."
    "XX...XX."
    "XX.XXXX."
    "XX.XXXX."
    "XX.XXX.."
    "XX......"
    ".XXXXX.."
    "........",
    // 'A'
    "..XXX..."
    ".XX.XX.."
    "XX...XX."
    "XX...XX."
    "XXXXXXX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'B'
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "........",
    // 'C'
    ".XXXXX.."
    "XX...XX."
    "XX......"
    "XX......"
    "XX......"
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'D'
    "XXXXX..."
    "XX..XX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX..XX.."
    "XXXXX..."
    "........",
    // 'E'
    "XXXXXXX."
    "XX......"
    "XX......"
    "XXXXXX.."
    "XX......"
    "XX......"
    "XXXXXXX."
    "........",
    // 'F'
    "XXXXXXX."
    "XX......"
    "XX......"
    "XXXXXX.."
    "XX......"
    "XX......"
    "XX......"
    "........",
    // 'G'
    ".XXXXX.."
    "XX...XX."
    "XX......"
    "XX.XXXX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    "........",
    // 'H'
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XXXXXXX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'I'
    ".XXXX..."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    ".XXXX..."
    "........",
    // 'J'
    "...XXXX."
    ".....XX."
    ".....XX."
    ".....XX."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'K'
    "XX...XX."
    "XX..XX.."
    "XX.XX..."
    "XXXX...."
    "XX.XX..."
    "XX..XX.."
    "XX...XX."
    "........",
    // 'L'
    "XX......"
    "XX......"
    "XX......"
    "XX......"
    "XX......"
    "XX......"
    "XXXXXXX."
    "........",
    // 'M'
    "XX...XX."
    "XXX.XXX."
    "XXXXXXX."
    "XX.X.XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'N'
    "XX...XX."
    "XXX..XX."
    "XXXX.XX."
    "XX.XXXX."
    "XX..XXX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'O'
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'P'
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "XX......"
    "XX......"
    "XX......"
    "........",
    // 'Q'
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX.X.XX."
    "XX..XX.."
    ".XXX.XX."
    "........",
    // 'R'
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "XX.XX..."
    "XX..XX.."
    "XX...XX."
    "........",
    // 'S'
    ".XXXXX.."
    "XX...XX."
    "XX......"
    ".XXXXX.."
    ".....XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'T'
    "XXXXXX.."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "........",
    // 'U'
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'V'
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XX.XX.."
    "..XXX..."
    "...X...."
    "........",
    // 'W'
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX.X.XX."
    "XXXXXXX."
    "XXX.XXX."
    "XX...XX."
    "........",
    // 'X'
    "XX...XX."
    "XX...XX."
    ".XX.XX.."
    "..XXX..."
    ".XX.XX.."
    "XX...XX."
    "XX...XX."
    "........",
    // 'Y'
    "XX..XX.."
    "XX..XX.."
    "XX..XX.."
    ".XXXX..."
    "..XX...."
    "..XX...."
    "..XX...."
    "........",
    // 'Z'
    "XXXXXXX."
    ".....XX."
    "....XX.."
    "...XX..."
    "..XX...."
    ".XX....."
    "XXXXXXX."
    "........",
    // '['
    ".XXXX..."
    ".XX....."
    ".XX....."
    ".XX....."
    ".XX....."
    ".XX....."
    ".XXXX..."
    "........",
    // '\\'
    "X......."
    "XX......"
    ".XX....."
    "..XX...."
    "...XX..."
    "....XX.."
    ".....XX."
    "........",
    // ']'
    ".XXXX..."
    "...XX..."
    "...XX..."
    "...XX..."
    "...XX..."
    "...XX..."
    ".XXXX..."
    "........",
    // '^'
    "...X...."
    "..XXX..."
    ".XX.XX.."
    "XX...XX."
    "........"
    "........"
    "........"
    "........",
    // '_'
    "........"
    "........"
    "........"
    "........"
    "........"
    "........"
    "........"
    "XXXXXXX.",
    // '`'
    ".XX....."
    "..XX...."
    "...X...."
    "........"
    "........"
    "........"
    "........"
    "........",
    // 'a'
    "........"
    "........"
    ".XXXX..."
    "....XX.."
    ".XXXXX.."
    "XX..XX.."
    ".XXX.XX."
    "........",
    // 'b'
    "XX......"
    "XX......"
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "........",
    // 'c'
    "........"
    "........"
    ".XXXXX.."
    "XX......"
    "XX......"
    "XX......"
    ".XXXXX.."
    "........",
    // 'd'
    ".....XX."
    ".....XX."
    ".XXXXXX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    "........",
    // 'e'
    "........"
    "........"
    ".XXXXX.."
    "XX...XX."
    "XXXXXXX."
    "XX......"
    ".XXXXX.."
    "........",
    // 'f'
    "...XXXX."
    "..XX...."
    "XXXXXX.."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "........",
    // 'g'
    "........"
    "........"
    ".XXXXXX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    ".....XX."
    "XXXXXX..",
    // 'h'
    "XX......"
    "XX......"
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'i'
    "..XX...."
    "........"
    ".XXX...."
    "..XX...."
    "..XX...."
    "..XX...."
    ".XXXX..."
    "........",
    // 'j'
    "....XX.."
    "........"
    "...XXX.."
    "....XX.."
    "....XX.."
    "....XX.."
    "XX..XX.."
    ".XXXX...",
    // 'k'
    "XX......"
    "XX......"
    "XX..XX.."
    "XX.XX..."
    "XXXX...."
    "XX.XX..."
    "XX..XX.."
    "........",
    // 'l'
    ".XXX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    ".XXXX..."
    "........",
    // 'm'
    "........"
    "........"
    "XXX.XX.."
    "XXXXXXX."
    "XX.X.XX."
    "XX.X.XX."
    "XX...XX."
    "........",
    // 'n'
    "........"
    "........"
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "........",
    // 'o'
    "........"
    "........"
    ".XXXXX.."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXX.."
    "........",
    // 'p'
    "........"
    "........"
    "XXXXXX.."
    "XX...XX."
    "XX...XX."
    "XXXXXX.."
    "XX......"
    "XX......",
    // 'q'
    "........"
    "........"
    ".XXXXXX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    ".....XX."
    ".....XX.",
    // 'r'
    "........"
    "........"
    "XX.XXX.."
    "XXX..XX."
    "XX......"
    "XX......"
    "XX......"
    "........",
    // 's'
    "........"
    "........"
    ".XXXXX.."
    "XX......"
    ".XXXXX.."
    ".....XX."
    "XXXXXX.."
    "........",
    // 't'
    "..XX...."
    "..XX...."
    "XXXXXX.."
    "..XX...."
    "..XX...."
    "..XX...."
    "...XXX.."
    "........",
    // 'u'
    "........"
    "........"
    "XX...XX."
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    "........",
    // 'v'
    "........"
    "........"
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XX.XX.."
    "..XXX..."
    "........",
    // 'w'
    "........"
    "........"
    "XX...XX."
    "XX.X.XX."
    "XX.X.XX."
    "XXXXXXX."
    ".XX.XX.."
    "........",
    // 'x'
    "........"
    "........"
    "XX...XX."
    ".XX.XX.."
    "..XXX..."
    ".XX.XX.."
    "XX...XX."
    "........",
    // 'y'
    "........"
    "........"
    "XX...XX."
    "XX...XX."
    "XX...XX."
    ".XXXXXX."
    ".....XX."
    ".XXXXX..",
    // 'z'
    "........"
    "........"
    "XXXXXXX."
    "....XX.."
    "..XXX..."
    ".XX....."
    "XXXXXXX."
    "........",
    // '{'
    "...XXX.."
    "..XX...."
    "..XX...."
    "XXX....."
    "..XX...."
    "..XX...."
    "...XXX.."
    "........",
    // '|'
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "..XX...."
    "........",
    // '}'
    "XXX....."
    "...XX..."
    "...XX..."
    "....XXX."
    "...XX..."
    "...XX..."
    "XXX....."
    "........",
    // '~'
    "........"
    "........"
    ".XXX.XX."
    "XX.XXX.."
    "........"
    "........"
    "........"
    "........",
    // clang-format on
};

// A glyph with a missing or extra character would shift every row after it.
constexpr bool EveryGlyphIsEightByEight() {
    // Also catches a comma forgotten between two glyphs: the compiler then joins them into one
    // string of 128 characters, which fails the length test below.
    for (const char* glyph : kGlyphs) {
        int length = 0;
        // The closing zero byte is neither 'X' nor '.', so the walk cannot run past the end of the
        // string. Any other character, such as a small 'x' or a space, ends it early: a stray one
        // at position 10 leaves length at 10.
        while (glyph[length] == 'X' || glyph[length] == '.') {
            ++length;
        }
        // Both halves are needed. The length finds glyphs that are short, long or broken by a
        // stray character; the test for the zero byte finds a wrong character that comes straight
        // after 64 good ones, where the count alone would look right.
        if (length != 64 || glyph[length] != '\0') {
            return false;
        }
    }
    return true;
}
// Runs in the compiler and costs nothing in the finished program. Row depends on it: it reads up
// to offset 63 of a glyph without looking for the end of the string, so this check has to stay as
// long as Row works that way.
static_assert(EveryGlyphIsEightByEight());

// Packs one row of a glyph into a byte by reading its picture. The top row of 'A' is "..XXX...",
// with columns 2, 3 and 4 lit, which gives 0x20 + 0x10 + 0x08 = 0x38. The row must be 0 to 7,
// since it is not checked here; the code may be any number. It has to remain constexpr, with
// nothing in it that needs the running program, for the table below to be filled at compile time.
constexpr uint8_t Row(int code, int row) {
    // Must come before the table is touched: code - kFirst would be negative for codes below 32
    // and past the last glyph for codes above 126. Such codes get zero for every row, so they come
    // out as blank cells and a caller need not filter them.
    if (code < kFirst || code > kLast) {
        return 0;
    }
    // The eight string pieces of a glyph are joined by the compiler with nothing between them, so
    // row r starts exactly at character r * 8. For row 2 of 'A' the index is 65 - 32 = 33 and the
    // offset 16, which points at "XX...XX.". The pointer is not the start of a separate string:
    // what follows the eight characters is the next row, so the loop has to count and cannot look
    // for an end.
    const char* text = kGlyphs[code - kFirst] + row * 8;
    uint8_t bits = 0;
    // Goes from left to right, so column 0 is the leftmost pixel and lands in the highest bit.
    for (int x = 0; x < 8; ++x) {
        // Shifting 0x80 right by the column picks that pixel's bit, and '.' adds nothing.
        // "XX...XX." sets 0x80, 0x40, 0x04 and 0x02, which makes 0xC6. Shifting the other way,
        // from 1 upwards, would mirror every letter. The arithmetic is done in int, hence the cast
        // back to a byte.
        bits = static_cast<uint8_t>(bits | (text[x] == 'X' ? 0x80 >> x : 0));
    }
    return bits;
}

}  // namespace

// Spelled out by code so the table is filled when the program is compiled.
#define VORNA_GLYPH(c) \
    { Row(c, 0), Row(c, 1), Row(c, 2), Row(c, 3), Row(c, 4), Row(c, 5), Row(c, 6), Row(c, 7) }
// Eight neighbouring codes starting at c, with commas between them but none at the end, so that
// the user of the macro places the next one. The argument is pasted in without brackets; that
// works because it is only ever added to and then passed to Row as a whole argument. An argument
// with an operator that binds less tightly than + would need brackets around it.
#define VORNA_GLYPHS_8(c)                                                       \
    VORNA_GLYPH(c), VORNA_GLYPH(c + 1), VORNA_GLYPH(c + 2), VORNA_GLYPH(c + 3), \
        VORNA_GLYPH(c + 4), VORNA_GLYPH(c + 5), VORNA_GLYPH(c + 6), VORNA_GLYPH(c + 7)
// The offsets go up in steps of 8, and the last block ends at 56 + 7 = 63, just before the next
// group of 64 begins. An initialiser list is filled by position, so an offset that was repeated
// would put the wrong picture at its codes, and one left out would move all later glyphs down by
// eight codes, without any error from the compiler. As an example of the nesting, group 64, block
// 8, entry 3 becomes Row(64 + 8 + 3, ...), which is code 75, the letter 'K'.
#define VORNA_GLYPHS_64(c)                                                                    \
    VORNA_GLYPHS_8(c), VORNA_GLYPHS_8(c + 8), VORNA_GLYPHS_8(c + 16), VORNA_GLYPHS_8(c + 24), \
        VORNA_GLYPHS_8(c + 32), VORNA_GLYPHS_8(c + 40), VORNA_GLYPHS_8(c + 48),               \
        VORNA_GLYPHS_8(c + 56)

// Indexed by character code first and then by row from the top, with four groups of 64 making all
// 256 codes. Font8x8['A'][0] is 0x38, and Font8x8['_'][7] is 0xFE, the underscore being drawn in
// the bottom row. Codes 0 to 31 and 127 to 255 are present as blank glyphs, so any unsigned byte
// is a valid index. A plain char may be negative on some platforms and has to be converted to
// unsigned char first. The bytes are derived from the pictures above, so a letter is changed there
// and never here.
const uint8_t Font8x8[256][8] = {VORNA_GLYPHS_64(0), VORNA_GLYPHS_64(64), VORNA_GLYPHS_64(128),
                                 VORNA_GLYPHS_64(192)};
