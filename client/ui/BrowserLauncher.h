// Opening a link in the web browser: the one place that starts the browser. The list, the popup
// and the UI library's "a=" links all come here.
#pragma once

#include <string>
#include <string_view>

// True when `link` may be handed to the browser: it starts with "http://" or "https://" (any
// letter case) and holds no control character.
bool IsBrowsableLink(std::string_view link);

// Starts BrowserCommand() (common/Settings.h) with `link` as its only argument, without a shell.
// False, and nothing started, for a link that is not browsable or when the command cannot be
// started. `link` is narrow text (the deal's stored bytes). Any thread may call.
bool OpenInBrowser(const std::string& link);
// The same for a UTF-16 link, narrowed with the locale's charset first.
bool OpenInBrowser(std::u16string_view link);
