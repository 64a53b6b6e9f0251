/*
 * Converts between any iconv charset and UTF-16, going through UTF-16LE bytes so the byte order is
 * fixed whatever the host. RunIconv does the work in both directions and replaces what iconv
 * rejects instead of failing. The narrow functions take their charset from NarrowCharset, which a
 * forced name held under a mutex overrides, and fall back to UTF-8 when iconv does not know that
 * charset.
 */
#include "NarrowText.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

std::mutex g_forcedLock;
std::string g_forced;  // guarded by g_forcedLock

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle OpenIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open signals failure with (iconv_t)-1, not null; mapping that to null lets callers
    // test the handle like a pointer.
    if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return IconvHandle(cd);
}

// Length in bytes of the UTF-16LE code point at `p` (4 for a complete surrogate pair).
size_t Utf16UnitLength(const char* p, size_t left) {
    // When only one byte is left, it is skipped whole. Bytes 3D D8 00 DE read as 0xD83D then
    // 0xDE00, a high and a low surrogate, giving 4; a lone high surrogate gives 2.
    if (left < 2) return left;
    const unsigned unit =
        static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) {
        const unsigned next =
            static_cast<unsigned char>(p[2]) | (static_cast<unsigned char>(p[3]) << 8);
        if (next >= 0xDC00 && next <= 0xDFFF) return 4;
    }
    return 2;
}

// Runs iconv over all of `in`. On input it cannot take or output it cannot hold, appends
// `replacement` and skips one unit (a byte, or a UTF-16 code point when `utf16Input`).
void RunIconv(iconv_t cd, std::string_view in, bool utf16Input, std::string_view replacement,
              std::string& out) {
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        // Any return other than -1 means all input was converted.
        if (rc != static_cast<size_t>(-1)) break;
        // E2BIG only means the buffer filled; its contents were already appended, so the loop
        // resumes where iconv stopped.
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): replace one unit and go on.
        const size_t skip = utf16Input ? Utf16UnitLength(src, srcLeft) : 1;
        out.append(replacement);
        src += skip;
        srcLeft -= skip;
        // Resets the conversion state after the skip, so a half-read sequence does not carry into
        // the following bytes.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);  // flush any shift state
    out.append(buffer, dst - buffer);
}

std::u16string BytesToU16(const std::string& le) {
    // An odd trailing byte is dropped.
    std::u16string result(le.size() / 2, u'\0');
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(le[2 * i]) |
                                          (static_cast<unsigned char>(le[2 * i + 1]) << 8));
    }
    return result;
}

std::string U16ToBytes(std::u16string_view wide) {
    std::string le(wide.size() * 2, '\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        le[2 * i] = static_cast<char>(wide[i] & 0xFF);
        le[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    return le;
}

}  // namespace

std::string NarrowCharset() {
    {
        std::scoped_lock lock(g_forcedLock);
        if (!g_forced.empty()) return g_forced;
    }
    const char* codeset = nl_langinfo(CODESET);
    // glibc reports ASCII under this name.
    if (!codeset || !*codeset || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return "UTF-8";
    return codeset;
}

void ForceNarrowCharset(const std::string& charset) {
    std::scoped_lock lock(g_forcedLock);
    g_forced = charset;
}

bool CharsetToWide(std::string_view bytes, const char* charset, std::u16string& out) {
    // Output goes to UTF-16LE bytes first and is then packed into char16_t by BytesToU16.
    IconvHandle cd = OpenIconv("UTF-16LE", charset);
    if (!cd) return false;
    std::string le;
    static const char kReplacement[] = {'\xFD', '\xFF'};  // U+FFFD, little-endian
    RunIconv(static_cast<iconv_t>(cd.get()), bytes, false, std::string_view(kReplacement, 2), le);
    out = BytesToU16(le);
    return true;
}

bool WideToCharset(std::u16string_view wide, const char* charset, std::string& out) {
    IconvHandle cd = OpenIconv(charset, "UTF-16LE");
    if (!cd) return false;
    RunIconv(static_cast<iconv_t>(cd.get()), U16ToBytes(wide), true, "?", out);
    return true;
}

std::u16string NarrowToWide(std::string_view narrow) {
    std::u16string out;
    // When iconv does not know the locale's charset, the text is read as UTF-8; if that also
    // fails, out stays empty.
    if (!CharsetToWide(narrow, NarrowCharset().c_str(), out)) CharsetToWide(narrow, "UTF-8", out);
    return out;
}

std::string WideToNarrow(std::u16string_view wide) {
    std::string out;
    if (!WideToCharset(wide, NarrowCharset().c_str(), out)) WideToCharset(wide, "UTF-8", out);
    return out;
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    // The result is ignored; out stays empty only if iconv cannot open UTF-8.
    CharsetToWide(utf8, "UTF-8", out);
    return out;
}

std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    WideToCharset(wide, "UTF-8", out);
    return out;
}
