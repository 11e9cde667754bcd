// The mining history read: the stored ledger, the last 30 days of ticks and the
// first check, valued at what each ore pays (reprocess_yield, after the sales
// tax) and named, summarised for the Mining screen, which calls it.
#pragma once
#include "core/storage/characters_file.hpp"
#include "domain/mining/mining_summary.hpp"
#include "domain/mining/ore_value.hpp"

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <unordered_map>

namespace vantrel::app {

struct MiningHistoryLoad {
    domain::MiningHistory history;
    // How each ore was valued: the screen's "Best sold as" cells.
    std::unordered_map<int64_t, domain::OreValue> ore_values;
};

// The database's text when a read fails; a missing first check is no failure.
std::expected<MiningHistoryLoad, std::string> mining_history_load(const std::filesystem::path& db_file,
                                                                  std::span<const core::Character> characters,
                                                                  double now);

}  // namespace vantrel::app
