// Ganker rows for the gank watch's rule tests: a row with only the fields a
// case sets, and the ids of a list in order. Header-only.
#pragma once
#include "domain/gankwatch/ganker_ranking.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::test {

inline domain::GankerRow ganker(int64_t id, uint64_t ganks, std::optional<int32_t> standing = std::nullopt) {
    domain::GankerRow r;
    r.id = id;
    r.ganks = ganks;
    r.standing = standing;
    return r;
}

inline std::vector<int64_t> ganker_ids(const std::vector<domain::GankerRow>& rows) {
    std::vector<int64_t> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
}

}  // namespace vantrel::test
