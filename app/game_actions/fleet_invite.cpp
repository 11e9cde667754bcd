/*
 * Reads every character's online and fleet state from ESI, lets plan_fleet_invites choose a boss
 * and the pilots to invite, then sends the invites one by one through the boss's client. The reads
 * run in sequence and must all be done before planning, since the plan compares the pilots with
 * each other. A refusal to plan comes back as plain text and ends the call. Once the sending has
 * begun, a failed invite is noted and the rest still go out.
 */
#include "app/game_actions/fleet_invite.hpp"

#include "app/market/market_window.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/game_actions/fleet_plan.hpp"

#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace vantrel::app {

namespace {

// Reads an integer member that fits int64_t. A missing key, text, a floating-point number such as
// 12.0 or an unsigned value above the int64_t maximum gives nothing, so an odd answer from ESI
// reads as no id instead of wrapping to a negative one.
std::optional<int64_t> signed_id(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->as_int64();
    if (v->is_uint64() && v->as_uint64() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return static_cast<int64_t>(v->as_uint64());
    return std::nullopt;
}

// What ESI says of one pilot; every failed read leaves it offline or in no fleet.
domain::FleetPilot read_fleet_pilot(const core::Character& c) {
    domain::FleetPilot p{std::nullopt, std::nullopt, c.name, c.character_id, false, c.main};
    if (c.needs_relogin) return p;
    auto client = core::esi_client_for_character(c.character_id);
    if (!client) return p;
    const auto online = core::esi_get(*client, fmt::format("/characters/{}/online", c.character_id));
    if (online && online->is_object()) {
        const auto* flag = online->as_object().if_contains("online");
        // Only a JSON true counts as online; a missing flag or one of another type leaves the
        // pilot offline.
        p.online = flag && flag->is_bool() && flag->as_bool();
    }
    // The fleet is asked for only past this point, so fleet ids are ever set only on a pilot that
    // is online.
    if (!p.online) return p;
    const auto fleet = core::esi_get(*client, fmt::format("/characters/{}/fleet", c.character_id));
    if (fleet && fleet->is_object()) {
        p.fleet_id = signed_id(fleet->as_object(), "fleet_id");
        p.fleet_boss_id = signed_id(fleet->as_object(), "fleet_boss_id");
    }
    return p;
}

}  // namespace

boost::json::object fleet_invite_body(int64_t character_id) {
    return boost::json::object{{"character_id", character_id}, {"role", "squad_member"}};
}

FleetInviteOutcome invite_fleet() {
    auto store = core::load_characters();
    if (!store) return {std::string(kNoCharacterFileText)};
    const auto characters = core::list_characters(*store);
    std::vector<domain::FleetPilot> pilots;
    pilots.reserve(characters.size());
    for (const auto& c : characters) pilots.push_back(read_fleet_pilot(c));

    auto planned = domain::plan_fleet_invites(pilots);
    if (auto* refusal = std::get_if<std::string>(&planned)) return {std::move(*refusal)};
    const auto& plan = std::get<domain::FleetInvites>(planned);

    // The plan's boss has to be one of the pilots built from `characters`; that is what lets this
    // search find it. The full character is needed here because FleetPilot isn't what has_scope
    // reads.
    const auto boss = std::ranges::find_if(
        characters, [&](const core::Character& c) { return c.character_id == plan.boss.character_id; });
    if (boss->needs_relogin || !core::has_scope(*boss, kFleetWriteScope))
        return {fmt::format("{} can send fleet invites after you grant it on EVE access.", boss->name), false, true};
    auto client = core::esi_client_for_character(boss->character_id);
    if (!client) return {fmt::format("Couldn't send invites as {}.", boss->name)};

    const std::string path = fmt::format("/fleets/{}/members", *plan.boss.fleet_id);
    std::vector<std::string> invited;
    std::vector<domain::FleetInviteFailure> failures;
    for (const auto& p : plan.to_invite) {
        // The invite may have gone out even when no answer came, so it is never sent twice.
        const auto sent = core::esi_post_json_once(*client, path, fleet_invite_body(p.character_id));
        if (sent)
            invited.push_back(p.name);
        else if (core::esi_error_is_unreachable(sent.error()))
            failures.push_back({p.name, std::string(domain::kFleetInviteUnreachableText)});
        else
            failures.push_back({p.name, domain::fleet_invite_error_text(sent.error().status)});
    }
    // One failure makes the whole outcome not ok: with two invites sent and one unanswered, the
    // report gets all three names but ok is false.
    return {domain::fleet_invite_report(plan, invited, failures), failures.empty(), false};
}

}  // namespace vantrel::app
