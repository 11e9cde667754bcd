// Typed records for the three big SDE members, parsed straight from one line of
// text without building a JSON tree: TypeLine (types.jsonl), DogmaLine with its
// DogmaAttr and DogmaEffect (typeDogma.jsonl) and PlanetLine (mapPlanets.jsonl).
// Most fields are lenient (a value of another kind leaves the field absent); a
// few are strict and fail the line. Used by the SDE importers.
#pragma once
#include "base/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

struct TypeLine {
    std::optional<int64_t> key;                      // _key, the type id
    std::optional<std::string> name;                 // name.en
    std::optional<int64_t> group_id;                 // groupID
    bool published = false;                          // published
    std::optional<int64_t> market_group_id;          // marketGroupID
    std::optional<double> volume;                    // volume
    std::optional<double> radius;                    // radius: a number or null, anything else fails
    std::optional<int64_t> meta_group_id;            // metaGroupID
    std::optional<int64_t> portion_size;             // portionSize
    std::optional<int64_t> variation_parent_type_id; // variationParentTypeID
    std::optional<int64_t> meta_level;               // metaLevel
    std::optional<double> mass;                      // mass
    std::optional<double> capacity;                  // capacity
};

struct DogmaAttr {
    std::optional<int64_t> attribute_id;  // attributeID
    std::optional<double> value;          // value
};

struct DogmaEffect {
    std::optional<int64_t> effect_id;  // effectID
    bool is_default = false;           // isDefault
};

struct DogmaLine {
    std::optional<int64_t> key;            // _key, the type id
    std::vector<DogmaAttr> attributes;     // dogmaAttributes: an array of objects, or missing
    std::vector<DogmaEffect> effects;      // dogmaEffects: likewise
};

struct PlanetLine {
    int64_t key = 0;              // _key, required
    int64_t solar_system_id = 0;  // solarSystemID, required
    int64_t type_id = 0;          // typeID, required
    int64_t celestial_index = 0;  // celestialIndex, 0 when missing
};

// Each parser takes the text of one line (one JSON object, white space around it
// allowed) and gives the record or the parser's message.
Result<TypeLine> parse_type_line(std::string_view line);
Result<DogmaLine> parse_dogma_line(std::string_view line);
Result<PlanetLine> parse_planet_line(std::string_view line);

}  // namespace vantrel::core
