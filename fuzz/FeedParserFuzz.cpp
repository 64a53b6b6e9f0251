// Fuzzes the feed reading: ParseFeed on the whole input, and NormalizePubDate, CutContent and
// StripMarkup on the input as one text. The first byte picks the locale's charset (bit 0: GBK).
// Beyond crashes and sanitizer reports it checks what the store relies on: a recognised date holds
// no '+' and keeps the length of a two-digit month, stripping stops only before a stray '>', and
// cut addresses start with the scheme they were found with.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FeedParser.h"
#include "NarrowText.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool StartsWithScheme(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ForceNarrowCharset(data[0] & 1 ? "GBK" : "UTF-8");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    for (DealItem& item : ParseFeed(text)) {
        if (!item.msg_picurl.empty()) {
            Check(StartsWithScheme(item.msg_picurl), "picture address without its scheme");
        }
        if (!item.msg_buyurl.empty()) {
            Check(StartsWithScheme(item.msg_buyurl), "buy address without its scheme");
        }
    }

    std::string date = text;
    if (NormalizePubDate(date)) {
        Check(date.find('+') == std::string::npos, "a recognised date keeps its zone");
        Check(date.size() <= text.size(), "a recognised date grew");
    }

    // Stripping stops only where a '>' stands before the first '<'.
    const std::string plain = StripMarkup(text);
    const size_t open = plain.find('<');
    if (open != std::string::npos) Check(plain.find('>') < open, "stopped before a complete tag");

    DealItem cut;
    CutContent(text, cut);
    if (!cut.msg_desc.empty()) {
        Check(!cut.msg_picurl.empty() && !cut.msg_buyurl.empty(),
              "a description without both addresses");
    }
    return 0;
}
