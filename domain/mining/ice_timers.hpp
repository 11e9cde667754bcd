// The ice watch's rules: one countdown per system whose belt was mined out, kept
// soonest first, with its expiry, the next belt back and the warnings due, and
// the per-system summary of recent ice mining. The ice watch's page, forms and
// job call them; everything is pure.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <span>
#include <vector>

namespace vantrel::domain {

struct IceTimer {
    int64_t system_id = 0;   // 0: the name identifies the timer
    std::string name;
    double done_at = 0;
    double respawn_at = 0;
    bool warned = false;
    bool operator==(const IceTimer&) const = default;
};

// A finished timer stays listed this long after its belt is back.
inline constexpr double kIceKeepSeconds = 3600;
// Past this long after the belt is back a warning is pointless.
inline constexpr double kIceWarnLateSeconds = 600;

// Replaces the system's timer (by id, or by name ignoring ASCII case when both
// ids are 0) with a new one, then keeps the list soonest first.
void ice_timer_set(std::vector<IceTimer>& timers, int64_t system_id, std::string_view name, double start,
                   int64_t respawn_min);
// True when a timer was removed.
bool ice_timer_clear(std::vector<IceTimer>& timers, int64_t system_id, std::string_view name);
bool ice_timer_prune(std::vector<IceTimer>& timers, double now);
// The running timer that ends first.
std::optional<IceTimer> ice_timer_next_due(std::span<const IceTimer> timers, double now);
// Positions of the unwarned timers within `lead` of their respawn and not yet
// ten minutes past it; none for a lead of 0 or less.
std::vector<size_t> ice_timers_to_warn(std::span<const IceTimer> timers, double now, double lead);

struct IceLedgerRow {
    int64_t system_id = 0;
    std::string date;
    int64_t quantity = 0;
};
struct IceTick {
    double ts = 0;
    int64_t system_id = 0;
    int64_t quantity = 0;
};
struct SystemInfo {
    std::string name;
    std::optional<double> security;
};
struct IceSystemRow {
    std::optional<double> security;
    std::string name;
    std::string last_date;
    int64_t system_id = 0;
    int64_t ledger_quantity = 0;
    int64_t days = 0;
    int64_t recent_quantity = 0;
    bool operator==(const IceSystemRow&) const = default;
};
// By ledger quantity, highest first, then by name byte-wise; a system unknown to
// `systems` is named by its id.
std::vector<IceSystemRow> ice_systems_summary(std::span<const IceLedgerRow> ledger, std::span<const IceTick> ticks,
                                              double since, const std::unordered_map<int64_t, SystemInfo>& systems);

}  // namespace vantrel::domain
