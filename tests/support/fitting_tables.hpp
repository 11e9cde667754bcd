// The universe.db tables the fitting data loader reads, as SQL that makes them
// without declared kinds or NOT NULL, so a test's rows may hold what a damaged
// or older file could: NULLs, texts where numbers belong, integers where floats do.
#pragma once
#include <string_view>

namespace vantrel::test {

inline constexpr std::string_view kLooseFittingTables = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value);
CREATE TABLE type_attrs (type_id, attr_id, value, PRIMARY KEY (type_id, attr_id));
CREATE TABLE type_effects (type_id, effect_id, is_default, PRIMARY KEY (type_id, effect_id));
CREATE TABLE dogma_effects (id PRIMARY KEY, name, category, modifiers);
CREATE TABLE dogma_attrs (id PRIMARY KEY, name, default_value, stackable, high_is_good);
CREATE TABLE type_info (id PRIMARY KEY, name, group_id, group_name, category_id, category_name, meta_group,
    portion, volume, market);
CREATE TABLE dbuffs (id PRIMARY KEY, name, lowest, modifiers);
CREATE TABLE type_variants (type_id PRIMARY KEY, parent_id, meta_level);
)sql";

}  // namespace vantrel::test
