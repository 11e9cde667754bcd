// The built Library in memory, shared by every page, route and job: the lists
// text with its version, every name and alias an entry is found under (by
// section), the gas of every gas site, and the search table over the names.
// build_library_index makes one from a lists text; library_index gives the
// process's shared one, loading it from library.db on first use; the rebuild
// puts a new one in place with put_library_index. The lookups that read it are
// in library_lookups.
#pragma once
#include "app/library/library_search.hpp"
#include "domain/library/names.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

struct LibrarySection {
    std::string_view key;                 // the lists object's member
    std::optional<size_t> alias;          // an entry's element indexed beside its name
    std::string_view kind;                // the search's kind label
};

// In the order the index reads them: a name claimed twice belongs to the
// first entry that claimed it, in this order, then in list order.
inline constexpr std::array<LibrarySection, 10> kLibrarySections{{
    {"ore", 7, "Ore"},
    {"moon", std::nullopt, "Ore"},
    {"ice", std::nullopt, "Ice"},
    {"gas", std::nullopt, "Gas"},
    {"pi", std::nullopt, "Planetary"},
    {"sites", 15, "Site"},
    {"wh", std::nullopt, "Wormhole"},
    {"systems", 5, "J-system"},
    {"missions", 12, "Mission"},
    {"guides", std::nullopt, "Guide"},
}};

// A mission's entry id is its wiki page title, element 12; others use element 0.
inline constexpr size_t kMissionIdElement = 12;
inline constexpr std::string_view kGasSiteKind = "Gas site";
inline constexpr size_t kSiteKindElement = 1;
inline constexpr size_t kSiteContentsElement = 6;

// One name an entry is found under.
struct LibraryLink {
    uint8_t section = 0;   // into kLibrarySections
    std::string id;        // the entry id exactly as the lists text writes it
};

// One gas of a gas site: its name and the units.
using GasLine = std::pair<std::string, int64_t>;

class LibraryIndex {
public:
    // Lower-case hex, no leading zeros, of SipHash-1-3 (keys 0) over the text and one byte 0xFF.
    std::string version;
    // The stored lists text, byte for byte.
    std::string lists;
    // Every name (full Unicode lower case, untrimmed) in the order claimed,
    // and what each leads to.
    std::vector<std::string> names;
    std::vector<LibraryLink> links;
    // Lower-cased site id → its gas, for the sites of kind "Gas site".
    domain::library::NameMap<std::vector<GasLine>> gas_sites;
    // The search table over `names`, each found by its position.
    KeySearch search;

    // The link of (section, lower-cased name); nullptr when none. The section
    // is compared byte for byte.
    const LibraryLink* find(std::string_view section, std::string_view lower_name) const;

    // Fills the probe tables; build_library_index calls it.
    void add(uint8_t section, std::string name, std::string_view id);

private:
    std::array<domain::library::NameMap<uint32_t>, kLibrarySections.size()> by_section_;
};

// The version of a lists text.
std::string library_version(std::string_view lists);

// Never fails: a text that is not JSON gives an index without entries that
// still has its version and text; entries, ids and contents of the wrong kind
// are skipped.
std::shared_ptr<const LibraryIndex> build_library_index(std::string lists);

// The shared index, or nothing when the Library isn't built or can't be read.
// The first caller loads it from library.db while the others wait for that
// load; while there is none, a load is tried at most once in 2 seconds of the
// page clock, and every other call gives nothing at once.
std::shared_ptr<const LibraryIndex> library_index();

// Changes whenever the slot takes another index (a load, a put, a reset): what
// was looked up in the index holds while it stays the same.
uint64_t library_index_generation();

// Puts a new index in the slot in place of the old one; whoever holds the old
// one keeps it until they let it go.
void put_library_index(std::shared_ptr<const LibraryIndex> index);

// Tests: empties the slot and forgets the last load attempt.
void reset_library_index_for_tests();

}  // namespace vantrel::app
