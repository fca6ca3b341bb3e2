// Base64 as a replay travels in a JSON body: the standard alphabet, padding optional at the end
// only, and any other text refused.
#include "base/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Test, BothWaysAndNothingElse) {
    const struct {
        std::string bytes, text;
    } pairs[] = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(EncodeBase64(p.bytes), p.text);
        EXPECT_EQ(DecodeBase64(p.text), p.bytes) << p.text;
    }
    // Without its padding, as a URL's fragment may carry it.
    EXPECT_EQ(DecodeBase64("Zm8"), "fo");
    EXPECT_EQ(DecodeBase64("Zg"), "f");
    for (const char* bad : {"Z", "Zg=", "Zg===", "Z===", "Zm9v\n", "Zm 9v", "Zm9v-_", "Zm9v*",
                            "Zh==", "Zm9=", "=Zm9"}) {
        EXPECT_EQ(DecodeBase64(bad), std::nullopt) << bad;
    }
}

}  // namespace
