/*
 * Words the skills and implants of a fit for the editor's panels and estimates how long the
 * missing training takes. Needed and current levels become training steps first, and both the need
 * texts and the estimate are then made from such steps. Only the estimate reads ESI, and it falls
 * back to the bare point total when it can't.
 */
#include "app/fit_editor/skill_text.hpp"

#include "app/pagekit/format.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/fitting/attr_numbers.hpp"
#include "domain/fitting/fit_lookups.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace vantrel::app {

namespace {

// On a skill's type, the values of these two attributes are themselves attribute ids, which
// attribute_member turns into names in the reply.
constexpr int64_t kPrimaryAttributeAttr = 180;
constexpr int64_t kSecondaryAttributeAttr = 181;
// An attribute the reply lacks, or gives as anything but a number, counts this much.
constexpr double kUnknownAttribute = 20;

// The reply's member for the attribute a skill's attribute id names.
std::string_view attribute_member(std::optional<double> attribute_id) {
    // A skill without the attribute counts as id 0 and so lands on the default, as does every id
    // outside 164 to 167.
    switch (attribute_id ? domain::truncate_to_i64(*attribute_id) : 0) {
        case 164: return "charisma";
        case 165: return "intelligence";
        case 166: return "memory";
        case 167: return "perception";
        default: return "willpower";
    }
}

// Hours are used up to two days: 2879 minutes reads "about 48 hours" and 2880 reads "about 2
// days".
std::string training_time(double minutes) {
    if (minutes < 60) return "under an hour";
    if (minutes < 2880) return fmt::format("about {:.0f} hours", minutes / 60);
    return fmt::format("about {:.0f} days", minutes / 1440);
}

}  // namespace

std::vector<SkillLine> skill_lines(const domain::FittingData& data, const std::map<int64_t, int32_t>& needed,
                                   const std::map<int64_t, int32_t>& current) {
    std::vector<SkillLine> out;
    out.reserve(needed.size());
    // The map's order gives the ascending skill ids. A skill already at or above the needed level
    // still gets its line.
    for (const auto& [skill, level] : needed) {
        auto trained = current.find(skill);
        out.push_back(domain::skill_training_step(data, skill, trained == current.end() ? 0 : trained->second, level));
    }
    return out;
}

std::string_view roman_level(int64_t level) {
    static constexpr std::array<std::string_view, 6> kLevels = {"0", "I", "II", "III", "IV", "V"};
    // The clamp keeps the index inside the six names whatever level comes in.
    return kLevels[static_cast<size_t>(std::clamp<int64_t>(level, 0, 5))];
}

std::vector<std::string> skill_need_text(const domain::FittingData& data, std::span<const SkillLine> lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const SkillLine& line : lines)
        out.push_back(fmt::format("<b>{} {}</b> (now {})", html_escape(domain::type_name_or_id(data, line.skill)),
                                  roman_level(line.to), roman_level(line.from)));
    return out;
}

std::vector<std::string> implant_labels(const domain::FittingData& data, std::span<const int64_t> implants) {
    std::vector<std::string> out;
    out.reserve(implants.size());
    for (int64_t implant : implants) out.push_back("implant " + html_escape(domain::type_name_or_id(data, implant)));
    return out;
}

std::string training_estimate(const domain::FittingData& data, std::string_view pilot,
                              std::span<const SkillLine> steps) {
    // Summed before any read, so that every early return below still has the points to show.
    double points = 0;
    for (const SkillLine& step : steps) points += step.skill_points;
    std::string out = format_decimal(points, 0) + " skill points";

    const auto character = parse_decimal_i64(pilot);
    if (!character) return out;
    auto client = core::esi_client_for_character(*character);
    if (!client) return out;
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/attributes", *character));
    if (!reply) return out;

    double minutes = 0;
    for (const SkillLine& step : steps) {
        // Two lookups: the skill's type gives an attribute id, and the reply gives this pilot's
        // points in that attribute.
        auto points_of = [&](int64_t which) {
            return json_f64_or(*reply, attribute_member(domain::raw_type_attr(data, step.skill, which)),
                               kUnknownAttribute);
        };
        const double primary = points_of(kPrimaryAttributeAttr);
        const double secondary = points_of(kSecondaryAttributeAttr);
        // Points per minute are the primary attribute plus half the secondary. With 27 and 21 that
        // is 37.5, so 45000 points take 1200 minutes, "about 20 hours". The floor of 1 prevents a
        // division by zero.
        minutes += step.skill_points / std::max(primary + secondary * 0.5, 1.0);
    }
    return out + ", " + training_time(minutes) + " at this pilot's attributes (Omega)";
}

}  // namespace vantrel::app
