// The wiki categories the reference library is built from: which category's
// pages become sites of which kind and missions of which kind label, which
// categories mark a page as past content, the guides' own category, and the
// member lookups over the stored wiki that the assembly and the guides list
// share.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/names.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace vantrel::domain::library {

struct CategoryKind {
    std::string_view category;   // the wiki's name, without "Category:"
    std::string_view kind;       // what the builder is handed
};

// The only two site kinds with rules of their own.
inline constexpr std::string_view kGasSiteKind = "Gas site";
inline constexpr std::string_view kWormholeSiteKind = "Wormhole site";

// In this order: a page in two of them is built once, under the first.
inline constexpr std::array<CategoryKind, 14> kSiteCategories{{
    {"DED Complexes", "DED complex"},
    {"Unrated Complexes", "Unrated complex"},
    {"Chemical Labs", "Chemical lab"},
    {"Expeditions", "Expedition"},
    {"Gas sites", kGasSiteKind},
    {"Ice belts", "Ice belt"},
    {"Sovereignty Hub ore deposits", "Ore site"},
    {"Ore sites", "Ore site"},
    {"Relic sites", "Relic site"},
    {"Data sites", "Data site"},
    {"Homefront Operations", "Homefront"},
    {"Incursions sites", "Incursion site"},
    {"Combat Anomalies", "Combat anomaly"},
    {"Wormhole sites", kWormholeSiteKind},
}};

inline constexpr std::array<CategoryKind, 5> kMissionCategories{{
    {"Security missions", "Security"},
    {"Storyline missions", "Storyline"},
    {"Mining Missions", "Mining"},
    {"Distribution Missions", "Distribution"},
    {"Epic arc missions", "Epic arc"},
}};

// Pages of these are built into no list.
inline constexpr std::array<std::string_view, 3> kOutdatedCategories{"Past content", "Removed ore sites",
                                                                     "Deprecated pages"};

inline constexpr std::string_view kGuidesCategory = "Guides";

using TitleSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

// The category's member titles in their stored (ascending) order; none when
// the category has no members.
std::span<const std::string> category_members(const WikiPages& pages, std::string_view category);

// Every member title of the categories.
TitleSet member_titles(const WikiPages& pages, std::span<const std::string_view> categories);
TitleSet member_titles(const WikiPages& pages, std::span<const CategoryKind> categories);

}  // namespace vantrel::domain::library
