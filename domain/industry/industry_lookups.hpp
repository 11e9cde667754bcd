// Small lookups the industry pages share: how many runs the stock at the build
// station covers, a pilot's skill level by name, the kind group an item falls
// in on the Make tab, and the research-time reduction of a pilot's skills.
#pragma once
#include "domain/industry/industry_formulas.hpp"
#include "domain/planetary/pi_lookups.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel::domain {

// Skill type id -> trained level.
using SkillMap = std::unordered_map<int64_t, int32_t>;
// Skill name -> skill type id, by exact text.
using SkillIndex = std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>>;
// Type id -> units held.
using StockMap = std::unordered_map<int64_t, int64_t>;

// The fewest runs any material with a quantity above 0 allows (whole runs); 0
// when no material has a quantity.
int64_t runs_from_stock(std::span<const MaterialLine> materials, const StockMap& stock);

// The level as stored; 0 for a name the index lacks, a skill the pilot lacks, or
// skills that were never read (nothing).
int32_t skill_level(const std::optional<SkillMap>& skills, const SkillIndex& index, std::string_view name);

inline constexpr std::string_view kKindShips = "Ships";
inline constexpr std::string_view kKindModules = "Modules";
inline constexpr std::string_view kKindRigs = "Rigs";
inline constexpr std::string_view kKindCharges = "Ammo and charges";
inline constexpr std::string_view kKindDrones = "Drones and fighters";
inline constexpr std::string_view kKindSubsystems = "Subsystems";
inline constexpr std::string_view kKindStructures = "Structures";
inline constexpr std::string_view kKindDeployables = "Deployables";
inline constexpr std::string_view kKindImplants = "Implants";
inline constexpr std::string_view kKindOther = "Other";

// One of the kind labels above; the names compare exactly.
std::string_view item_kind_label(std::string_view category_name, std::string_view group_name);

enum class ResearchKind { MaterialEfficiency, TimeEfficiency };

// The fraction research_time takes off, from the pilot's research skills.
double research_speed_bonus(ResearchKind kind, const std::optional<SkillMap>& skills, const SkillIndex& index);

}  // namespace vantrel::domain
