/*
 * Turns a hull's zKillboard losses into fits. The list is put newest first and split into losses
 * to players and to NPCs, then each chosen entry's killmail is looked up and its items are
 * converted. Without the network only cached data is used, and what is absent is reported or
 * counted as pending. The warm-up runs the same path with the network on, repeating it per hull
 * until nothing is pending or a limit is reached, and clears losses_warming when it ends.
 */
#include "app/fittings/recent_losses.hpp"

#include "app/fittings/fitting_data_loader.hpp"
#include "app/fittings/fittings_clock.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/pagekit/format.hpp"
#include "base/json_util.hpp"
#include "base/shutdown.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
using domain::FittingData;
using domain::KillFit;
using domain::KillItem;

namespace {

int64_t saturating_add(int64_t a, int64_t b) {
    int64_t sum = 0;
    // A sum overflows only when both numbers have the same sign, so the sign of one tells which
    // end to clamp to: the largest value plus 1 stays the largest value.
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return a > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// An entry without the zkb block or its npc member counts as a loss to players.
bool lost_to_npcs(const json::value& entry) {
    const json::value* zkb = json_member(entry, "zkb");
    const json::value* npc = zkb ? json_member(*zkb, "npc") : nullptr;
    return npc && json_flag(*npc);
}

// The newest `kLossesPerKind` entries of each kind, from a list in newest-first order.
std::pair<std::vector<json::value>, std::vector<json::value>> newest_by_kind(std::span<const json::value* const> list) {
    std::pair<std::vector<json::value>, std::vector<json::value>> picked;
    for (const json::value* entry : list) {
        // The first list holds losses to players, the second those to NPCs. Each has its own
        // limit, so many losses of one kind don't crowd out the other.
        auto& kind = lost_to_npcs(*entry) ? picked.second : picked.first;
        if (kind.size() < kLossesPerKind) kind.push_back(*entry);
    }
    return picked;
}

// The hull's list from the cache, else (with the network on) from zKillboard,
// then kept for an hour: a 404 as an empty list, any other body as it came.
Result<json::value> loss_list(const core::StaticCache& cache, int64_t hull_type_id, bool network) {
    const std::string key = fmt::format("zkill:losses:{}", hull_type_id);
    if (auto stored = core::ttl_get(cache, key); stored && *stored) return std::move(**stored);
    // Callers without the network get this as an error, which keeps "never asked" apart from a
    // hull whose cached list is empty.
    if (!network) return fail(std::string(kLossesNotLoadedText));
    auto api = zkill_api_base();
    if (!api) return fail(fmt::format("zKillboard: {}", error_chain_text(api.error())));
    auto got = zkill_get(fmt::format("{}/losses/shipTypeID/{}/", *api, hull_type_id));
    if (!got) return fail(fmt::format("zKillboard: {}", error_chain_text(got.error())));
    json::value body = *got ? std::move(**got) : json::value(json::array());
    (void)core::ttl_put(cache, key, body, kLossListSeconds);
    return body;
}

}  // namespace

// Higher ids come first. An entry without an id counts as 0 and goes behind those with a positive
// one.
bool cmp_losses_by_killmail_id(const json::value& a, const json::value& b) {
    return json_i64_or_zero(a, "killmail_id") > json_i64_or_zero(b, "killmail_id");
}

Result<RecentLosses> recent_losses(const FittingData& data, int64_t hull_type_id, bool network) {
    const core::StaticCache cache = core::open_static_cache();
    const json::value body = TRY(loss_list(cache, hull_type_id, network));

    RecentLosses out;
    // Points into body, so that sorting moves pointers instead of JSON values; body has to outlive
    // the list.
    std::vector<const json::value*> list;
    // A body that is no array gives no entries, so the result has listed at 0 and no fits.
    if (const json::array* entries = body.if_array())
        for (const json::value& e : *entries) list.push_back(&e);
    out.listed = list.size();
    std::ranges::stable_sort(list, [](const json::value* a, const json::value* b) {
        return cmp_losses_by_killmail_id(*a, *b);
    });
    const auto [pvp, pve] = newest_by_kind(list);

    auto client = core::esi_client_public();
    if (!client) return fail(core::esi_error_text(client.error()));
    // One context serves both calls, so the time budget starts once: losses to players are read
    // first, and those to NPCs get what time is left.
    LossReadContext context{.network = network, .cache = cache, .data = data, .pending = out.pending,
                            .started = fittings_monotonic(), .client = *client};
    out.pvp = fetch_loss_fits(pvp, context);
    out.pve = fetch_loss_fits(pve, context);
    return out;
}

std::vector<KillFit> fetch_loss_fits(std::span<const json::value> entries, LossReadContext& context) {
    std::vector<KillFit> fits;
    for (const json::value& entry : entries) {
        // An entry whose hash could not be a killmail's is no loss we can read.
        const auto route = domain::killmail_route(entry);
        if (!route) continue;
        std::optional<json::value> killmail;
        if (context.network) {
            // Looked at before each fetch, so a request under way isn't cut short. Once the time
            // is up the loop still goes through the remaining entries, to count them as pending.
            if (fittings_monotonic() - context.started > kKillmailReadSeconds) {
                ++context.pending;
                continue;
            }
            auto got = core::static_fetch(context.cache, context.client, *route);
            // Not counted as pending, so a killmail that keeps failing can't by itself keep the
            // warm-up calling.
            if (!got) continue;   // asked again on the next call
            killmail = std::move(*got);
        } else {
            killmail = core::static_lookup(context.cache, *route);
            // Pending here means not cached yet; the mining panel shows such a hull as still being
            // read.
            if (!killmail) {
                ++context.pending;
                continue;
            }
        }
        if (auto fit = fit_from_killmail(entry, *killmail, context.data)) fits.push_back(std::move(*fit));
    }
    return fits;
}

// Gives nothing only when the victim or its ship type is missing. A killmail without items still
// gives a fit, with an empty item list.
std::optional<KillFit> fit_from_killmail(const json::value& entry, const json::value& killmail,
                                         const FittingData& data) {
    const json::value* victim = json_member(killmail, "victim");
    const auto hull = victim ? json_member_i64(*victim, "ship_type_id") : std::nullopt;
    if (!hull) return std::nullopt;

    KillFit fit;
    fit.ship_type_id = *hull;
    const json::value* items = json_member(*victim, "items");
    if (items && items->is_array()) {
        for (const json::value& item : items->get_array()) {
            const auto type_id = json_member_i64(item, "item_type_id"), number = json_member_i64(item, "flag");
            // Without a type or a flag the item can't be placed, so it is skipped and the rest of
            // the fit is kept; the same goes for a flag number without a name.
            if (!type_id || !number) continue;
            auto flag = domain::inventory_flag_name(*number);
            if (!flag) continue;
            // One stack may be partly destroyed and partly dropped: 3 and 2 make 5. When neither
            // is given the sum is 0, and the item is kept with a quantity of 1.
            const int64_t sum = saturating_add(json_member_i64(item, "quantity_destroyed").value_or(0),
                                               json_member_i64(item, "quantity_dropped").value_or(0));
            // A charge loaded in a module is carried as cargo, as an assembled ship lists it.
            if (flag->find("Slot") != std::string::npos &&
                domain::type_group_of(data, *type_id).category_id == domain::kChargeCategoryId)
                flag = "Cargo";
            fit.items.push_back({std::move(*flag), *type_id, sum < 2 ? 1 : sum});
        }
    }
    // A fixed order makes the item lists of two killmails with the same items equal, whatever
    // order they were listed in.
    std::ranges::sort(fit.items, {}, [](const KillItem& i) { return std::tie(i.flag, i.type_id, i.quantity); });
    fit.killmail_id = json_i64_or_zero(killmail, "killmail_id");
    fit.killmail_time = json_string_or_empty(killmail, "killmail_time");
    if (const json::value* zkb = json_member(entry, "zkb")) {
        fit.npc = json_bool_or(*zkb, "npc", false);
        fit.total_value = json_f64_or(*zkb, "totalValue", 0);
    }
    return fit;
}

void warm_recent_losses(std::vector<int64_t> hull_type_ids) {
    // Clears the flag on every way out, including the early return when the fitting data can't be
    // loaded. If it stayed set, start_loss_warm_up would turn down each later request.
    struct ClearWarming {
        ~ClearWarming() { losses_warming.store(false); }
    } clear;
    auto data = load_fitting_data();
    if (!data) return;
    for (int64_t hull : hull_type_ids) {
        // A single call may run out of its time budget and leave killmails pending, so the hull is
        // asked again, up to the limit. An error or nothing pending moves on to the next hull, and
        // a shutdown request ends the calls for the remaining hulls too.
        for (int call = 0; call < kWarmCallsPerHull && !shutdown_requested(); ++call) {
            auto losses = recent_losses(**data, hull, true);
            if (!losses || losses->pending == 0) break;
        }
    }
}

// Writes one line per group that has items, in the table's order. Items whose flag matches no
// group, such as cargo and the charges moved there, are left out, and a loss with nothing to show
// gives an empty string.
std::string loss_modules_html(const FittingData& data, const KillFit& loss) {
    struct Group {
        std::string_view flag, label;
    };
    static constexpr std::array<Group, 7> kGroups = {{{"HiSlot", "High"},
                                                      {"MedSlot", "Mid"},
                                                      {"LoSlot", "Low"},
                                                      {"RigSlot", "Rigs"},
                                                      {"SubSystemSlot", "Subsystems"},
                                                      {"DroneBay", "Drones"},
                                                      {"FighterBay", "Fighters"}}};
    std::vector<std::string> lines;
    for (const Group& g : kGroups) {
        std::map<std::string, int64_t> counts;   // by name, in byte order
        for (const KillItem& item : loss.items) {
            // Matched by prefix because slot flags carry a number: "HiSlot0" and "HiSlot3" both
            // belong to "HiSlot".
            if (!item.flag.starts_with(g.flag)) continue;
            auto name = data.type_names.find(item.type_id);
            // A type without a known name is listed by its id. A new name starts at 0 in the map,
            // so the sum below needs no special case.
            int64_t& count = counts[name == data.type_names.end() ? std::to_string(item.type_id) : name->second];
            // Each slot item is one module whatever its quantity, while a bay item is a stack: two
            // guns in two high slots count 2, and one drone item with quantity 5 counts 5.
            count = saturating_add(count, g.flag.ends_with("Bay") ? item.quantity : 1);
        }
        if (counts.empty()) continue;
        std::vector<std::string> names;
        for (const auto& [name, count] : counts)
            names.push_back(count < 2 ? html_escape(name) : fmt::format("{}&times; {}", count, html_escape(name)));
        lines.push_back(fmt::format("<span class=\"muted\">{}:</span> {}", g.label, fmt::join(names, ", ")));
    }
    return fmt::format("{}", fmt::join(lines, "<br>"));
}

}  // namespace vantrel::app
