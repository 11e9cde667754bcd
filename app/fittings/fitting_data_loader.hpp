// The process's one FittingData: read from universe.db in one pass, handed out
// as a shared read-only handle, and read again when the static data's stamp
// (meta "build" and "schema") has changed, looked at no more than once a
// minute. The fit editor, the fits from ships and losses, the finder and the
// start-up warm-up call load_fitting_data.
#pragma once
#include "base/result.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

using FittingDataHandle = std::shared_ptr<const domain::FittingData>;

inline constexpr std::string_view kNoFittingDataText =
    "The star map has no fitting data yet; it reloads by itself after this update.";
// How long a loaded record (or error) is handed out before the stamp is looked at again.
inline constexpr double kStampCheckSeconds = 60;

struct StaticDataStamp {
    std::string build;
    std::string schema;
    bool operator==(const StaticDataStamp&) const = default;
};

// The stamp of universe.db; nothing when the file is missing or can't be
// opened, or either meta value is missing or not text. Never creates the file.
std::optional<StaticDataStamp> static_data_stamp();

// The current record, or the text for the user: the database's own message
// when universe.db can't be opened or one of the five tables every fit needs
// can't be read, kNoFittingDataText when it holds no effects. A failed reload
// keeps handing out the record before it; a failed load is tried again only
// once the stamp changes. Blocks while another thread loads.
Result<FittingDataHandle> load_fitting_data();

// The seven reads over the file at `path`, without the cache, the derived
// members built: what load_fitting_data does when the stamp has changed.
Result<domain::FittingData> load_fitting_tables(const std::filesystem::path& path);

// Fills the start-up warm-up's fitting data slot, so that the first fitting
// page finds the record loaded.
void install_fitting_data_warmup();

// Tests: the cache as at start-up (never loaded).
void reset_fitting_data_for_tests();

}  // namespace vantrel::app
