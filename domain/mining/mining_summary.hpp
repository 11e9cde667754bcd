// Everything the Mining screen shows about income from mining, from the stored
// ledger rows and ticks: ISK today, in 7 and 30 days, thirty days of ISK, a row
// per pilot and per ore, and the timed runs with ISK per hour. The mining history
// read calls summarise_mining_ledger; it is pure.
#pragma once
#include "domain/mining/mining_sessions.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

struct MiningLedgerRow {
    int64_t character_id = 0;
    std::string date;   // "YYYY-MM-DD"
    int64_t type_id = 0;
    int64_t quantity = 0;
};

struct MiningHistory {
    std::optional<double> first_check;
    std::vector<MiningSession> sessions;   // newest first
    std::vector<PilotMining> pilots;       // by 30-day ISK, largest first
    std::vector<OreMining> ores;           // by ISK, largest first
    std::vector<MiningDay> days;           // 30, oldest first
    double today = 0;
    double week = 0;
    double month = 0;
    double rate_value = 0;   // rate ISK of the runs that ended in the last 7 days
    double rate_hours = 0;
    std::optional<MiningSession> current;
};

// True when `a` sorts before `b`: the larger amount first (total order), then the
// names in Unicode lower case byte by byte, a prefix first.
bool mining_summary_order(double a_amount, std::string_view a_name, double b_amount, std::string_view b_name);

MiningHistory summarise_mining_ledger(std::span<const MiningLedgerRow> ledger, std::span<const MiningTick> ticks,
                                      std::span<const MiningPilot> pilots, const UnitValues& values,
                                      const std::unordered_map<int64_t, std::string>& names, std::string_view today,
                                      double now, std::optional<double> first_check);

}  // namespace vantrel::domain
