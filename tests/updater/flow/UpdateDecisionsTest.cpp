// The updater's decisions without any program: versions, version texts, deletable folders.
#include "UpdateDecisions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Keeps the low byte of each UTF-16 unit. The texts passed here are ASCII and only label traces.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(ParseVersion, ReadsUpToThreePartsLikeWtoi) {
    struct Case {
        std::u16string_view text;
        int32_t first, second, third;
    };
    // The rows fix the parse rules. Each '.'-separated part is read like wtoi: leading whitespace
    // and a sign are skipped, digits are read until a non-digit, and a part with no digit gives 0.
    // Values clamp to the int32 range, parts after the third are ignored, and strText keeps the
    // input unchanged. For example, "1.2b.c3" gives 1, 2, 0.
    const Case cases[] = {
        {u"", 0, 0, 0},
        {u"1.0.3", 1, 0, 3},
        {u"1.2.3.4", 1, 2, 3},
        {u"2.1", 2, 1, 0},
        {u"1..3", 1, 0, 3},
        {u"abc", 0, 0, 0},
        {u"7", 7, 0, 0},
        {u" 1. 2.\t3", 1, 2, 3},
        {u"1.0.10", 1, 0, 10},
        {u"-1.+2.3x", -1, 2, 3},
        {u"1.2b.c3", 1, 2, 0},
        {u"99999999999.1", 2147483647, 1, 0},
        {u"-99999999999", -2147483647 - 1, 0, 0},
        {u".5", 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        const VersionNumber version = ParseVersion(c.text);
        EXPECT_EQ(version.nFirst, c.first);
        EXPECT_EQ(version.nSecond, c.second);
        EXPECT_EQ(version.nThird, c.third);
        EXPECT_EQ(version.strText, c.text);
    }
}

TEST(IsNewerVersion, ComparesPartsAsNumbers) {
    struct Case {
        std::u16string_view installed, candidate;
        bool newer;
    };
    // Parts compare as numbers from first to third. "1.0.10" beats "1.0.3" because 10 > 3, and a
    // missing part counts as 0, so "1.2" equals "1.2.0". A fourth part is ignored, and "" parses
    // as 0.0.0, so 0.0.1 counts as newer.
    const Case cases[] = {
        {u"1.0.3", u"1.0.4", true},  {u"1.0.3", u"1.0.3", false}, {u"1.0.3", u"1.0.10", true},
        {u"1.2", u"1.2.0", false},   {u"2.0.0", u"1.9.9", false}, {u"1.0.4", u"1.0.4.7", false},
        {u"1.9.9", u"2.0.0", true},  {u"1.0.3", u"", false},      {u"", u"0.0.1", true},
        {u"1.1.0", u"1.0.9", false}, {u"1.0.0", u"1.1.0", true},  {u"0.0.0", u"-1.5.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.installed) + " -> " + Narrow(c.candidate));
        EXPECT_EQ(IsNewerVersion(ParseVersion(c.installed), ParseVersion(c.candidate)), c.newer);
    }
}

TEST(VersionTexts, OnlyPlainNamesBecomeFileNamesOrDeletedFolders) {
    struct Case {
        std::u16string_view text;
        bool usable;
    };
    // Texts are rejected when empty, "." or "..", or when they contain '/', '\\' or ':'. "..." and
    // a leading space are still accepted.
    const Case cases[] = {
        {u"1.0.4", true},   {u"1.0.4.7", true}, {u" 1.0.4", true}, {u"", false},
        {u".", false},      {u"..", false},     {u"1.0/4", false}, {u"../1.0.4", false},
        {u"1.0\\4", false}, {u"C:", false},     {u"/", false},     {u"...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.text));
        EXPECT_EQ(IsUsableVersionText(c.text), c.usable);
        // With an unrelated installed version, whether a folder may be deleted is exactly whether
        // its text is usable.
        EXPECT_EQ(MayDeleteVersionFolder(c.text, u"9.9.9"), c.usable);
    }
    // The installed version's folder holds the running client.
    EXPECT_FALSE(MayDeleteVersionFolder(u"1.0.4", u"1.0.4"));
    // A usable text that differs from the installed version may be deleted.
    EXPECT_TRUE(MayDeleteVersionFolder(u"1.0.3", u"1.0.4"));
}

}  // namespace
