// Conversions between narrow text and UTF-16. "Narrow" is the locale's charset (UTF-8 on an
// ordinary desktop, GBK under zh_CN.GBK); deal texts and paths are held in it. Characters that a
// charset cannot hold become '?', bytes that are not valid in the source become U+FFFD: no
// conversion ever fails. Thread-safe.
#pragma once

#include <string>
#include <string_view>

// The narrow charset's iconv name: the forced one, else the locale's (UTF-8 when the locale
// names only ASCII, as the bare C locale does).
std::string NarrowCharset();
// Tests force a charset ("GBK", "UTF-8"); an empty name returns to the locale's. Not for use while
// other threads convert.
void ForceNarrowCharset(const std::string& charset);

std::u16string NarrowToWide(std::string_view narrow);
std::string WideToNarrow(std::u16string_view wide);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Text in any charset iconv knows, to and from UTF-16. False only when iconv does not know the
// charset; otherwise unconvertible input is replaced as above.
bool CharsetToWide(std::string_view bytes, const char* charset, std::u16string& out);
bool WideToCharset(std::u16string_view wide, const char* charset, std::string& out);
