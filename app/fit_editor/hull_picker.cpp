/*
 * Builds the hull picker's option list as HTML text in one pass: the placeholder, the player's own
 * hulls, then the ship types by group. The grouping works on views into the fitting data, so that
 * data must stay unchanged during the call. A hull the player owns appears twice, once in each
 * part.
 */
#include "app/fit_editor/hull_picker.hpp"

#include "app/pagekit/format.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

// The view borrows from the map and is empty for an unknown id.
std::string_view name_of(const domain::IdMap<std::string>& names, int64_t id) {
    auto it = names.find(id);
    return it == names.end() ? std::string_view() : std::string_view(it->second);
}

}  // namespace

std::string hull_option(const domain::FittingData& data, int64_t chosen, int64_t type_id) {
    return fmt::format("<option value=\"{}\"{}>{}</option>", type_id, type_id == chosen ? " selected" : "",
                       html_escape(name_of(data.type_names, type_id)));
}

std::string hull_picker_options(const domain::FittingData& data, int64_t chosen, std::span<const ShipFit> owned) {
    std::string out;
    if (chosen == 0) out += "<option value=\"0\" selected>Pick a hull</option>";

    std::vector<int64_t> own;
    own.reserve(owned.size());
    for (const ShipFit& ship : owned) own.push_back(ship.type_id);
    // unique drops only neighbouring repeats, so sorting comes first: hulls A, B, A become A, A, B
    // and then A, B.
    std::ranges::stable_sort(own, [&](int64_t a, int64_t b) { return domain::cmp_types_by_name(data, a, b); });
    own.erase(std::unique(own.begin(), own.end()), own.end());
    if (!own.empty()) {
        out += "<optgroup label=\"Your ships\">";
        for (int64_t hull : own) out += hull_option(data, chosen, hull);
        out += "</optgroup>";
    }

    // By group name, then type name; ids break ties so the list is the same every time.
    std::map<std::string_view, std::vector<std::pair<std::string_view, int64_t>>> groups;
    // Hulls are keyed by group name, not id, so groups without a name share one empty key, which
    // the map puts first.
    for (const auto& [type, name] : data.type_names) {
        const domain::TypeGroup group = domain::type_group_of(data, type);
        if (group.category_id == domain::kShipCategoryId)
            groups[name_of(data.group_names, group.group_id)].emplace_back(name, type);
    }
    for (auto& [group, hulls] : groups) {
        std::ranges::sort(hulls);
        out += fmt::format("<optgroup label=\"{}\">", html_escape(group));
        for (const auto& [name, type] : hulls) out += hull_option(data, chosen, type);
        out += "</optgroup>";
    }
    return out;
}

}  // namespace vantrel::app
