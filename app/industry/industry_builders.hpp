// The joined lists the industry, projects and invention pages prepare before they
// draw: the pilots' slot rows of a project, names with counts, what a project
// still needs, values looked up per row, and a lookup that fails as a whole.
// Each keeps its input's order, and a missing name or value never fails.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "domain/industry/industry_lookups.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// A pilot's manufacturing slots and the jobs of the current project it runs.
struct PilotSlots {
    int64_t free = 0;
    int64_t total = 0;
    int64_t jobs = 0;
};
// One row per pilot, in the byte order of the names.
void industry_slot_rows(std::string& out, const std::map<std::string, PilotSlots>& pilots);

// (name, count) per (type id, count); the id in decimal for a type without a name.
std::vector<std::pair<std::string, int64_t>> type_names_with_counts(std::span<const std::pair<int64_t, int64_t>> items,
                                                                    const NameTable& types);

// (type id, wanted − held) per target; negative when more is held than wanted.
std::vector<std::pair<int64_t, int64_t>> still_needed(std::span<const std::pair<int64_t, int64_t>> targets,
                                                      const domain::StockMap& held);

// (a, b, value of key) per (a, b, key); 0 for a key without a value.
std::vector<std::tuple<int64_t, int64_t, int64_t>> triples_with_value(
    std::span<const std::tuple<int64_t, int64_t, int64_t>> triples, const std::unordered_map<int64_t, int64_t>& values);

// (x, value of id) per (id, x). At the first id without a value it raises
// `missing` and gives nothing at all: a partial list must never stand for the whole.
template <class X, class Map>
std::vector<std::pair<X, typename Map::mapped_type>> lookup_all_or_stop(std::span<const std::pair<int64_t, X>> items,
                                                                        const Map& values, bool& missing) {
    std::vector<std::pair<X, typename Map::mapped_type>> out;
    out.reserve(items.size());
    for (const auto& [id, x] : items) {
        const auto it = values.find(id);
        if (it == values.end()) {
            missing = true;
            return {};
        }
        out.emplace_back(x, it->second);
    }
    return out;
}

}  // namespace vantrel::app
