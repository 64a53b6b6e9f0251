// Text rules behind XmlDocument: charset names to code pages and iconv names, the declared
// encoding of a document, the UTF-8 test, and character references. Plain functions without
// state; any thread.
#pragma once

#include <string>
#include <string_view>

// Code pages with a meaning of their own to the document reader and writer.
inline constexpr int kCodePageAnsi = 0;  // the locale's narrow charset
inline constexpr int kCodePageUtf16LE = 1200;
inline constexpr int kCodePageUtf16BE = 1201;
inline constexpr int kCodePageUtf32LE = 12000;
inline constexpr int kCodePageUtf32BE = 12001;
inline constexpr int kCodePageUtf32 = 65005;  // any name starting "UTF-32"
inline constexpr int kCodePageUtf8 = 65001;

// The code page of a charset name or alias from the charset registry, compared with A-Z folded
// to small letters ("GB2312" gives 936, "latin1" 28591). A name starting with "UTF-32" as
// written gives kCodePageUtf32. An empty name, one of 100 characters or more, and an unknown one
// give kCodePageAnsi.
int CodePageFromCharsetName(std::string_view name);

// The iconv name that converts a code page; kCodePageAnsi and code pages iconv cannot convert
// give the locale's narrow charset (NarrowCharset()).
std::string IconvNameForCodePage(int codePage);

// The encoding a document declares near its start: the encoding pseudo-attribute of an XML
// declaration at the very beginning, or else, in an HTML document, the charset of a meta element
// in its head. False when it declares none; `name` is then empty.
bool FindDeclaredEncoding(std::u16string_view text, std::string& name);

// The loose UTF-8 test of the loader: every byte from 0x80 opens a sequence of the length its
// bits give and is followed by that many bytes from 0x80; a sequence cut off by the end fails.
bool PassesUtf8Test(std::string_view bytes);

// Character data with its references decoded: &#decimal; &#xhex; (a surrogate pair above
// U+FFFF), the five XML entities and the HTML 4 named entities (the name as written, else with
// capitals folded). A reference is at most nine ASCII characters between '&' and ';'; anything
// else, and a reference to 0, a surrogate or beyond U+10FFFF, stays as written.
std::u16string DecodeReferences(std::u16string_view text);

// `text` with '&', '<' and '>' escaped as &amp; &lt; &gt; (quotes stay).
std::u16string EscapeText(std::u16string_view text);
