/*
 * Reads the support character and the Discord link from parsed JSON and returns nothing for a part
 * that breaks its rules. read_site_config handles the plain configuration; stored_site_config
 * works on a wrapper that holds it under "config" beside the result of a name check. That result
 * can only withdraw the support character, never replace it.
 */
#include "domain/support/site_config.hpp"

#include "base/json_util.hpp"
#include "base/utf8.hpp"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace vantrel::domain {

namespace json = boost::json;

namespace {

bool is_code_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

std::optional<SupportCharacter> read_support(const json::value& support) {
    const json::value* name = json_member(support, "character_name");
    const json::value* id = json_member(support, "character_id");
    if (!name || !name->is_string() || !id) return std::nullopt;
    const std::string_view trimmed = trim_white_space(name->as_string());
    const auto number = json_opt_i64(*id);
    // Name and id count only together: a blank name or an id of 0 rejects the whole character.
    if (trimmed.empty() || !number || *number <= 0) return std::nullopt;
    return SupportCharacter{std::string(trimmed), *number};
}

}  // namespace

std::optional<std::string> discord_invite_link(std::string_view text) {
    const std::string_view link = trim_white_space(text);
    std::string_view code;
    if (link.starts_with(kDiscordShortPrefix)) code = link.substr(kDiscordShortPrefix.size());
    else if (link.starts_with(kDiscordInvitePrefix)) code = link.substr(kDiscordInvitePrefix.size());
    else return std::nullopt;
    if (code.empty() || code.size() > kDiscordCodeLimit) return std::nullopt;
    // "/" and "?" are refused as well, so a link with a further path or a query does not pass.
    for (char c : code)
        if (!is_code_char(c)) return std::nullopt;
    return std::string(link);
}

SiteConfig read_site_config(const json::value& app_json) {
    SiteConfig out;
    const json::value* support = json_member(app_json, "support");
    if (!support || !support->is_object()) return out;
    // The two parts are read independently: a refused support character does not stop the Discord
    // link from being read.
    out.support = read_support(*support);
    if (const json::value* discord = json_member(*support, "discord"); discord && discord->is_string())
        out.discord = discord_invite_link(discord->as_string());
    return out;
}

std::optional<SupportCharacter> verified_support_character(const json::value& stored) {
    const json::value* config = json_member(stored, "config");
    if (!config) return std::nullopt;
    auto support = read_site_config(*config).support;
    if (!support) return std::nullopt;
    const json::value* esi_name = json_member(stored, "esi_name");
    const json::value* esi_id = json_member(stored, "esi_id");
    // Without a complete check there is nothing to hold against the configured character, so it
    // stands.
    if (!esi_name || !esi_name->is_string() || !esi_id) return support;
    const std::string_view checked = trim_white_space(esi_name->as_string());
    // An unreadable id compares as different. A check made for another id says nothing about this
    // character, so it is ignored too.
    if (checked.empty() || json_opt_i64(*esi_id) != support->character_id) return support;
    if (unicode_lower(checked) != unicode_lower(support->name)) return std::nullopt;
    return support;
}

SiteConfig stored_site_config(const json::value& stored) {
    if (!stored.is_object()) return {};
    SiteConfig out;
    if (const json::value* config = json_member(stored, "config")) out = read_site_config(*config);
    // Overwrites the character just read, also with nothing when the names differ; the Discord
    // link stays.
    out.support = verified_support_character(stored);
    return out;
}

void copy_esi_check(const json::value& from, json::object& to) {
    for (std::string_view key : {"esi_id", "esi_name", "esi_at"}) {
        const json::value* v = json_member(from, key);
        // The null replaces whatever `to` held under the key, and verified_support_character
        // treats a null name or id as no check.
        to[key] = v ? *v : json::value(nullptr);
    }
}

}  // namespace vantrel::domain
