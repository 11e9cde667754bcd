/*
 * Sorts systems into kinds of space from two inputs, the class number and the security value, and
 * words the result for different readers. Class decides first where it means wormhole space or
 * Pochven; security settles the rest. The short and CSS forms work on finished label texts, so
 * they depend on the shared label constants matching exactly.
 */
#include "domain/wormhole/space_kinds.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <array>

namespace vantrel::domain::wormhole {

namespace {

// Indexed by class number; 0 and 24 have no row.
constexpr std::array<std::string_view, 26> kClassLabels = {
    "",         "C1",       "C2",       "C3",       "C4",       "C5",       "C6",       "High-sec", "Low-sec",
    "Null-sec", "Null-sec", "Null-sec", "Thera",    "C13",      "Drifter",  "Drifter",  "Drifter",  "Drifter",
    "Drifter",  "Abyssal",  "Abyssal",  "Abyssal",  "Abyssal",  "Abyssal",  "",         "Pochven",
};

std::string_view security_label(double security) {
    // NaN fails both tests and lands in null-sec.
    if (security >= kHighSecFloor) return kHighSecLabel;
    if (security >= kLowSecFloor) return kLowSecLabel;
    return kNullSecLabel;
}

}  // namespace

std::optional<std::string_view> class_table_label(int32_t wh_class) {
    // The range test precedes the cast, since a negative class would turn into a huge index.
    if (wh_class < 1 || wh_class >= static_cast<int32_t>(kClassLabels.size())) return std::nullopt;
    std::string_view label = kClassLabels[static_cast<size_t>(wh_class)];
    if (label.empty()) return std::nullopt;
    return label;
}

bool is_wormhole_class(std::optional<int32_t> wh_class) {
    // Shifting by a negative count or by 32 and more is undefined, hence the bounds first. Class
    // 13 finds its bit set; class 7 (high-sec) doesn't.
    return wh_class && *wh_class >= 0 && *wh_class < 32 && ((kWormholeSpaceMask >> *wh_class) & 1u);
}

bool is_wormhole_space(const MapSystem& system) { return is_wormhole_class(system.wh_class); }

bool is_known_space(const UniverseMap& map, int64_t system_id) {
    const MapSystem* s = map.system(system_id);
    // False also for an id the map lacks, so a false result doesn't prove wormhole space.
    return s && !is_wormhole_space(*s);
}

std::string space_label(const MapSystem& system) {
    // Dereferencing relies on each class in kWormholeSpaceMask having a label; a bit added there
    // needs a table entry too.
    if (is_wormhole_class(system.wh_class)) return std::string(*class_table_label(*system.wh_class));
    if (system.wh_class == kPochvenClass) return std::string(kPochvenLabel);
    return std::string(security_label(system.security));
}

std::string wormhole_class_label(std::optional<int32_t> target_class) {
    if (!target_class) return std::string(kExitSideLabel);
    if (auto label = class_table_label(*target_class)) return std::string(*label);
    // Reached by numbers without a table label: 24 gives "class 24".
    return fmt::format("class {}", *target_class);
}

std::string wormhole_class_label(const WhType& type) { return wormhole_class_label(type.target_class); }

std::string short_space_label(std::string_view label) {
    const std::string_view t = trim_white_space(label);
    if (t == kHighSecLabel) return "HS";
    if (t == kLowSecLabel) return "LS";
    if (t == kNullSecLabel) return "NS";
    if (t == kPochvenLabel) return "PO";
    if (t == kExitSideLabel) return "";
    return std::string(t);
}

int32_t exit_grade(const MapSystem* system) {
    if (!system) return kUnknownSystemGrade;
    // Tested before security, which would otherwise grade Pochven 0 to 2. Other classes are not
    // looked at, so a wormhole system is graded by its security alone.
    if (system->wh_class == kPochvenClass) return 3;
    if (system->security >= kHighSecFloor) return 0;
    if (system->security >= kLowSecFloor) return 1;
    return 2;
}

std::string security_label_class(std::string_view label) {
    // Unlike short_space_label, this doesn't trim, so a label with blanks around it comes back
    // unchanged.
    if (label == kHighSecLabel) return "high-sec";
    if (label == kLowSecLabel) return "low-sec";
    if (label == kNullSecLabel) return "null-sec";
    if (label == kExitSideLabel) return "";
    return std::string(label);
}

}  // namespace vantrel::domain::wormhole
