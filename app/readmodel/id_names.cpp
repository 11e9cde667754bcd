#include "app/readmodel/id_names.hpp"

#include "app/readmodel/market_types.hpp"

#include <fmt/format.h>

#include <vector>

namespace vantrel::app {

NameTable resolve_type_names(const core::EsiClient& client, std::span<const int64_t> ids) {
    NameTable names = type_names_for_ids(ids);
    std::vector<int64_t> unnamed;
    for (int64_t id : ids)
        if (id > 0 && !names.contains(id)) unnamed.push_back(id);
    if (unnamed.empty()) return names;
    for (auto& [id, name] : core::static_names(core::open_static_cache(), client, unnamed)) names.emplace(id, std::move(name));
    return names;
}

std::string describe_character_location(const core::EsiClient& client, const core::StaticCache& cache,
                                        int64_t place_id, const NameTable& names) {
    if (auto it = names.find(place_id); it != names.end()) return it->second;
    if (place_id < kFirstStructureId) {
        if (place_id == kAssetSafetyId) return std::string(kAssetSafetyText);
        return fmt::format("Location {}", place_id);
    }
    // A pilot who may not dock there gets a 403; the place is still shown as a structure.
    auto record = core::static_fetch(cache, client, fmt::format("/universe/structures/{}", place_id));
    if (record)
        if (const auto* obj = record->if_object())
            if (const auto* name = obj->if_contains("name"); name && name->is_string())
                return std::string(name->get_string());
    return std::string(kNoDockingAccessText);
}

}  // namespace vantrel::app
