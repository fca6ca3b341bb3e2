// What a client sends, checked: names, ids, base64, page paths.
#include <gtest/gtest.h>

#include "checks.h"

// Each case goes through CheckedName once, which hands back the kept name and writes its reason
// for a refusal into problem. The limit counts characters, not bytes: twenty two-byte letters (40
// bytes) pass, while 21 x's are refused.
TEST(RankChecks, Names) {
    const struct {
        // A std::string, not a const char*, so that the case built with length 3 keeps the zero
        // byte in its middle.
        std::string sent;
        std::string kept;  // "" when refused
        // Part of the expected reason; empty means the name is accepted, and this field alone
        // picks the branch below.
        const char* why;
    } cases[] = {
        {"ANNA", "ANNA", ""},
        {"  Anna Lee ", "Anna Lee", ""},
        {"<i>&lt;", "<i>&lt;", ""},
        {std::string(20, 'x'), std::string(20, 'x'), ""},
        {std::string(40, 'a'), "", "longer"},
        // Twenty characters of two bytes each are twenty characters.
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         ""},
        {"\xf0\x9f\x8e\xae", "\xf0\x9f\x8e\xae", ""},
        {std::string(21, 'x'), "", "longer than 20"},
        {"", "", "empty"},
        {"    ", "", "empty"},
        {"A\tB", "", "control"},
        {std::string("A\0B", 3), "", "control"},
        {"A\x7f", "", "control"},
        {"A\xc2\x9b", "", "control"},
        {"A\xe2\x80\xae", "", "control"},
        {"A\xe2\x81\xa6", "", "control"},
        {"A\xef\xbb\xbf", "", "control"},
        {"A\xef\xbf\xbb", "", "control"},
        {"A\xef\xbf\xbc", "A\xef\xbf\xbc", ""},
        {"A\xc0\x80", "", "UTF-8"},
        {"A\xe0\x80\xaf", "", "UTF-8"},
        {"A\xed\xb0\x80", "", "UTF-8"},
        {"A\xf4\x90\x80\x80", "", "UTF-8"},
        {"A\xc3", "", "UTF-8"},
        {"A\x80", "", "UTF-8"},
        {"A\xf8\x88\x80\x80\x80", "", "UTF-8"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a reason left by an earlier refusal cannot reach an accepted
        // name.
        std::string problem;
        const std::string kept = CheckedName(c.sent, problem);
        if (std::string(c.why).empty()) {
            EXPECT_EQ(kept, c.kept) << c.sent;
            EXPECT_EQ(problem, "") << c.sent;
        } else {
            EXPECT_EQ(kept, "") << c.sent;
            // Only a fragment is looked for, so the rest of the message may be reworded without
            // breaking the test.
            EXPECT_NE(problem.find(c.why), std::string::npos) << c.sent << ": " << problem;
        }
    }
}

TEST(RankChecks, EntryIds) {
    EXPECT_TRUE(IsEntryId("0123456789abcdef"));
    for (const char* id : {"0123456789ABCDEF", "0123456789abcde", "0123456789abcdef0",
                           "0123456789abcdeg", "../../etc/passw", ""}) {
        // Near misses: capitals, 15 digits, 17 digits, a g among the digits, a path, nothing.
        EXPECT_FALSE(IsEntryId(id)) << id;
    }
    // The digest of the bytes, 16 lowercase digits: the empty replay's is FNV-1a's basis.
    EXPECT_EQ(EntryIdOf(""), "cbf29ce484222325");
    // One round of the hash: the basis XOR 0x61, times the FNV prime, modulo 2^64.
    EXPECT_EQ(EntryIdOf("a"), "af63dc4c8601ec8c");
    EXPECT_NE(EntryIdOf("ab"), EntryIdOf("ba"));
}

TEST(RankChecks, PagePaths) {
    const struct {
        const char* path;
        // Relative to the page's folder, so without the leading slash; a path ending in a slash
        // gets index.html.
        const char* file;  // "" for none
    } cases[] = {
        {"/", "index.html"},
        {"/vorna.js", "vorna.js"},
        {"/icons/", "icons/index.html"},
        {"/icons/192.png", "icons/192.png"},
        {"/..", ""},
        {"/../etc/passwd", ""},
        {"/icons/../../x", ""},
        {"/./x", ""},
        {"/.git/config", ""},
        {"//etc/passwd", ""},
        {"/a//b", ""},
        {"/a\\..\\b", ""},
        {"", ""},
        {"index.html", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PagePathOf(c.path), c.file) << c.path;
    }
    // Outside the table because its path is a const char*, which would end at the zero byte and
    // test "/a" instead.
    EXPECT_EQ(PagePathOf(std::string("/a\0b", 4)), "");
}
