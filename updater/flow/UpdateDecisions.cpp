/*
 * Implements the plain version decisions: ParseVersion cuts the text at dots and hands each piece
 * to ReadInteger, IsNewerVersion compares the three parsed parts in order, and
 * MayDeleteVersionFolder builds on IsUsableVersionText.
 */
#include "UpdateDecisions.h"

#include <limits>

namespace {

// The C locale's white space: space plus the range tab, newline, vertical tab, form feed and
// carriage return.
bool IsWhiteSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// The integer at the start of `part`, read as _wtoi reads it, saturated to 32 bits.
int32_t ReadInteger(std::u16string_view part) {
    size_t i = 0;
    while (i < part.size() && IsWhiteSpace(part[i])) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == u'+' || part[i] == u'-')) {
        negative = part[i] == u'-';
        ++i;
    }
    // kLimit is 2^31, and digits stop adding once the value reaches it, so the int64 never
    // overflows. "99999999999" gives 2147483647 and "-3000000000" gives -2147483648.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; i < part.size() && part[i] >= u'0' && part[i] <= u'9'; ++i) {
        if (value < kLimit) value = value * 10 + (part[i] - u'0');
    }
    if (negative) return static_cast<int32_t>(value >= kLimit ? -kLimit : -value);
    return static_cast<int32_t>(value >= kLimit ? kLimit - 1 : value);
}

}  // namespace

VersionNumber ParseVersion(std::u16string_view text) {
    VersionNumber version;
    version.strText.assign(text);
    int32_t* parts[] = {&version.nFirst, &version.nSecond, &version.nThird};
    if (text.empty()) return version;
    size_t start = 0;
    for (int32_t* part : parts) {
        const size_t dot = text.find(u'.', start);
        *part = ReadInteger(
            text.substr(start, dot == std::u16string_view::npos ? text.npos : dot - start));
        if (dot == std::u16string_view::npos) break;
        start = dot + 1;
    }
    return version;
}

bool IsNewerVersion(const VersionNumber& installed, const VersionNumber& candidate) {
    if (candidate.nFirst != installed.nFirst) return candidate.nFirst > installed.nFirst;
    if (candidate.nSecond != installed.nSecond) return candidate.nSecond > installed.nSecond;
    return candidate.nThird > installed.nThird;
}

bool IsUsableVersionText(std::u16string_view text) {
    // "." and ".." would name the installation folder itself or its parent.
    if (text.empty() || text == u"." || text == u"..") return false;
    return text.find_first_of(u"/\\:") == std::u16string_view::npos;
}

bool MayDeleteVersionFolder(std::u16string_view lastVersion, std::u16string_view installedVersion) {
    return IsUsableVersionText(lastVersion) && lastVersion != installedVersion;
}
