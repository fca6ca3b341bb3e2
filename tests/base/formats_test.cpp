// Number and string formats, and the text-file reader.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/formats.h"

namespace {

// Checks number and text formatting, zone padding and text parsing by comparing results with exact
// strings and values. The reader tests hold input in memory as bytes, and reads expected to fail
// go through a helper that turns the thrown error into its code, so it can be compared like a
// value.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Returns 0 when the read succeeds; the value read is dropped, but the reader still moves on.
int ErrorOf(TextReader& reader, bool line) {
    try {
        if (line) {
            reader.ReadLine();
        } else {
            reader.ReadInteger();
        }
    } catch (const VornaError& error) {
        return error.code;
    }
    return 0;
}

}  // namespace

TEST(Formats, NumbersOnTheirOwnAndInFields) {
    EXPECT_EQ(NumberText(7), " 7 ");
    EXPECT_EQ(NumberText(0), " 0 ");
    EXPECT_EQ(NumberText(-1), "-1 ");
    EXPECT_EQ(NumberText(-32768), "-32768 ");
    EXPECT_EQ(NumberText(327680), " 327680 ");
    EXPECT_EQ(FieldText(7, 2), " 7");
    EXPECT_EQ(FieldText(30, 2), "30");
    EXPECT_EQ(FieldText(-5, 2), "-5");
    // Three characters do not fit in two, so the number is kept whole behind a % and the result is
    // four wide.
    EXPECT_EQ(FieldText(100, 2), "%100");
    EXPECT_EQ(FieldText(-10, 2), "%-10");
    EXPECT_EQ(FieldText(1500, 6), "  1500");
    EXPECT_EQ(FieldText(32767, 6), " 32767");
    EXPECT_EQ(NameField("Ann"), "Ann                 ");
    EXPECT_EQ(NameField("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrst");
    EXPECT_EQ(NameField(""), std::string(20, ' '));
}

TEST(Formats, ZonesAdvanceToTheNextMultipleOfFourteen) {
    TextWriter writer;
    writer.Text("x");
    writer.LineEnd();
    writer.Number(-32768);  // seven characters, the widest a 16-bit number gets
    writer.NextZone();
    writer.Text("abcdefghijklmn");  // exactly a zone: the next separator adds a whole one
    writer.NextZone();
    writer.Number(1);
    // Columns restart after the line end: 7 characters pad to 14, the letters reach 28, and the
    // next zone starts at 42.
    EXPECT_EQ(writer.content, "x\r\n-32768        abcdefghijklmn               1 ");
}

TEST(Formats, LinesEndOnlyAtCarriageReturn) {
    // The LF after a CR goes with it, while a lone LF stays in the text.
    TextReader reader(Bytes("one\r\ntwo\nstill two\rthree"));
    EXPECT_EQ(reader.ReadLine(), "one");
    EXPECT_EQ(reader.ReadLine(), "two\nstill two");
    EXPECT_EQ(reader.ReadLine(), "three");
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(ErrorOf(reader, true), 62);
}

TEST(Formats, IntegersWithTheirSeparators) {
    TextReader reader(Bytes("  12 ,-3\r\n  7  \r\n 1500 \r\nabc,5"));
    EXPECT_EQ(reader.ReadInteger(), 12);
    EXPECT_EQ(reader.ReadInteger(), -3);
    EXPECT_EQ(reader.ReadInteger(), 7);
    EXPECT_EQ(reader.ReadInteger(), 1500);
    // The read also consumes "abc" and its comma, so the next one finds 5.
    EXPECT_EQ(reader.ReadInteger(), 0);  // no number reads as 0
    EXPECT_EQ(reader.ReadInteger(), 5);
    EXPECT_EQ(ErrorOf(reader, false), 62);
    TextReader big(Bytes("40000"));
    EXPECT_EQ(ErrorOf(big, false), 6);
}

TEST(Formats, CheckedInt16) {
    EXPECT_EQ(CheckedInt16(32767.0), 32767);
    EXPECT_EQ(CheckedInt16(-32768.0), -32768);
    try {
        CheckedInt16(32768.0);
        // Without this, a call that throws nothing would pass unnoticed.
        ADD_FAILURE() << "no overflow raised";
    } catch (const VornaError& error) {
        EXPECT_EQ(error.code, 6);
    }
}
