// Build settings with their run-time environment overrides, for the demo and for tests that run
// the real programs against loopback servers. Any thread may call these.
#pragma once

#include <string>

#include "BuildSettings.h"

// The deals feed: $PAVIX_FEED_ADDRESS when set and not empty, else the build setting.
std::string FeedAddress();
// The command that opens a link in the browser: $PAVIX_BROWSER, else the build setting.
std::string BrowserCommand();
// The update server's base address, ending in '/': $PAVIX_UPDATE_BASE_URL, else the build setting.
std::string UpdateBaseUrl();
// The value of an environment variable, or `fallback` when it is unset or empty.
std::string EnvOr(const char* name, const char* fallback);
