// The reference library's assembly: CCP's facts and the stored wiki pages
// become the built Library, the ten lists of positional entries and the
// left-out record that says, reason by reason, what was not taken from the
// wiki. It sorts the pages of the site and mission categories to their
// builders (each page once per list, past content never), keeps one entry per
// site, runs the ore guides, schematics, wormhole types, systems and guides,
// and sorts every list. A pure computation that never fails; the rebuild
// calls it once per run and stores what it gives.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/facts.hpp"
#include "domain/wormhole/statics.hpp"

#include <boost/json/object.hpp>

#include <array>
#include <string_view>

namespace vantrel::domain::library {

// The lists object's members, in the order the rebuild counts them.
inline constexpr std::array<std::string_view, 10> kLibrarySectionKeys{
    "ore", "moon", "ice", "gas", "pi", "sites", "wh", "systems", "missions", "guides"};

inline constexpr std::string_view kSiteSecondPage = "Site: second page for the same site";

struct BuiltLibrary {
    // Every key of kLibrarySectionKeys, in byte order, each an array of
    // entries (also when empty).
    boost::json::object lists;
    LeftOut left_out;
};

// `today` is the rebuild's date, "YYYY-MM-DD" in UTC. Page texts that are no
// valid UTF-8 are read with U+FFFD in place of their bad bytes, so every entry
// is valid JSON text. Nothing depends on the order of the inputs' hash maps.
BuiltLibrary assemble_library(const LibraryFacts& facts, const WikiPages& pages, std::string_view today);

// The same over another wormhole statics table than the program's own.
BuiltLibrary assemble_library(const LibraryFacts& facts, const WikiPages& pages, std::string_view today,
                              const wormhole::WormholeStaticsTable& statics_table,
                              wormhole::DisputedStatics disputed_statics);

}  // namespace vantrel::domain::library
