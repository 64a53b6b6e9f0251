/*
 * Tests the narrow-text conversions: GBK and UTF-8 as forced narrow charsets, how characters that
 * cannot be converted and invalid UTF-8 are replaced, and CharsetToWide reporting a charset it
 * does not know. TearDown passes an empty name to ForceNarrowCharset after each test, so a charset
 * forced by one test is replaced before the next.
 */
#include <gtest/gtest.h>

#include "NarrowText.h"

namespace {

class NarrowTextTest : public testing::Test {
protected:
    void TearDown() override { ForceNarrowCharset(""); }
};

TEST_F(NarrowTextTest, GbkRoundTripOfChineseText) {
    ForceNarrowCharset("GBK");
    const std::u16string wide = u"所有提醒 (3/5)";
    const std::string gbk = WideToNarrow(wide);
    EXPECT_EQ(gbk, std::string("\xCB\xF9\xD3\xD0\xCC\xE1\xD0\xD1 (3/5)"));
    // Converting back must give the same wide text, so nothing is lost for these characters.
    EXPECT_EQ(NarrowToWide(gbk), wide);
}

TEST_F(NarrowTextTest, CharactersGbkCannotHoldBecomeQuestionMarks) {
    ForceNarrowCharset("GBK");
    // A half-width yen sign and an emoji (a surrogate pair) each become one '?'.
    EXPECT_EQ(WideToNarrow(u"a\u00A5b\U0001F600c"), "a?b?c");
}

TEST_F(NarrowTextTest, InvalidUtf8BecomesReplacementCharacter) {
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b"),
              u"a\uFFFDb");
    // When the input ends partway through a sequence, each of the two leftover bytes becomes its
    // own U+FFFD.
    EXPECT_EQ(Utf8ToWide("cut \xE4\xB8"), u"cut \uFFFD\uFFFD");
}

TEST_F(NarrowTextTest, Utf8IsTheNarrowCharsetWhenForced) {
    ForceNarrowCharset("UTF-8");
    EXPECT_EQ(NarrowCharset(), "UTF-8");
    EXPECT_EQ(WideToNarrow(u"优惠"), "优惠");
    EXPECT_EQ(NarrowToWide("优惠"), u"优惠");
}

TEST_F(NarrowTextTest, UnknownCharsetIsReported) {
    std::u16string out;
    // An unknown charset name gives false; out is not checked after the failure.
    EXPECT_FALSE(CharsetToWide("x", "NO-SUCH-CHARSET", out));
    EXPECT_TRUE(CharsetToWide(std::string_view("\x31\x00", 2), "UTF-16LE", out));
    EXPECT_EQ(out, u"1");
}

}  // namespace
