/*
 * Fills one in-memory domain::FittingData record through chained calls and hands out indexed,
 * shared, read-only copies of it. Each call writes straight into the builder's own record, and
 * replacing a type also clears its old name and parent links. build() copies that record and
 * indexes the copy, so the builder can be changed and built again without touching data already
 * handed out. The free functions at the end make the Modifier values that effect() stores.
 */
#include "tests/support/fitting_data_builder.hpp"

#include "base/utf8.hpp"

#include <algorithm>

namespace vantrel::test {

using domain::Modifier;

FittingDataBuilder& FittingDataBuilder::type(int64_t id, TypeSpec spec) {
    domain::FittingData& d = data_;
    if (auto old = d.type_names.find(id); old != d.type_names.end()) {
        // The name entry goes only if it still points at this id. After type 1 "A" and type 2 "A"
        // the name belongs to 2, and giving type 1 again must not take it away.
        if (auto by_name = d.type_ids_by_name.find(unicode_lower(old->second));
            by_name != d.type_ids_by_name.end() && by_name->second == id)
            d.type_ids_by_name.erase(by_name);
        d.type_names.erase(old);
    }
    // The old parent link goes first; otherwise a type given twice would be listed under two
    // parents, or twice under one.
    if (auto old = d.variant_parent.find(id); old != d.variant_parent.end()) {
        std::erase(d.variants[old->second], id);
        d.variant_parent.erase(old);
    }
    d.type_groups[id] = domain::TypeGroup{spec.group, spec.category};
    if (spec.meta_group) {
        d.meta_groups[id] = *spec.meta_group;
    } else {
        // Without this, a type given again with no meta group would keep its earlier one.
        d.meta_groups.erase(id);
    }
    if (!spec.group_name.empty()) d.group_names.emplace(spec.group, spec.group_name);   // the first name stays
    if (!spec.name.empty()) {
        d.type_ids_by_name[unicode_lower(spec.name)] = id;
        d.type_names[id] = spec.name;
    }
    auto& attrs = d.type_attrs[id];
    // For a known id this still holds the earlier type's attributes. An attribute repeated in
    // spec.attrs ends with its last value.
    attrs.clear();
    for (auto [attr, value] : spec.attrs) attrs[attr] = value;
    d.type_effects[id] = std::move(spec.effects);
    if (spec.variant_of) {
        d.variant_parent[id] = *spec.variant_of;
        d.variants[*spec.variant_of].push_back(id);
    }
    return *this;
}

FittingDataBuilder& FittingDataBuilder::attr(int64_t id, AttrSpec spec) {
    data_.attrs[id] = domain::AttrInfo{spec.default_value, spec.stackable, spec.high_is_good};
    if (!spec.name.empty()) {
        data_.attr_names[id] = spec.name;
        data_.attr_ids[spec.name] = id;
    }
    return *this;
}

FittingDataBuilder& FittingDataBuilder::effect(int64_t id, int64_t category, std::vector<Modifier> modifiers) {
    data_.effects[id] = domain::EffectInfo{category, std::move(modifiers)};
    return *this;
}

FittingDataBuilder& FittingDataBuilder::buff(int64_t id, domain::BuffInfo buff) {
    data_.buffs[id] = std::move(buff);
    return *this;
}

FittingDataBuilder& FittingDataBuilder::type_attr(int64_t type, int64_t attr, double value) {
    // The entry is made where there is none, so this works without type(); a later type() for the
    // same id drops what was added here.
    data_.type_attrs[type][attr] = value;
    return *this;
}

FittingDataBuilder& FittingDataBuilder::type_effect(int64_t type, int64_t effect) {
    data_.type_effects[type].push_back(effect);
    return *this;
}

std::shared_ptr<const domain::FittingData> FittingDataBuilder::build() const {
    domain::FittingData data = data_;
    domain::index_fitting_data(data);
    return std::make_shared<const domain::FittingData>(std::move(data));
}

namespace {

// Group and skill stay empty unless the function filters by one of them, so skill callers pass
// std::nullopt in the group's place.
Modifier make(std::string_view domain, std::string_view func, int64_t modified, int64_t modifying, int64_t operation,
              std::optional<int64_t> group = std::nullopt, std::optional<int64_t> skill = std::nullopt) {
    return Modifier{std::string(domain), std::string(func), modified, modifying, operation, group, skill};
}

}  // namespace

Modifier item_modifier(std::string_view domain, int64_t modified, int64_t modifying, int64_t operation) {
    return make(domain, "ItemModifier", modified, modifying, operation);
}

Modifier location_modifier(std::string_view domain, int64_t modified, int64_t modifying, int64_t operation) {
    return make(domain, "LocationModifier", modified, modifying, operation);
}

Modifier location_group_modifier(std::string_view domain, int64_t group, int64_t modified, int64_t modifying,
                                 int64_t operation) {
    return make(domain, "LocationGroupModifier", modified, modifying, operation, group);
}

Modifier owner_skill_modifier(int64_t skill, int64_t modified, int64_t modifying, int64_t operation) {
    return make("charID", "OwnerRequiredSkillModifier", modified, modifying, operation, std::nullopt, skill);
}

Modifier location_skill_modifier(std::string_view domain, int64_t skill, int64_t modified, int64_t modifying,
                                 int64_t operation) {
    return make(domain, "LocationRequiredSkillModifier", modified, modifying, operation, std::nullopt, skill);
}

}  // namespace vantrel::test
