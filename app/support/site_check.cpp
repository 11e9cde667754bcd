/*
 * Finds the site's address, downloads its app.json and stores it with the time of the check, then
 * answers page requests from that stored copy. site_check_run does the writing here: it fetches,
 * parses, lets add_name_check fill in the ESI name fields, and stores the result in a single step
 * at the end. site_config_cached and discord_button_html read the setting and make no request to
 * the site themselves. Both sides depend on site_address, so without an address nothing is fetched
 * and nothing stored is shown.
 */
#include "app/support/site_check.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/update/update_address.hpp"

#include <boost/json/object.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <map>

#ifndef VANTREL_BUILT_IN_SITE_URL
// Lets the file build when no address is configured; site_address then depends on the environment
// variable alone.
#define VANTREL_BUILT_IN_SITE_URL ""
#endif

namespace vantrel::app {

namespace json = boost::json;

namespace {

Result<std::string> fetch_app_json(const std::string& site) {
    auto client = TRY(core::HttpClient::shared(core::user_agent()));
    core::HttpRequest req;
    req.url = site + "/app.json";
    req.connect_timeout = std::chrono::seconds(30);
    req.stall_bytes_per_second = 1;
    req.stall_time = std::chrono::seconds(30);
    req.redirects = core::Redirects::Refuse;
    req.max_body = kAppJsonLimit;
    auto rsp = TRY(client->send(req));
    // Turned into an error here so that the body of an error page isn't parsed as the
    // configuration.
    if (rsp.status >= 400 && rsp.status <= 599) return fail_http(fmt::format("HTTP status {}", rsp.status), rsp.status);
    return std::move(rsp.body);
}

// Steps 8 and 9 of a check: the name check carried over while it is fresh,
// else asked of ESI again.
void add_name_check(const domain::SupportCharacter& support, const json::value& previous, json::object& next,
                    double now) {
    // A missing stored id never equals the current one, so a first check counts as a changed
    // character.
    const bool same = json_member_i64(previous, "esi_id") == support.character_id;
    const json::value* checked_at = json_member(previous, "esi_at");
    // With a limit of 86400 seconds, a name checked 80000 seconds ago is carried over and one
    // checked 90000 seconds ago is asked for again. A changed id is asked about whatever the age.
    if (same && checked_at && checked_at->is_number() && now - checked_at->to_number<double>() < kNameCheckSeconds) {
        domain::copy_esi_check(previous, next);
        return;
    }
    auto name = support_name_lookup(support.character_id);
    if (!name) {
        core::log_info(kSupportLogTarget, "site-check: couldn't check the support character's name: {}",
                       core::esi_error_text(name.error()));
        // A lookup that fails keeps the earlier check, so a short ESI outage doesn't cost the
        // verified name. For a changed id nothing is copied, because the old name belongs to
        // someone else.
        if (same) domain::copy_esi_check(previous, next);
        return;
    }
    // ESI answered but has no such id. The new object gets no name fields, so the earlier check
    // goes when it is stored.
    if (!*name) {
        core::log_warn(kSupportLogTarget, "site-check: ESI doesn't know the support character id");
        return;
    }
    next["esi_id"] = support.character_id;
    next["esi_name"] = **name;
    next["esi_at"] = now;
}

}  // namespace

std::string_view built_in_site_address() { return VANTREL_BUILT_IN_SITE_URL; }

std::optional<std::string> site_address() {
    std::string_view value = built_in_site_address();
    // A variable that is set but empty still replaces the built-in address, and the result is then
    // no address at all.
    if (const char* env = std::getenv(std::string(kSiteUrlVar).c_str()); env && is_valid_utf8(env)) value = env;
    value = trim_white_space(value);
    while (!value.empty() && value.back() == '/') value.remove_suffix(1);
    const std::string address(value);
    // Comparing the address with itself uses the comparison purely as a test of whether the
    // address is acceptable.
    if (address.empty() || !domain::same_update_server(address, address)) return std::nullopt;
    return address;
}

// There are three outcomes for the caller to tell apart: an error when ESI couldn't be asked, an
// empty optional when it gave no name, and the name.
core::EsiResult<std::optional<std::string>> support_name_lookup(int64_t character_id) {
    auto client = core::esi_client_public();
    if (!client) return std::unexpected(std::move(client.error()));
    std::map<int64_t, std::string> names;
    const int64_t ids[] = {character_id};
    if (auto asked = core::esi_universe_names(*client, ids, names); !asked) return std::unexpected(std::move(asked.error()));
    if (auto it = names.find(character_id); it != names.end()) return std::optional<std::string>(std::move(it->second));
    return std::optional<std::string>();
}

void site_check_run() {
    const auto site = site_address();
    if (!site) return;
    auto body = fetch_app_json(*site);
    if (!body) {
        if (body.error().is_ours(core::kHttpBodyTooLarge))
            core::log_warn(kSupportLogTarget, "site-check: app.json is too big");
        else
            core::log_info(kSupportLogTarget, "site-check: {}", body.error().text);
        return;
    }
    auto parsed = parse_json(*body);
    if (!parsed || !parsed->is_object()) {
        core::log_warn(kSupportLogTarget, "site-check: app.json is not a JSON object");
        return;
    }
    // One reading of the clock serves both the check's own time and the age of the name check.
    const double now = page_now();
    json::object next;
    next["at"] = now;
    next["config"] = *parsed;
    // The previous value has to be read before the store below replaces it.
    if (auto support = domain::read_site_config(*parsed).support)
        add_name_check(*support, settings_get(kSiteConfigSetting), next, now);
    // A store that fails leaves the last good copy; the next day's check tries again.
    (void)settings_set(kSiteConfigSetting, next);
}

domain::SiteConfig site_config_cached() {
    if (!site_address()) return {};
    return domain::stored_site_config(settings_get(kSiteConfigSetting));
}

std::string discord_button_html() {
    auto link = site_config_cached().discord;
    if (!link) return {};
    // The link comes from a downloaded file and lands inside an attribute, so it is escaped.
    return "<a class=\"btn sm\" href=\"" + html_escape(*link) +
           "\" target=\"_blank\" rel=\"noopener\">Join the Vantrel Discord</a>";
}

}  // namespace vantrel::app
