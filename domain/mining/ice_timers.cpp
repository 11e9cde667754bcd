/*
 * Keeps the list of ice countdowns and sums up mined ice per system. The caller owns the timer
 * list and passes the time in; setting, clearing and pruning change that list in place, while the
 * other functions only read it. Setting and clearing identify a timer by the same test, which is
 * what keeps one timer per system.
 */
#include "domain/mining/ice_timers.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <compare>
#include <map>
#include <set>

namespace vantrel::domain {

namespace {

// An id other than 0 decides alone and the name is ignored. With id 0 only timers that have no id
// either are compared by name, so a name never hits a timer stored with an id.
bool matches(const IceTimer& t, int64_t system_id, std::string_view name) {
    if (system_id != 0) return t.system_id == system_id;
    return t.system_id == 0 && ascii_iequals(t.name, name);
}

}  // namespace

void ice_timer_set(std::vector<IceTimer>& timers, int64_t system_id, std::string_view name, double start,
                   int64_t respawn_min) {
    std::erase_if(timers, [&](const IceTimer& t) { return matches(t, system_id, name); });
    // A respawn of 240 minutes puts respawn_at 14,400 seconds after `start`. The new timer starts
    // unwarned, even if the one it replaces had been warned about.
    timers.push_back({system_id, std::string(name), start, static_cast<double>(respawn_min) * 60 + start, false});
    std::stable_sort(timers.begin(), timers.end(), [](const IceTimer& a, const IceTimer& b) {
        // strong_order ranks every double, NaN included, so the sort always has a consistent
        // order.
        return std::strong_order(a.respawn_at, b.respawn_at) == std::strong_ordering::less;
    });
}

bool ice_timer_clear(std::vector<IceTimer>& timers, int64_t system_id, std::string_view name) {
    return std::erase_if(timers, [&](const IceTimer& t) { return matches(t, system_id, name); }) > 0;
}

bool ice_timer_prune(std::vector<IceTimer>& timers, double now) {
    // A timer due at 10,000 is removed from 13,600 on.
    return std::erase_if(timers, [&](const IceTimer& t) { return now >= t.respawn_at + kIceKeepSeconds; }) > 0;
}

std::optional<IceTimer> ice_timer_next_due(std::span<const IceTimer> timers, double now) {
    const IceTimer* best = nullptr;
    for (const auto& t : timers)
        if (now < t.respawn_at && (!best || t.respawn_at < best->respawn_at)) best = &t;
    if (!best) return std::nullopt;
    return *best;
}

// Doesn't set `warned`: a timer is reported on each call in its window until the caller marks it.
// The positions hold only until the list is next changed.
std::vector<size_t> ice_timers_to_warn(std::span<const IceTimer> timers, double now, double lead) {
    std::vector<size_t> out;
    // Written as a negation so that a NaN lead also gives none.
    if (!(lead > 0)) return out;
    for (size_t i = 0; i < timers.size(); ++i) {
        const auto& t = timers[i];
        // With a lead of 300, a timer due at 10,000 is reported from 9,700 up to, but not
        // including, 10,600.
        if (!t.warned && t.respawn_at - now <= lead && now - t.respawn_at < kIceWarnLateSeconds) out.push_back(i);
    }
    return out;
}

std::vector<IceSystemRow> ice_systems_summary(std::span<const IceLedgerRow> ledger, std::span<const IceTick> ticks,
                                              double since, const std::unordered_map<int64_t, SystemInfo>& systems) {
    std::map<int64_t, IceSystemRow> rows;
    std::map<int64_t, std::set<std::string>> dates;
    // Creates a system's row on first use. The reference stays valid while more rows are added,
    // since std::map doesn't move its elements.
    auto row_of = [&](int64_t id) -> IceSystemRow& {
        auto [it, fresh] = rows.try_emplace(id);
        if (fresh) {
            it->second.system_id = id;
            if (auto s = systems.find(id); s != systems.end()) {
                it->second.name = s->second.name;
                it->second.security = s->second.security;
            } else {
                it->second.name = std::to_string(id);
            }
        }
        return it->second;
    };
    for (const auto& r : ledger) {
        auto& row = row_of(r.system_id);
        row.ledger_quantity += r.quantity;
        // Compared as text, which finds the latest day only for dates written year first with
        // fixed widths.
        if (r.date > row.last_date) row.last_date = r.date;
        // A set, so several ledger rows of one date count as one day.
        dates[r.system_id].insert(r.date);
    }
    for (const auto& t : ticks)
        if (t.ts >= since) row_of(t.system_id).recent_quantity += t.quantity;
    std::vector<IceSystemRow> out;
    out.reserve(rows.size());
    for (auto& [id, row] : rows) {
        auto d = dates.find(id);
        row.days = d == dates.end() ? 0 : static_cast<int64_t>(d->second.size());
        out.push_back(std::move(row));
    }
    // Rows arrive in id order, and the stable sort keeps that order where quantity and name are
    // equal.
    std::stable_sort(out.begin(), out.end(), [](const IceSystemRow& a, const IceSystemRow& b) {
        if (a.ledger_quantity != b.ledger_quantity) return a.ledger_quantity > b.ledger_quantity;
        return a.name < b.name;
    });
    return out;
}

}  // namespace vantrel::domain
