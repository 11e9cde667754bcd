// Small in-memory fitting data for the fitting tests and benchmarks: each test
// gives only the types, attributes and effects its rule needs, then builds the
// shared record the engine takes.
//
//     auto data = FittingDataBuilder()
//         .attr(64, {.name = "damageMultiplier", .default_value = 1, .stackable = false})
//         .effect(900, 0, {item_modifier("shipID", 64, 64, 6)})
//         .type(587, {.name = "Rifter", .group = 25, .category = kShipCategory})
//         .type(2001, {.name = "Gyro", .group = 59, .category = kModuleCategory,
//                      .attrs = {{64, 10}}, .effects = {900}})
//         .build();
#pragma once
#include "domain/fitting/fit_rules.hpp"
#include "domain/fitting/fitting_data.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

// Categories the engine and the fitting rules tell apart.
inline constexpr int64_t kShipCategory = domain::kShipCategoryId;
inline constexpr int64_t kModuleCategory = domain::kModuleCategoryId;
inline constexpr int64_t kChargeCategory = domain::kChargeCategoryId;
inline constexpr int64_t kSkillCategory = domain::kSkillCategoryId;
inline constexpr int64_t kDroneCategory = domain::kDroneCategoryId;
inline constexpr int64_t kImplantCategory = domain::kImplantCategoryId;   // implants and boosters
inline constexpr int64_t kSubsystemCategory = domain::kSubsystemCategoryId;
inline constexpr int64_t kFighterCategory = domain::kFighterCategoryId;

// One type_info row with the type's attributes and effects. An empty name or
// group name leaves the type out of the name tables.
struct TypeSpec {
    std::string name;
    int64_t group = 0;
    int64_t category = 0;
    std::string group_name;
    std::optional<int64_t> meta_group;
    std::vector<std::pair<int64_t, double>> attrs;
    std::vector<int64_t> effects;          // in row order
    std::optional<int64_t> variant_of;     // the parent type
};

// One dogma_attrs row; an empty name leaves it out of the name tables.
struct AttrSpec {
    std::string name;
    double default_value = 0;
    bool stackable = true;
    bool high_is_good = true;
};

class FittingDataBuilder {
public:
    // A type given again replaces the earlier one, attributes and effects too.
    FittingDataBuilder& type(int64_t id, TypeSpec spec);
    FittingDataBuilder& attr(int64_t id, AttrSpec spec = {});
    FittingDataBuilder& effect(int64_t id, int64_t category, std::vector<domain::Modifier> modifiers = {});
    FittingDataBuilder& buff(int64_t id, domain::BuffInfo buff);
    // More for a type given before (or a bare type with no type_info row).
    FittingDataBuilder& type_attr(int64_t type, int64_t attr, double value);
    FittingDataBuilder& type_effect(int64_t type, int64_t effect);

    // For what the calls above do not cover.
    domain::FittingData& data() { return data_; }
    // A copy: the builder can go on to make a variation.
    std::shared_ptr<const domain::FittingData> build() const;

private:
    domain::FittingData data_;
};

// Modifiers by function; the operation last, as the engine applies it.
domain::Modifier item_modifier(std::string_view domain, int64_t modified, int64_t modifying, int64_t operation);
domain::Modifier location_modifier(std::string_view domain, int64_t modified, int64_t modifying, int64_t operation);
domain::Modifier location_group_modifier(std::string_view domain, int64_t group, int64_t modified, int64_t modifying,
                                         int64_t operation);
domain::Modifier owner_skill_modifier(int64_t skill, int64_t modified, int64_t modifying, int64_t operation);
domain::Modifier location_skill_modifier(std::string_view domain, int64_t skill, int64_t modified, int64_t modifying,
                                         int64_t operation);

}  // namespace vantrel::test
