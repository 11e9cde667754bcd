// Names for the numeric ids ESI answers with, and the display text of a place
// a pilot is docked in or keeps a clone at. The character summary, the
// character pages and the pilot location readers call them; none ever fails.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr int64_t kAssetSafetyId = 2004;
// Ids from here up are player structures; below are stations and fixed places.
inline constexpr int64_t kFirstStructureId = 1'000'000'000'000;
inline constexpr std::string_view kAssetSafetyText = "Asset safety";
inline constexpr std::string_view kNoDockingAccessText = "Structure (no docking access)";

// The names of any ids EVE can name: the market types first, then the static
// cache and ESI's names route (through `client`) for the ids above 0 still
// unnamed. An id that can't be named is absent; callers supply their fallback.
NameTable resolve_type_names(const core::EsiClient& client, std::span<const int64_t> ids);

// The place's name from `names`; else "Asset safety" for 2004, "Location {id}"
// for other ids below the structures, and for a structure the name ESI gives
// (read once into the static cache) or "Structure (no docking access)".
std::string describe_character_location(const core::EsiClient& client, const core::StaticCache& cache,
                                        int64_t place_id, const NameTable& names);

}  // namespace vantrel::app
