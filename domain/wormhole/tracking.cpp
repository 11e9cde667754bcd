/*
 * Decides what a pilot's move between two location readings was and keeps the links in step with
 * it. classify_jump names the move, touch_link refreshes or replaces the link under the pair's
 * key, and the two signature functions work out which hole was used, the set from the first being
 * what the second excludes. Nothing is stored here: the map, links and signatures come from the
 * caller, and touch_link alone changes one of them.
 */
#include "domain/wormhole/tracking.hpp"

#include "domain/wormhole/routes.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::domain::wormhole {

namespace {

constexpr int32_t kFirstAbyssalClass = 19;
constexpr int32_t kLastAbyssalClass = 23;
constexpr double kFirstRetryDelay = 5;    // doubled per failure: the first wait is 10 s
// Caps the exponent so the cast to int and the power stay small; 5 * 2^16 is already far above the
// longest delay.
constexpr uint32_t kRetryDoublings = 16;
constexpr double kLongestRetryDelay = 300;

bool abyssal(const MapSystem& s) {
    return s.wh_class && *s.wh_class >= kFirstAbyssalClass && *s.wh_class <= kLastAbyssalClass;
}

// The binary search relies on the ascending lists build_universe_map makes; a system without gates
// gives an empty span and so false.
bool gate_neighbours(const UniverseMap& map, int64_t a, int64_t b) {
    const auto ends = map.neighbours(a);
    return std::binary_search(ends.begin(), ends.end(), b);
}

}  // namespace

std::optional<std::string_view> classify_jump(const PilotLocation& previous, const PilotLocation& next,
                                              const UniverseMap& map) {
    if (previous.system_id == next.system_id) return std::nullopt;
    const MapSystem* from = map.system(previous.system_id);
    const MapSystem* to = map.system(next.system_id);
    // Abyssal pockets come and go with their filament: nothing there is a link.
    if (!from || !to || abyssal(*from) || abyssal(*to)) return kSkipKind;
    // Comes before the docking and time checks, so a move between gate neighbours counts as a gate
    // jump even when the pilot docked or the readings lie minutes apart.
    if (gate_neighbours(map, from->id, to->id)) return kGateKind;
    if (next.docked || next.at - previous.at > kJumpReadingGap) return kSkipKind;
    if (is_wormhole_space(*from) || is_wormhole_space(*to)) return kWormholeKind;
    // Direct neighbours were settled above, so only a distance of exactly two is left to test.
    if (gate_jumps(map, from->id, to->id, kGateJumpsBetweenReadings) == kGateJumpsBetweenReadings) return kGateKind;
    return kUnconfirmedKind;
}

Link touch_link(LinkMap& links, const PilotLocation& previous, const PilotLocation& next, std::string_view kind,
                int64_t pilot) {
    const LinkPair pair = link_pair(previous.system_id, next.system_id);
    auto it = links.find(pair);
    // A link that is no longer alive counts as absent: its first_seen, note and signatures don't
    // carry over to the new one.
    if (it != links.end() && link_alive(it->second, next.at)) {
        Link& l = it->second;
        l.last_seen = next.at;
        // Flown again, so it is there after all.
        if (l.note == kProbablyCollapsedNote || l.note == kWhGoneNote) l.note.clear();
        if (kind == kWormholeKind) l.kind = std::string(kWormholeKind);
        return l;
    }
    Link fresh;
    fresh.a = pair.first;
    fresh.b = pair.second;
    fresh.kind = std::string(kind);
    fresh.first_seen = next.at;
    fresh.last_seen = next.at;
    fresh.character_id = pilot;
    // A dead link may still sit under this key, and a plain insert would leave it there.
    links.insert_or_assign(pair, fresh);
    return fresh;
}

std::set<std::string> signatures_used_at(const LinkMap& links, const Link& link, int64_t system) {
    std::set<std::string> used;
    for (const auto& [pair, other] : links) {
        // Skips the link itself, so its own signature stays available when the pick is repeated
        // for it. Links aren't filtered by age: one still in the map holds its signature.
        if (pair == LinkPair{link.a, link.b} || (other.a != system && other.b != system)) continue;
        const std::string& sig = other.signature_at(system);
        if (!sig.empty()) used.insert(sig);
    }
    return used;
}

std::optional<std::string> pick_departure_signature(std::span<const Sig> signatures,
                                                    const std::set<std::string>& used,
                                                    std::string_view arrival_label, const WhTypeTable& wh_types) {
    std::vector<const Sig*> holes;
    for (const Sig& s : signatures)
        if (s.group == kWormholeGroup && !used.contains(s.sig_id)) holes.push_back(&s);
    // A lone candidate is taken whatever its code says; codes are compared only to choose between
    // several.
    if (holes.size() == 1) return holes.front()->sig_id;

    const Sig* leads_there = nullptr;
    size_t count = 0;
    for (const Sig* s : holes) {
        auto type = wh_types.find(s->code);
        if (type == wh_types.end() || wormhole_class_label(type->second) != arrival_label) continue;
        leads_there = s;
        ++count;
    }
    // Two holes leading to the same kind of space can't be told apart, so no guess is made.
    if (count == 1) return leads_there->sig_id;
    return std::nullopt;
}

// Zero failures give 5 s, five give 160 s, and six would give 320 s but are cut to 300.
double tracker_retry_delay(uint32_t failures) {
    return std::min(kFirstRetryDelay * std::ldexp(1.0, static_cast<int>(std::min(failures, kRetryDoublings))),
                    kLongestRetryDelay);
}

}  // namespace vantrel::domain::wormhole
