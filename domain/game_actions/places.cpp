/*
 * Turns pilots' places and saved JSON into one flat list of destinations, groups that list under
 * headings, and judges a route by its kill counts. Bookmarks stay a JSON array: bookmarks_parse
 * reads it leniently into destinations, while bookmark_from_form and bookmarks_without return
 * changed copies and leave their input alone. route_gank_note first builds every stop, then
 * derives the notes from those stops in order of severity; route_kill_total adds up the same stops
 * afterwards.
 */
#include "domain/game_actions/places.hpp"

#include "domain/game_actions/pilot_groups.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vantrel::domain {

namespace {

constexpr double kHighSec = 0.45;
constexpr uint32_t kBusyGanks = 3;
constexpr uint32_t kVeryBusyGanks = 8;
constexpr size_t kBusyNamed = 5;

// "+" or "-" then decimal digits that fit a signed 64-bit value.
std::optional<int64_t> digits_id(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    uint64_t magnitude = 0;
    // The limit is on the magnitude, and the negative side reaches one further:
    // 9223372036854775808 is accepted only after a minus sign.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying. For a positive id at magnitude
        // 922337203685477580, digit 7 passes because (limit - 7) / 10 is that same number, while
        // digit 8 gives one less and is refused.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The lowest value is returned directly, since its magnitude has no positive int64_t to
    // negate.
    if (negative) return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                                          : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

// A saved id: a JSON number (saturating, fractions cut toward zero) or a digit string.
std::optional<int64_t> saved_id(const boost::json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->as_int64();
    if (v->is_uint64())
        return static_cast<int64_t>(std::min<uint64_t>(v->as_uint64(), std::numeric_limits<int64_t>::max()));
    if (v->is_double()) {
        const double d = std::trunc(v->as_double());
        if (std::isnan(d)) return std::nullopt;
        // Both bounds are tested before the cast, because converting an out-of-range double to an
        // integer is undefined. The literal rounds to 2^63 as a double, hence >= and not >.
        if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (v->is_string()) return digits_id(v->as_string());
    return std::nullopt;
}

bool saved_for(const boost::json::value& element, int64_t location_id) {
    if (!element.is_object()) return false;
    const auto* v = element.as_object().if_contains("location_id");
    if (!v) return false;
    if (v->is_int64()) return v->as_int64() == location_id;
    if (v->is_uint64()) return location_id >= 0 && v->as_uint64() == static_cast<uint64_t>(location_id);
    return false;
}

}  // namespace

std::vector<Destination> trade_hub_destinations() {
    std::vector<Destination> out;
    for (const auto& hub : kTradeHubs)
        out.push_back({fmt::format("hub:{}", hub.station_id), std::string(hub.station_name),
                       std::string(kTradeHubsGroup), "", hub.station_id, hub.system_id, false});
    return out;
}

std::vector<Destination> route_destination_options(const std::vector<PilotPlaces>& pilots) {
    auto out = trade_hub_destinations();
    for (const auto& pilot : pilots) {
        // A fresh set for each pilot: two pilots may both list one station, but a pilot's jump
        // clone at their own home isn't listed again.
        std::set<int64_t> seen;
        if (pilot.home) {
            seen.insert(pilot.home->location_id);
            if (pilot.home->system_id != 0)
                out.push_back({"home:" + pilot.name, pilot.home->name, std::string(kHomeGroup), pilot.name,
                               pilot.home->location_id, pilot.home->system_id, false});
        }
        for (const auto& clone : pilot.jump_clones) {
            // The system test comes first, so a clone without a known system doesn't claim its
            // location, and a later clone there can still be listed.
            if (clone.system_id == 0 || !seen.insert(clone.location_id).second) continue;
            out.push_back({fmt::format("jc:{}:{}", pilot.name, clone.location_id), clone.name,
                           std::string(kJumpClonesGroup), pilot.name, clone.location_id, clone.system_id, false});
        }
    }
    return out;
}

std::vector<Destination> bookmarks_parse(const boost::json::array& elements) {
    std::vector<Destination> out;
    for (const auto& element : elements) {
        if (!element.is_object()) continue;
        const auto& o = element.as_object();
        const auto* name = o.if_contains("name");
        if (!name || !name->is_string()) continue;
        const auto location = saved_id(o, "location_id");
        const auto system = saved_id(o, "system_id");
        // Both ids must be readable, while a missing or empty group falls back to
        // kMyBookmarksGroup and a missing character to an empty name.
        if (!location || !system) continue;
        const auto* group = o.if_contains("group");
        const auto* character = o.if_contains("character");
        out.push_back({fmt::format("c:{}", *location), std::string(name->as_string()),
                       group && group->is_string() && !group->as_string().empty() ? std::string(group->as_string())
                                                                                  : std::string(kMyBookmarksGroup),
                       character && character->is_string() ? std::string(character->as_string()) : std::string(),
                       *location, *system, true});
    }
    return out;
}

std::vector<DestinationGroup> fly_to_groups(const std::vector<Destination>& destinations) {
    std::vector<DestinationGroup> groups;
    for (const auto& d : destinations) {
        auto it = std::ranges::find_if(groups, [&](const DestinationGroup& g) { return g.name == d.group; });
        // insert may move the whole vector, so the iterator is taken from its result.
        if (it == groups.end()) it = groups.insert(groups.end(), DestinationGroup{d.group, {}});
        it->destinations.push_back(d);
    }
    // Headings that differ only in ASCII case compare as equal; the stable sort keeps them in
    // order of first appearance.
    std::ranges::stable_sort(groups, [](const DestinationGroup& a, const DestinationGroup& b) {
        return fly_to_group_order(a.name, b.name);
    });
    return groups;
}

boost::json::array bookmark_from_form(const boost::json::array& current, const Destination& place) {
    // The old entry is removed before the new one is added; the other way round, the new one would
    // be dropped too.
    auto out = bookmarks_without(current, place.location_id);
    out.push_back(boost::json::object{{"character", place.character},
                                      {"group", place.group},
                                      {"location_id", place.location_id},
                                      {"name", place.label},
                                      {"system_id", place.system_id}});
    return out;
}

boost::json::array bookmarks_without(const boost::json::array& current, int64_t location_id) {
    boost::json::array out;
    for (const auto& element : current)
        if (!saved_for(element, location_id)) out.push_back(element);
    return out;
}

RouteReport route_gank_note(const std::vector<RouteSystem>& route, const std::map<int64_t, uint32_t>& gank_counts) {
    RouteReport report;
    for (const auto& s : route) {
        const auto it = gank_counts.find(s.system_id);
        report.stops.push_back({s.name, s.system_id, s.security, it == gank_counts.end() ? 0U : it->second,
                                s.name == "Uedama" || s.name == "Sivala"});
    }
    // The stops are complete from here on. busy holds pointers into this vector, so nothing may be
    // added to it below.
    const auto& stops = report.stops;

    std::vector<std::string> low;
    for (const auto& s : stops)
        if (s.security < kHighSec) low.push_back(s.name);   // NaN is never below
    if (!low.empty()) report.notes.push_back({"bad", fmt::format("Leaves high-sec: {}.", fmt::join(low, ", "))});

    std::vector<const RouteStop*> busy;
    // Leaves out the first and last stop, and the low-security ones already named above. Writing i
    // + 1 < size rather than i < size - 1 keeps an empty route from wrapping around.
    for (size_t i = 1; i + 1 < stops.size(); ++i)
        if (stops[i].security >= kHighSec && stops[i].ganks >= kBusyGanks) busy.push_back(&stops[i]);
    std::ranges::stable_sort(busy, [](const RouteStop* a, const RouteStop* b) { return a->ganks > b->ganks; });
    if (!busy.empty()) {
        std::vector<std::string> named;
        // Only the five highest counts are named, and the top one sets the level: counts 3, 9 and
        // 4 read 9, 4, 3 and give "bad", while a top count of 7 gives "warn".
        for (size_t i = 0; i < busy.size() && i < kBusyNamed; ++i)
            named.push_back(fmt::format("{} ({} ships)", busy[i]->name, busy[i]->ganks));
        report.notes.push_back({busy.front()->ganks >= kVeryBusyGanks ? "bad" : "warn",
                                fmt::format("Ships dying in the last hour: {}.", fmt::join(named, ", "))});
    }

    std::vector<std::string> known;
    // Uses the same threshold as the busy list, so a stop with 3 or more kills is never called
    // quiet here.
    for (const auto& s : stops)
        if (s.known_gank_system && s.ganks < kBusyGanks) known.push_back(s.name);
    if (!known.empty())
        report.notes.push_back(
            {"warn", fmt::format("Known gank system on the way: {}. Quiet now; don't autopilot.", fmt::join(known, ", "))});

    // Added only when the checks above found nothing, so a report has at least one note.
    if (report.notes.empty()) report.notes.push_back({"good", std::string(kQuietRouteText)});
    return report;
}

uint32_t route_kill_total(const RouteReport& report) {
    uint32_t total = 0;
    // Counts every stop, the two ends and those below the note thresholds included; a system
    // passed twice adds its kills twice.
    for (const auto& s : report.stops) total += s.ganks;
    return total;
}

}  // namespace vantrel::domain
