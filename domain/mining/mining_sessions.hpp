// The rules that turn the mining sync's ticks (each increase of a pilot's ledger,
// stamped with the check that saw it) into mining runs with their ISK and hourly
// rate, plus the date shift, the selections and the row builders the mining
// summary strings together. The mining summary calls them; everything is pure.
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

struct MiningTick {
    double ts = 0;          // Unix seconds when the increase was seen
    int64_t character_id = 0;
    int64_t type_id = 0;
    int64_t quantity = 0;   // the increase
    double span = 0;        // seconds since the previous check: how early the increase may have begun
    bool operator==(const MiningTick&) const = default;
};

using UnitValues = std::unordered_map<int64_t, double>;

struct MiningSession {
    std::unordered_map<int64_t, double> by_pilot;   // ISK by character id
    double start = 0;
    double end = 0;
    double value = 0;          // ISK of every tick
    double rate_value = 0;     // ISK of the ticks the hourly rate counts
    double rate_seconds = 0;   // the time those ticks cover
    bool operator==(const MiningSession&) const = default;
};

inline constexpr double kMiningGapSeconds = 1800;
inline constexpr double kMiningWindowSeconds = 2'592'000;   // 30 days
inline constexpr double kMiningWeekSeconds = 604'800;
// The login scope that lets the mining sync read a pilot's ledger.
inline constexpr std::string_view kMiningScope = "esi-industry.read_character_mining.v1";

// The day `days` after a "YYYY-MM-DD" text in the proleptic Gregorian calendar;
// the error is "expected YYYY-MM-DD" or the part that isn't a number.
std::expected<std::string, std::string> date_add_days(std::string_view date, int32_t days);

// Runs of ticks no more than `gap` apart, oldest first.
std::vector<MiningSession> mining_sessions(std::span<const MiningTick> ticks, const UnitValues& values, double gap);
// One run, its ticks ordered by time. The rate leaves out the first and last check
// of the run and any tick whose span reaches over a minute before the run began.
MiningSession summarise_mining_session(std::span<const MiningTick> run, const UnitValues& values);

std::vector<MiningTick> ticks_in_window(std::span<const MiningTick> ticks, double now);
std::vector<MiningTick> ticks_of_pilot(std::span<const MiningTick> ticks, int64_t character_id);
std::vector<MiningSession> sessions_ended_since(std::span<const MiningSession> sessions, double since);
std::vector<MiningSession> sessions_newest_first(std::vector<MiningSession> sessions);

struct MiningDay {
    std::string date;
    double value = 0;
    bool operator==(const MiningDay&) const = default;
};
// Thirty days ending today, oldest first, 0 for a day without a value.
std::vector<MiningDay> mining_day_series(std::string_view today,
                                         const std::unordered_map<std::string, double>& by_date);

struct OreTotal {
    int64_t quantity = 0;
    double value = 0;
};
struct OreMining {
    std::string name;
    int64_t type_id = 0;
    int64_t quantity = 0;
    double value = 0;
    std::optional<double> unit_value;   // absent when the type has no value
    bool operator==(const OreMining&) const = default;
};
// "Type {id}" for a type without a name; in no particular order.
std::vector<OreMining> mining_ore_rows(const std::unordered_map<int64_t, OreTotal>& totals,
                                       const std::unordered_map<int64_t, std::string>& names,
                                       const UnitValues& values);

struct MiningPilot {
    int64_t character_id = 0;
    std::string name;
    std::string account;
    std::vector<std::string> scopes;
};
struct PilotMining {
    std::string name;
    std::string account;   // "Unassigned" when the pilot has none
    int64_t character_id = 0;
    bool mining_scope = false;
    double today = 0;
    double week = 0;
    double month = 0;
    std::string last_date;   // the newest ledger date of any age; empty for none
    double rate_value = 0;
    double rate_hours = 0;
    bool operator==(const PilotMining&) const = default;
};
// Zeroed rows by character id; a later pilot with the same id replaces the earlier.
std::map<int64_t, PilotMining> mining_pilot_rows(std::span<const MiningPilot> pilots);

}  // namespace vantrel::domain
