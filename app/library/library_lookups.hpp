// What other pages ask of the built Library while they render, over the shared
// index: an entry's dashboard address, a link to it or the escaped name, an
// item's ore, ice, gas or planetary entry, a gas site's gas, and the search
// palette's hits. install_library_lookups puts them behind the hooks the
// chain map (app/wormhole/library_links: library_lookup,
// library_link_or_text, library_index_lookup), the mining screen and the
// market's item view call, so those are the ones to use from other pages.
// The `_in` forms answer over a given index, for the Library's own code.
#pragma once
#include "app/library/library_index.hpp"

#include <boost/json/array.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLibraryLinkTitle = "Open in the Library";
inline constexpr std::string_view kLibraryKindPrefix = "Library · ";
inline constexpr std::string_view kCompressedPrefix = "Compressed ";
inline constexpr size_t kLibraryFindLimit = 6;   // the search palette's

// "/library?v=" section "&p=" and the id through url_encode (the section as it is).
std::string library_entry_address(std::string_view section, std::string_view id);

// The entry's address for a name (trimmed of Unicode white space, lower-cased);
// nothing without an index or a hit.
std::optional<std::string> library_lookup_in(const LibraryIndex* index, std::string_view section,
                                             std::string_view name);

// One a element (href the address, title kLibraryLinkTitle) around the escaped
// name, or the escaped name alone.
std::string library_link_or_text_in(const LibraryIndex* index, std::string_view section, std::string_view name);

// The item's entry among ore, moon, ice, gas and pi in that order, a leading
// "Compressed " dropped first.
std::optional<std::string> library_entry_for_ore_in(const LibraryIndex* index, std::string_view item_name);
std::optional<std::string> library_entry_for_ore(std::string_view item_name);

struct SiteGasList {
    std::string site;                                      // the name as passed
    std::vector<std::pair<int64_t, std::string>> gas;      // (units, gas name), in stored order
};
// Nothing for a site that is no gas site of the index, or holds no gas.
std::optional<SiteGasList> library_site_gas_in(const LibraryIndex* index, std::string_view site);

// At most `limit` hits as [{"href","kind","label"}]: entries whose name or an
// alias holds every word of the text (lower-cased), those beginning with the
// first word first, then shorter names, then by id and section; each entry once.
boost::json::array library_find_in(const LibraryIndex* index, std::string_view text, size_t limit);
boost::json::array library_find(std::string_view text, size_t limit);

// The same hits found by testing every name, without the search table.
boost::json::array library_find_by_scan(const LibraryIndex& index, std::string_view text, size_t limit);

// Fills the chain map's, the mining screen's and the market's Library hooks
// with the lookups above over the shared index.
void install_library_lookups();

}  // namespace vantrel::app
