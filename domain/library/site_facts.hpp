// Readers that take one site page of the wiki apart into the facts a site
// entry carries: the kinds of space it is found in, the ore, ice or gas in it
// (checked against CCP's unit volumes), the faction and rating the wiki
// claims, and the regions a nebula page names. Plain functions of the page's
// source, infobox fields and sections with read-only lookups into the check
// context; the site builder (site_records) decides what of them stays, and
// nothing here records a reason.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/facts.hpp"
#include "domain/library/wiki.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain::library {

// The space classes, spelled exactly so in every list.
inline constexpr std::string_view kHighSpace = "High";
inline constexpr std::string_view kLowSpace = "Low";
inline constexpr std::string_view kNullSpace = "Null";
inline constexpr std::string_view kPochvenSpace = "Pochven";
inline constexpr std::string_view kWormholeSpace = "Wormhole";

struct ContentLine {
    std::string type_name;   // as CCP writes it
    double units = 0;        // 0 when the page gives no usable number
    bool operator==(const ContentLine&) const = default;
};

// What a site's tables say it holds. When the tables name a type CCP does not
// know, or a row's volume disagrees with CCP's, the contents don't add up and
// `lines` is empty.
struct SiteContents {
    bool adds_up = true;
    std::vector<ContentLine> lines;
    bool operator==(const SiteContents&) const = default;
};

// The field's value; empty when the page has none.
std::string_view infobox_field(const WikiFields& fields, std::string_view key);

// A page whose first 40 characters speak of a nebula: its contents, space
// classes and sections follow rules of their own.
bool is_nebula_page(std::string_view page);

// ["Wormhole"] for wormhole pages; else the classes the infobox "location"
// names (plain substrings: "below" gives "Low"); else those of the first
// sentence of the opening text that places the site without negating it.
std::vector<std::string> space_classes(std::string_view kind, std::string_view page, const WikiFields& fields,
                                       std::span<const WikiSection> sections, bool nebula);

// The contents tables of the sections (type column, units, optionally a volume
// column checked within 3 % of CCP's unit volume), or on a nebula page the
// infobox's own gas and "sum of units". When one type stands on several lines,
// each type is listed once and every line's units become 0.
SiteContents site_contents(const CheckContext& ctx, std::span<const WikiSection> sections, const WikiFields& fields,
                           bool nebula);

// The pirate faction the infobox "faction" (or else the title) names;
// "Sleepers" for an npcwh page that names none; else empty.
std::string wiki_site_faction(const WikiFields& fields, std::string_view title, std::string_view page);

// The first "N/10" of the infobox "rating", or empty.
std::string wiki_site_rating(const WikiFields& fields);

// The region names that stand as whole words in the block, in byte order.
std::vector<std::string> regions_named_in(std::string_view block, std::span<const std::string> regions);

// The ore, ice or gas a wiki name stands for: bracketed notes dropped, then the
// old ore names admitted for this rebuild, then CCP's own names (any case).
const OreFact* resource_type_by_name(const CheckContext& ctx, std::string_view name);

// The infobox's "| location =" value up to the line that starts "| units",
// with pictures and templates blanked; nothing when the page has none.
std::optional<std::string> location_block(std::string_view page);

// The digits and dots of the text read as one number ("1,200 units" gives
// 1200, "12.5k" 12.5, "15 m3" 15); 0 when that is no number.
double loose_number(std::string_view text);

// Whether the needle stands in the text, case-sensitively, neither after an
// ASCII letter nor before a lower-case one: "Delve" is in "(Delve)" and
// "Delve, Querious" but not in "Delves" or "MyDelve".
bool contains_word(std::string_view text, std::string_view needle);

// A table header lower-cased, no-break spaces made blanks.
std::string header_key(std::string_view header);

}  // namespace vantrel::domain::library
