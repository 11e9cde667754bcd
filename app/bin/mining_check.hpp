// `vantrel mining-check`: the mining ticks of the last 30 days with the value of
// each, the sessions they form, the week's rate and the value basis of every ore
// involved, so the mining pages' numbers can be traced. cli calls run_mining_check.
#pragma once
#include "app/bin/console.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/mining/ore_value.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

namespace vantrel::app::cli {

struct MiningCheckSources {
    core::DbConn* user = nullptr;
    double now = 0;   // Unix seconds
    std::function<std::unordered_map<int64_t, domain::OreValue>(std::span<const int64_t>)> ore_values;
    std::function<std::unordered_map<int64_t, std::string>(std::span<const int64_t>)> type_names;
    // The week's measured value and hours, when they can be read.
    std::function<std::optional<std::pair<double, double>>()> week;
};

// "Raw", "Compress", "Average" or "Reprocess ({yield}% yield)".
std::string ore_basis_word(const domain::OreBasis& basis);

std::string mining_check_report(const MiningCheckSources& sources);
Result<std::string> mining_check();

int run_mining_check(Args args, Streams io);

}  // namespace vantrel::app::cli
