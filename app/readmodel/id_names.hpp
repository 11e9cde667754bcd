// Names for the numeric ids ESI answers with, and the display text of a place
// a pilot is docked in or keeps a clone at. The character summary, the
// character pages and the pilot location readers call them; none ever fails.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr int64_t kAssetSafetyId = 2004;
// Ids from here up are player structures; below are stations and fixed places.
inline constexpr int64_t kFirstStructureId = 1'000'000'000'000;
inline constexpr std::string_view kAssetSafetyText = "Asset safety";
inline constexpr std::string_view kNoDockingAccessText = "Structure (no docking access)";
// A structure that refused a pilot is not asked about again for this long.
inline constexpr double kStructureRefusalSeconds = 86'400;

// "struct:refused:{character}:{structure}", the static cache's mark of a refusal.
std::string structure_refusal_key(int64_t character_id, int64_t structure_id);

// The structure's record from the static cache or ESI (through `client`);
// nothing when it can't be read. A 403 is marked for `pilot`, and a structure
// marked for the pilot is not asked about again until the mark runs out.
std::optional<boost::json::value> structure_record_unless_refused(const core::EsiClient& client,
                                                                  const core::StaticCache& cache,
                                                                  std::optional<int64_t> pilot, int64_t structure_id);

// The names of any ids EVE can name: the market types first, then the static
// cache and ESI's names route (through `client`) for the ids above 0 still
// unnamed. An id that can't be named is absent; callers supply their fallback.
NameTable resolve_type_names(const core::EsiClient& client, std::span<const int64_t> ids);

// The place's name from `names`; else "Asset safety" for 2004, "Location {id}"
// for other ids below the structures, and for a structure the name ESI gives
// (read once into the static cache) or "Structure (no docking access)", a
// refusal being kept as structure_record_unless_refused keeps it.
std::string describe_character_location(const core::EsiClient& client, const core::StaticCache& cache,
                                        int64_t place_id, const NameTable& names);

}  // namespace vantrel::app
