/*
 * Each setting reads its environment variable through EnvOr and falls back to the compiled build
 * setting when the variable is unset or empty.
 */
#include "Settings.h"

#include <cstdlib>

std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : std::string(fallback);
}

std::string FeedAddress() { return EnvOr("PAVIX_FEED_ADDRESS", build_settings::kFeedAddress); }

std::string BrowserCommand() { return EnvOr("PAVIX_BROWSER", build_settings::kBrowserCommand); }

std::string UpdateBaseUrl() {
    return EnvOr("PAVIX_UPDATE_BASE_URL", build_settings::kUpdateBaseUrl);
}
