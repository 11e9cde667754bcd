/*
 * Builds the guide entries in one pass over the candidate titles. Titles that don't belong are
 * skipped silently; for the others refusal() either gives a reason, which goes to leave_out, or
 * lets the page through to become a JSON entry. The age limit is worked out once from ctx.today
 * and compared as text with each page's edit date. The sections are filtered before refusal() sees
 * them, so the length rule counts only text that would be shown, and the same sections go into the
 * entry.
 */
#include "domain/library/guides_list.hpp"

#include "base/ascii.hpp"
#include "base/pattern.hpp"
#include "base/utf8.hpp"
#include "domain/library/entry_forms.hpp"
#include "domain/library/page_checks.hpp"
#include "domain/library/section_filter.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantrel::domain::library {

namespace {

// The category names have no closing bracket after them, so a category that merely begins with one
// of these words matches too.
const Pattern kCorporationPage{
    R"((?i)\[\[Category:\s*(Applications|Teaching Resources|Data center|EVE University|Applying|EVE University Incursion Community|Accounts)|\{\{\s*(EUNInote|EUNIspecific|eveuniversitynav))"};
// Anchored and case-sensitive, unlike its neighbours: "Joining Horde" does not match.
const Pattern kCorporationTitle{R"(^(Horde|Pandemic Horde))"};
const Pattern kCorporationTopic{R"((?i)mumble|class record|teaching)"};

// A guide needs more than this many characters in its lines to be worth a place.
constexpr size_t kShortestGuideChars = 599;

struct Topic {
    std::string_view topic;
    std::array<std::string_view, 4> keywords;   // unused places are empty
};
// The keywords must be lower-case, because guide_topics compares them for equality with
// lower-cased category names.
constexpr std::array<Topic, 9> kTopics{{
    {"Wormholes", {"wormholes"}},
    {"Trade and hauling", {"trade", "hauling"}},
    {"Exploration", {"exploration", "data sites", "relic sites"}},
    {"Missions and PvE", {"pve", "missions", "incursions", "epic arcs"}},
    {"Mining and industry", {"mining", "industry", "planetary industry"}},
    {"PvP and fleets", {"pvp", "fleets", "combat"}},
    {"Ships and fitting", {"fitting", "fittings", "ships"}},
    {"How the game works", {"game mechanics", "user interface", "lore"}},
    {"Getting started", {"getting started"}},
}};
// Must equal one of the table's topic texts exactly, or "abyss" in a title would add nothing.
constexpr std::string_view kAbyssTopic = "Missions and PvE";
constexpr std::string_view kOtherTopic = "Other";

// The first reason the guide is left out for, or nothing.
std::string_view refusal(std::string_view title, const WikiPage& page, const std::vector<WikiSection>& sections,
                         std::string_view cutoff) {
    // Only the first reason is reported, so a flagged page that is also old and short counts as
    // flagged.
    if (flagged_out_of_date(page.text)) return kGuideFlagged;
    if (kCorporationPage.found_in(page.text) || kCorporationTitle.found_in(title) || kCorporationTopic.found_in(title))
        return kGuideCorporation;
    // Byte order, so a date that is a proper prefix of the cutoff is older.
    if (page.edited < cutoff) return kGuideNotLookedAfter;
    // 599 characters are refused and 600 pass.
    if (section_line_chars(sections) <= kShortestGuideChars) return kGuideTooShort;
    return {};
}

}  // namespace

// Only the year is reckoned and the rest is copied, so "2024-02-29" gives "2022-02-29"; that is no
// real day, but it still sorts correctly as text. With an empty result no page is refused for its
// age, since no text sorts before the empty one.
std::string guide_cutoff_date(std::string_view today) {
    const size_t dash = today.find('-');
    if (dash == std::string_view::npos) return {};
    const std::optional<int64_t> year = parse_decimal_i64(today.substr(0, dash));
    // The range keeps the subtraction below far from overflowing.
    if (!year || *year < std::numeric_limits<int32_t>::min() || *year > std::numeric_limits<int32_t>::max()) return {};
    return std::to_string(*year - 2) + std::string(today.substr(dash));
}

std::vector<std::string> guide_topics(std::span<const std::string> categories, std::string_view title) {
    const bool abyss = unicode_lower(title).find("abyss") != std::string::npos;
    std::vector<std::string> out;
    for (const Topic& t : kTopics) {
        const bool named = std::any_of(t.keywords.begin(), t.keywords.end(), [&](std::string_view k) {
            // Without the check for empty, the table's unused places would match an empty category
            // name.
            return !k.empty() && std::find(categories.begin(), categories.end(), k) != categories.end();
        });
        if (named || (abyss && t.topic == kAbyssTopic)) out.emplace_back(t.topic);
    }
    if (out.empty()) out.emplace_back(kOtherTopic);
    return out;
}

boost::json::array guides_list(CheckContext& ctx, const TitleSet& outdated) {
    const TitleSet missions = member_titles(ctx.pages, kMissionCategories);
    const std::string cutoff = guide_cutoff_date(ctx.today);

    std::vector<std::string_view> titles;
    for (const std::string& title : category_members(ctx.pages, kGuidesCategory)) titles.push_back(title);
    titles.insert(titles.end(), kFixedGuideTitles.begin(), kFixedGuideTitles.end());

    // Holds each title that got past the other checks, whether its page is then kept or refused; a
    // title that is both a category member and a fixed title thus gives one entry or one reason,
    // not two.
    TitleSet seen;
    boost::json::array out;
    for (std::string_view title : titles) {
        auto stored = ctx.pages.pages.find(title);
        if (stored == ctx.pages.pages.end() || title == kNpcCodesPage || outdated.contains(title) ||
            missions.contains(title) || !seen.emplace(title).second)
            continue;
        const WikiPage& page = stored->second;
        std::vector<WikiSection> sections = filter_sections(parse_wiki_sections(page.text));
        if (std::string_view reason = refusal(title, page, sections, cutoff); !reason.empty()) {
            leave_out(ctx, reason, title);
            continue;
        }
        const std::vector<std::string> topics = guide_topics(wiki_categories(page.text), title);
        out.push_back(boost::json::array{boost::json::value(title), boost::json::value(page.edited),
                                         sections_json(sections), strings_json(topics)});
    }
    // Works on the position 0 of each entry, so the title has to stay there.
    sort_by_first_position(out);
    return out;
}

}  // namespace vantrel::domain::library
