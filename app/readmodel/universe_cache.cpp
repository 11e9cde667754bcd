/*
 * Asks for the last-write time through the error_code overload, so a missing or unreadable
 * universe.db comes back as nothing instead of an exception.
 */
#include "app/readmodel/universe_cache.hpp"

#include "core/sde/universe_db.hpp"

namespace vantrel::app {

std::optional<std::pair<std::filesystem::path, std::filesystem::file_time_type>> universe_file_version() {
    std::filesystem::path path = core::universe_db_path();
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::pair{std::move(path), modified};
}

}  // namespace vantrel::app
