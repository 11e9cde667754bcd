// The market types of the static data held in memory and shared: the whole
// `market_types` table of universe.db, by id and by exact name, read again when
// the file changes. Names of ids for pages and the character summary, and the
// lookup of a type by its exact name, read through it.
#pragma once
#include "app/pagekit/fragments.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::app {

struct MarketType {
    std::string name;
    int64_t group_id = 0;   // 0 when the static data has none
};

// Read-only once built; a caller holding one keeps reading it while a newer
// file is loaded beside it.
struct MarketTypes {
    std::unordered_map<int64_t, MarketType> by_id;
    std::unordered_map<std::string, int64_t> by_name;
};

// The table of the current universe.db, built once per modification time of the
// file; nothing (and no file made) when the static data is missing or can't be
// opened. A table that can't be read is held empty until the file changes.
std::shared_ptr<const MarketTypes> market_types_cache();

// The names the market types know for these ids; the others are absent. An empty
// list leaves the static data alone.
NameTable type_names_for_ids(std::span<const int64_t> ids);

struct TypeByName {
    int64_t id = 0;
    int64_t group_id = 0;   // 0 when the type has no group
    bool operator==(const TypeByName&) const = default;
};
// The type named exactly `name`: case and blanks count, so "tritanium" is no
// Tritanium. Nothing when no type has that name or the static data is missing.
std::optional<TypeByName> market_type_by_name(std::string_view name);

}  // namespace vantrel::app
