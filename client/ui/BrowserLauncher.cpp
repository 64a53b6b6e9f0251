/*
 * Checks that a link is http or https with no control characters, then starts the browser command
 * with it as the sole argument.
 */
#include "BrowserLauncher.h"

#include <algorithm>
#include <cctype>

#include "NarrowText.h"
#include "ProcessStart.h"
#include "Settings.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Only `text` is lowered, so the prefixes must be written in lower case.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool IsBrowsableLink(std::string_view link) {
    if (!StartsWithNoCase(link, "http://") && !StartsWithNoCase(link, "https://")) return false;
    return std::none_of(link.begin(), link.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL fail; bytes from 0x80 up, as in UTF-8, pass.
        return u < 0x20 || u == 0x7F;
    });
}

bool OpenInBrowser(const std::string& link) {
    if (!IsBrowsableLink(link)) return false;
    return StartProcess(BrowserCommand(), {link});
}

bool OpenInBrowser(std::u16string_view link) { return OpenInBrowser(WideToNarrow(link)); }
