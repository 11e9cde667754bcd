/*
 * Builds finished HTML links to killmails, pilots, corporations and alliances on the killboard.
 * The caller fetches the site address and the names first, with killboard_site and linked_names,
 * and passes them in, so the two link builders do no lookups of their own. They escape the site,
 * the names and the time text themselves, so the caller must pass them unescaped and insert the
 * results as they are.
 */
#include "app/gankwatch/killboard_links.hpp"

#include "app/gankwatch/zkill_client.hpp"
#include "app/pagekit/format.hpp"
#include "app/readmodel/id_names.hpp"
#include "core/esi/esi_pilot.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 matches, while the lead byte 0xC3 and
// plain ASCII don't.
bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

struct ClassLook {
    std::string_view css;
    std::string_view label;
};

ClassLook look_of(domain::KillClass c) {
    switch (c) {
        case domain::KillClass::gank: return {"bad", "gank"};
        case domain::KillClass::concord: return {"warnc", "CONCORD"};
        // A fight leaves the switch for the return below, which also catches a value outside the
        // enum.
        case domain::KillClass::fight: break;
    }
    return {"muted", "fight"};
}

}  // namespace

std::string killboard_site() {
    auto site = zkill_site_base();
    return site ? std::move(*site) : std::string(kZkillSiteBase);
}

NameTable linked_names(std::vector<int64_t> ids) {
    std::ranges::sort(ids);
    // std::unique drops only equal neighbours, so the sort has to come first.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.empty()) return {};
    auto client = core::esi_client_public();
    if (!client) return {};
    return resolve_type_names(*client, ids);
}

std::string kill_hour_minute(std::string_view time) {
    if (time.size() < 16) return {};
    // A continuation byte at index 11 means a character began before the cut, and one at index 16
    // means the last character runs past it.
    if (continuation_byte(time[11]) || (time.size() > 16 && continuation_byte(time[16]))) return {};
    // "2024-05-01T18:42:07Z" gives "18:42".
    return std::string(time.substr(11, 5));
}

std::vector<std::string> kill_time_links(std::string_view site, std::span<const domain::SystemKill> kills,
                                         size_t limit) {
    std::vector<std::string> out;
    const size_t n = std::min(limit, kills.size());
    out.reserve(n);
    const std::string base = html_escape(site);
    for (size_t i = 0; i < n; ++i) {
        const auto look = look_of(kills[i].kill_class);
        out.push_back(fmt::format(
            "<a href=\"{}/kill/{}/\" target=\"_blank\" title=\"Open this killmail on zKillboard\">{} <span "
            "class=\"{}\">{}</span></a>",
            base, kills[i].killmail_id, html_escape(kill_hour_minute(kills[i].time)), look.css, look.label));
    }
    return out;
}

std::vector<std::string> killboard_entity_links(std::string_view site,
                                                std::span<const std::pair<domain::Kind, int64_t>> entities,
                                                const NameTable& names, size_t limit) {
    std::vector<std::string> out;
    const size_t n = std::min(limit, entities.size());
    out.reserve(n);
    const std::string base = html_escape(site);
    for (size_t i = 0; i < n; ++i) {
        const auto& [kind, id] = entities[i];
        out.push_back(fmt::format("<a href=\"{}/{}/{}/\" target=\"_blank\">{}</a>", base, domain::kind_name(kind), id,
                                  html_escape(name_or_id(names, id))));
    }
    return out;
}

}  // namespace vantrel::app
