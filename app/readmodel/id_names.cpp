/*
 * Finds names from the cheapest source first: the in-memory market types, then the static cache,
 * then ESI. Structures take a path of their own, where a refusal is remembered per pilot so that
 * later calls return before any request. Failures come back as absent entries or fallback texts,
 * not as errors.
 */
#include "app/readmodel/id_names.hpp"

#include "app/readmodel/market_types.hpp"

#include <fmt/format.h>

#include <vector>

namespace vantrel::app {

NameTable resolve_type_names(const core::EsiClient& client, std::span<const int64_t> ids) {
    NameTable names = type_names_for_ids(ids);
    std::vector<int64_t> unnamed;
    // Ids of 0 or below are dropped here and so never reach ESI.
    for (int64_t id : ids)
        if (id > 0 && !names.contains(id)) unnamed.push_back(id);
    if (unnamed.empty()) return names;
    for (auto& [id, name] : core::static_names(core::open_static_cache(), client, unnamed)) names.emplace(id, std::move(name));
    return names;
}

std::string structure_refusal_key(int64_t character_id, int64_t structure_id) {
    return fmt::format("struct:refused:{}:{}", character_id, structure_id);
}

std::optional<boost::json::value> structure_record_unless_refused(const core::EsiClient& client,
                                                                  const core::StaticCache& cache,
                                                                  std::optional<int64_t> pilot, int64_t structure_id) {
    // A refused structure answers 403 every time, and each 403 spends ESI's error
    // limit, which every feature shares: the mark keeps the pilot from asking again.
    const std::optional<std::string> mark =
        pilot ? std::optional(structure_refusal_key(*pilot, structure_id)) : std::nullopt;
    // A mark that can't be read counts as no mark, and the structure is asked about. Without a
    // pilot there is no mark to check or write.
    if (mark)
        if (auto refused = core::ttl_get(cache, *mark); refused && *refused) return std::nullopt;
    auto record = core::static_fetch(cache, client, fmt::format("/universe/structures/{}", structure_id));
    if (record) return std::move(*record);
    // Only a 403 is remembered; after any other error the next call tries again.
    if (mark && record.error().status == 403)
        (void)core::ttl_put(cache, *mark, boost::json::value(true), kStructureRefusalSeconds);
    return std::nullopt;
}

std::string describe_character_location(const core::EsiClient& client, const core::StaticCache& cache,
                                        int64_t place_id, const NameTable& names) {
    if (auto it = names.find(place_id); it != names.end()) return it->second;
    if (place_id < kFirstStructureId) {
        // Must come before the general text, or 2004 would read "Location 2004".
        if (place_id == kAssetSafetyId) return std::string(kAssetSafetyText);
        return fmt::format("Location {}", place_id);
    }
    // A pilot who may not dock there gets a 403; the place is still shown as a structure.
    auto record = structure_record_unless_refused(client, cache, core::esi_client_character(client), place_id);
    if (record)
        if (const auto* obj = record->if_object())
            if (const auto* name = obj->if_contains("name"); name && name->is_string())
                return std::string(name->get_string());
    // Reached for every failure, not just a refusal: a record without a string `name` ends here
    // too.
    return std::string(kNoDockingAccessText);
}

}  // namespace vantrel::app
