// Where a pilot's clone or asset sits: the place's text and its solar system,
// from the static data for a station and from ESI for a structure (a refusal is
// remembered for a day). The clones panel and the bookmark form call it.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "app/readmodel/id_names.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

struct PlaceLine {
    std::string text;
    int64_t location_id = 0;
    int64_t system_id = 0;
    bool operator==(const PlaceLine&) const = default;
};

// What one pilot's lookups share: the pilot's ESI client and the names the
// page already has for the place ids.
struct PlaceLookup {
    int64_t character_id = 0;
    core::StaticCache cache;
    core::EsiClient client;
    NameTable names;
};

// The place with its system; nothing when it can't be put in a system (an id of
// 0 or below, a station the static data lacks, a structure ESI won't describe
// to this pilot). Never fails.
std::optional<PlaceLine> location_system_id_cached(const PlaceLookup& lookup, int64_t place_id);

}  // namespace vantrel::app
