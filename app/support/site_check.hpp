// The product site's configuration: the site's address, the daily site check
// that fetches app.json, checks the support character's name with ESI and
// keeps the result in the `site_config` setting, and what the pages read of
// the stored copy (the verified support character, the Discord button). The
// site-check job runs the check; the shell, the EVE access page and the donate
// action read it.
#pragma once
#include "core/esi/esi_error.hpp"
#include "domain/support/site_config.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kSiteUrlVar = "VANTREL_SITE_URL";
inline constexpr std::string_view kSupportLogTarget = "vantrel::support";
inline constexpr std::string_view kSiteConfigSetting = "site_config";
inline constexpr size_t kAppJsonLimit = 65'536;
// An unchanged support character's name is asked of ESI at most this often.
inline constexpr double kNameCheckSeconds = 86'400;

// The build's own site address: the build setting, empty in a build without one.
std::string_view built_in_site_address();

// VANTREL_SITE_URL when set (a value that isn't UTF-8 counts as unset), else
// the built-in address; trimmed, every trailing "/" removed. None when empty or
// when it fails the update server's address rule (https, or http to loopback
// with a port).
std::optional<std::string> site_address();

// The name ESI gives the id (POST /universe/names, anonymous); none when ESI
// knows no such id.
core::EsiResult<std::optional<std::string>> support_name_lookup(int64_t character_id);

// Fetches {site}/app.json and stores what it says with the name check. Every
// early stop leaves the stored value as it was; results go to the log under
// vantrel::support.
void site_check_run();

// The stored configuration with the verified support character, read on every
// call; empty without a site address, whatever is stored.
domain::SiteConfig site_config_cached();

// The "Join the Vantrel Discord" button for the stored invite link, or "".
std::string discord_button_html();

}  // namespace vantrel::app
