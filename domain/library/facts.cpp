/*
 * Reads stored texts into the values that the fact records hold. The two JSON readers accept a
 * text whole or not at all, so a caller gets the same default for a missing, malformed or partly
 * wrong list.
 */
#include "domain/library/facts.hpp"

#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "base/text_pieces.hpp"

namespace vantrel::domain::library {

DamageProfile read_damage_profile(std::optional<std::string_view> json) {
    if (!json) return {};
    auto value = parse_json(*json);
    if (!value || !value->is_array() || value->as_array().size() != kDamageTypeCount) return {};
    DamageProfile out{};
    for (size_t i = 0; i < kDamageTypeCount; ++i) {
        std::optional<double> n = json_opt_f64(value->as_array()[i]);
        // One element that is no number discards those already read, so no half-filled profile
        // gets out.
        if (!n) return {};
        out[i] = *n;
    }
    return out;
}

std::vector<std::string> read_ewar_kinds(std::optional<std::string_view> text) {
    std::vector<std::string> out;
    if (!text) return out;
    for (std::string_view piece : split_text(*text, ","))
        if (!piece.empty()) out.emplace_back(piece);
    return out;
}

std::vector<int64_t> read_ship_groups(std::string_view json) {
    auto value = parse_json(json);
    if (!value || !value->is_array()) return {};
    std::vector<int64_t> out;
    out.reserve(value->as_array().size());
    for (const boost::json::value& v : value->as_array()) {
        std::optional<int64_t> id = json_opt_i64(v);
        // Leaving out just the bad id would give a list that looks complete.
        if (!id) return {};
        out.push_back(*id);
    }
    return out;
}

std::string tier_label(std::string_view output_group_name) {
    if (output_group_name.empty()) return "P ";
    // Steps back over UTF-8 continuation bytes (10xxxxxx), so a last character of several bytes is
    // taken whole.
    size_t start = output_group_name.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(output_group_name[start]) & 0xC0) == 0x80) --start;
    return "P" + std::string(output_group_name.substr(start));
}

}  // namespace vantrel::domain::library
