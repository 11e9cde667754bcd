// What the product's site configuration (app.json) says: the support character
// players may give ISK to and the Discord invite link, each accepted only in
// its strict form, and the stored copy's support character once ESI's name
// check is taken into account. The site check, the page shell, the EVE access
// page and the donate action read it.
#pragma once
#include <boost/json/fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::domain {

struct SupportCharacter {
    std::string name;          // trimmed, never empty
    int64_t character_id = 0;  // above 0

    bool operator==(const SupportCharacter&) const = default;
};

struct SiteConfig {
    std::optional<SupportCharacter> support;
    std::optional<std::string> discord;   // the trimmed invite link

    bool operator==(const SiteConfig&) const = default;
};

inline constexpr std::string_view kDiscordShortPrefix = "https://discord.gg/";
inline constexpr std::string_view kDiscordInvitePrefix = "https://discord.com/invite/";
inline constexpr size_t kDiscordCodeLimit = 32;

// The trimmed link when it begins exactly with one of the two prefixes and
// the rest is 1 to 32 ASCII letters, digits or "-".
std::optional<std::string> discord_invite_link(std::string_view text);

// The members of an app.json object; anything else reads as the empty
// configuration. `character_id` must be a JSON integer above 0 (12345.0 is not).
SiteConfig read_site_config(const boost::json::value& app_json);

// The support character of the stored value's `config`, unless its name check
// (`esi_id` the same id, `esi_name` not blank) gave a name that differs from
// the configured one after trimming and full lower-casing.
std::optional<SupportCharacter> verified_support_character(const boost::json::value& stored);

// read_site_config of the stored value's `config` with the verified support
// character in place of the configured one. A stored value that is not an
// object reads as the empty configuration.
SiteConfig stored_site_config(const boost::json::value& stored);

// Copies `esi_id`, `esi_name` and `esi_at` of one stored value into a new one;
// a key the old value lacks is copied as null.
void copy_esi_check(const boost::json::value& from, boost::json::object& to);

}  // namespace vantrel::domain
