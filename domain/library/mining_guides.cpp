/*
 * Works in two steps that share the check context. read_old_ore_names fills ctx.ore_aliases and
 * ctx.old_ore_names; mining_lists later reads the second map for the last column of the ore
 * entries, so it has to run afterwards. mining_lists first turns the site entries into a map from
 * resource name to sites and spaces, then walks the ore facts in sorted order and puts each type
 * in one of four lists. Both sides of a name lookup are lower-cased. Entries are positional
 * arrays, so the order of the elements is the format.
 */
#include "domain/library/mining_guides.hpp"

#include "base/utf8.hpp"
#include "domain/library/entry_forms.hpp"
#include "domain/library/price_trust.hpp"
#include "domain/library/site_facts.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace vantrel::domain::library {

namespace {

struct Grade {
    std::string_view text;
    double factor;   // of each base material that a variant of the grade yields
};
// The order is that of the table columns after the base ore: read_old_ore_names pairs grade 0 with
// cell 1, grade 1 with cell 2 and grade 2 with cell 3.
constexpr std::array<Grade, 3> kGrades{{{"II", 1.05}, {"III", 1.10}, {"IV", 1.15}}};
constexpr double kYieldTolerance = 0.02;

struct Rarity {
    std::string_view first_word;
    std::string_view rarity;
};
constexpr std::array<Rarity, 5> kMoonRarities{{
    {"Ubiquitous", "R4"},
    {"Common", "R8"},
    {"Uncommon", "R16"},
    {"Rare", "R32"},
    {"Exceptional", "R64"},
}};

// Also acts as a filter: a space named by a site but absent here does not reach "found in".
constexpr std::array<std::string_view, 5> kFoundInOrder{kHighSpace, kLowSpace, kNullSpace, kWormholeSpace,
                                                        kPochvenSpace};

// Gives 0 for a material the ore does not yield, which makes yield_confirms refuse a variant that
// lacks one of the base's materials.
int64_t quantity_of(const OreFact& ore, int64_t material_id) {
    for (const TypeQuantity& m : ore.materials)
        if (m.type_id == material_id) return m.quantity;
    return 0;
}

bool yield_confirms(const OreFact& base, const OreFact& variant, double factor) {
    for (const TypeQuantity& m : base.materials) {
        const double ratio = static_cast<double>(quantity_of(variant, m.type_id)) / static_cast<double>(m.quantity);
        // Written as a negated "less than" so that a NaN ratio, from 0 divided by 0, is refused as
        // well.
        if (!(std::abs(ratio - factor) < kYieldTolerance)) return false;
    }
    return true;
}

// Where the sites kept so far say a resource is found, by its name lower-cased.
struct ResourceUse {
    std::set<std::string> sites;
    std::set<std::string> spaces;
};

// Reads the site entries by position: 0 is the name, 2 the spaces, 6 the contents, whose lines are
// arrays that begin with the type name. A site without a contents array is skipped. Lines without
// a readable name gather under the empty key, which no named type asks for.
NameMap<ResourceUse> resource_uses(std::span<const boost::json::array> sites) {
    NameMap<ResourceUse> uses;
    for (const boost::json::array& site : sites) {
        const boost::json::array* contents = site.size() > 6 ? site[6].if_array() : nullptr;
        if (!contents) continue;
        const boost::json::string* name = site.empty() ? nullptr : site[0].if_string();
        const boost::json::array* spaces = site.size() > 2 ? site[2].if_array() : nullptr;
        for (const boost::json::value& line : *contents) {
            std::string key;
            if (const boost::json::array* pair = line.if_array(); pair && !pair->empty())
                if (const boost::json::string* type = (*pair)[0].if_string()) key = unicode_lower(*type);
            ResourceUse& use = uses[key];
            use.sites.emplace(name ? std::string_view(*name) : std::string_view{});
            if (spaces)
                for (const boost::json::value& space : *spaces)
                    if (const boost::json::string* s = space.if_string()) use.spaces.emplace(*s);
        }
    }
    return uses;
}

// Material name → quantity in byte order; of two materials of one name the
// later stays.
boost::json::object materials_json(const LibraryFacts& facts, const OreFact& ore) {
    std::map<std::string, int64_t> by_name;
    for (const TypeQuantity& m : ore.materials) {
        // The id in the fallback name keeps two unnamed materials from overwriting each other.
        auto name = facts.type_names.find(m.type_id);
        by_name.insert_or_assign(name != facts.type_names.end() && !name->second.empty()
                                     ? name->second
                                     : "Unnamed material " + std::to_string(m.type_id),
                                 m.quantity);
    }
    boost::json::object out;
    for (const auto& [name, quantity] : by_name) out[name] = quantity;
    return out;
}

boost::json::value isk_per_m3(CheckContext& ctx, const OreFact& ore) {
    // A type that reprocesses into nothing is valued as one unit of itself over its own volume.
    if (ore.materials.empty()) {
        const TypeQuantity self{ore.id, 1};
        return trusted_isk_per_m3(ctx, std::span(&self, 1), ore.volume, ore.name);
    }
    // The bids are for one batch, which is `portion` units.
    const double units = ore.portion < 2 ? 1.0 : static_cast<double>(ore.portion);
    // The volume must cover the same batch as the materials: a portion of 100 at 0.1 m³ a unit is
    // 10 m³. A portion below 2 counts as one unit.
    return trusted_isk_per_m3(ctx, ore.materials, ore.volume * units, ore.name);
}

// A gas can be worth its value per m³ through its reprocessing bids and
// still have no bid of its own: its unit bid is then left blank like an
// untrusted one.
boost::json::value unit_bid(const LibraryFacts& facts, const OreFact& gas, const boost::json::value& isk) {
    if (isk.is_string()) return "";
    auto bid = facts.bids.find(gas.id);
    if (bid == facts.bids.end() || !std::isfinite(bid->second)) return "";
    // Halves round away from zero, so a bid of 1234.5 becomes 1235.
    return saturating_int(std::round(bid->second));
}

}  // namespace

void read_old_ore_names(CheckContext& ctx) {
    auto page = ctx.pages.pages.find(kOldOreNamesPage);
    if (page == ctx.pages.pages.end()) return;
    for (const WikiTable& table : parse_wiki_tables(page->second.text)) {
        // Tables are recognised by their first header cell alone, in any letter case.
        if (table.headers.empty() || unicode_lower(table.headers.front()).find("base ore") == std::string::npos)
            continue;
        for (const std::vector<std::string>& row : table.rows) {
            if (row.empty()) continue;
            auto base = ctx.resource_types.find(unicode_lower(row.front()));
            if (base == ctx.resource_types.end()) continue;
            // A short row is no error: it offers just the grades it has cells for.
            for (size_t g = 0; g < kGrades.size() && g + 1 < row.size(); ++g) {
                const std::string& old_name = row[g + 1];
                if (old_name.empty()) continue;
                // For the first grade of "Veldspar" this is "Veldspar II-Grade"; a name that is no
                // known type is passed over without a reason.
                const std::string variant_name = row.front() + " " + std::string(kGrades[g].text) + "-Grade";
                auto variant = ctx.resource_types.find(unicode_lower(variant_name));
                if (variant == ctx.resource_types.end()) continue;
                if (!yield_confirms(*base->second, *variant->second, kGrades[g].factor)) {
                    leave_out(ctx, kOldOreNameRefused, old_name);
                    continue;
                }
                // The two maps run in opposite directions, old name to variant and variant name to
                // old name, and are filled together. When a name comes up again, the later row
                // replaces the earlier one.
                ctx.ore_aliases.insert_or_assign(unicode_lower(old_name), variant->second);
                ctx.old_ore_names.insert_or_assign(variant->second->name, old_name);
            }
        }
    }
}

MiningLists mining_lists(CheckContext& ctx, std::span<const boost::json::array> sites) {
    const NameMap<ResourceUse> uses = resource_uses(sites);
    std::vector<const OreFact*> types;
    for (const OreFact& ore : ctx.facts.ores) types.push_back(&ore);
    // Pointers are sorted, so the facts keep their own order; types equal in group and name stay
    // in that order too.
    std::stable_sort(types.begin(), types.end(), [](const OreFact* a, const OreFact* b) {
        return std::tie(a->group_name, a->name) < std::tie(b->group_name, b->name);
    });

    MiningLists out;
    for (const OreFact* ore : types) {
        boost::json::object materials = materials_json(ctx.facts, *ore);
        boost::json::value isk = isk_per_m3(ctx, *ore);
        boost::json::array found_in, site_names;
        if (auto use = uses.find(unicode_lower(ore->name)); use != uses.end()) {
            for (std::string_view space : kFoundInOrder)
                if (use->second.spaces.contains(std::string(space))) found_in.emplace_back(space);
            for (const std::string& site : use->second.sites) site_names.emplace_back(site);
        }
        const boost::json::value volume(ore->volume);
        const std::string_view group = ore->group_name;
        // Ice and gas need the exact group name, while "Moon" may stand anywhere in it. Ore is the
        // last branch and takes every other group, so no type is lost.
        if (group == "Ice") {
            out.ice.push_back(boost::json::array{boost::json::value(ore->name), volume, std::move(materials),
                                                 std::move(isk), std::move(found_in), std::move(site_names)});
        } else if (group == "Harvestable Cloud") {
            // Has to come before the entry is built, because isk is moved into it there.
            boost::json::value bid = unit_bid(ctx.facts, *ore, isk);
            out.gas.push_back(boost::json::array{boost::json::value(ore->name), boost::json::value(gas_family(ore->name)),
                                                 volume, std::move(bid), std::move(isk), std::move(found_in),
                                                 std::move(site_names)});
        } else if (group.find("Moon") != std::string_view::npos) {
            out.moon.push_back(boost::json::array{boost::json::value(ore->name),
                                                  boost::json::value(moon_rarity_class(group)), volume,
                                                  std::move(materials), std::move(isk)});
        } else {
            // Stays blank for an ore that has no confirmed old name.
            auto old_name = ctx.old_ore_names.find(ore->name);
            out.ore.push_back(boost::json::array{
                boost::json::value(ore->name), boost::json::value(group), volume, std::move(materials), std::move(isk),
                std::move(found_in), std::move(site_names),
                boost::json::value(old_name == ctx.old_ore_names.end() ? std::string{} : old_name->second)});
        }
    }
    return out;
}

// "Exceptional Moon Asteroids" is cut to "Exceptional" and gives R64; a name without a blank is
// compared whole. Whole words are compared, so "Uncommon" cannot be taken for "Common".
std::string moon_rarity_class(std::string_view group_name) {
    const std::string_view first_word = group_name.substr(0, group_name.find(' '));
    for (const Rarity& r : kMoonRarities)
        if (r.first_word == first_word) return std::string(r.rarity);
    return {};
}

// "Fullerite-C50" gives "Fullerite" and "Amber Cytoserocin" gives "Cytoserocin"; a name of one
// word is its own family.
std::string gas_family(std::string_view name) {
    if (name.find("Fullerite") != std::string_view::npos) return "Fullerite";
    const size_t blank = name.rfind(' ');
    return std::string(blank == std::string_view::npos ? name : name.substr(blank + 1));
}

}  // namespace vantrel::domain::library
