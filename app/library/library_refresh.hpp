// The Library's refresh: at most one thread a process, started by the
// library-sync job, after the first star map install, when a pilot is added
// and by the Library's state route. Each run reads the wiki when it is due
// (once a day, tried again after an hour, or at once when forced): the
// categories' listings by revision, then the changed pages in batches of 50,
// into library.db; then it rebuilds the Library when anything it was made
// from moved. The status text tells the Library page what it does. The
// console's Library check runs update_library in its own process.
#pragma once
#include "app/library/wiki_reader.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// The wiki categories listed, in this order: 14 of sites, 5 of missions, the
// guides, and last the three whose pages are past content.
inline constexpr size_t kLibraryCategoryCount = 23;
extern const std::array<std::string_view, kLibraryCategoryCount> kLibraryCategories;
// Pages read by title whatever their categories, never dropped as past content.
inline constexpr size_t kLibraryExtraPageCount = 14;
extern const std::array<std::string_view, kLibraryExtraPageCount> kLibraryExtraPages;

inline constexpr size_t kWikiBatchPages = 50;
inline constexpr double kWikiReadEvery = 86'400;   // after a read that completed
inline constexpr double kWikiTryEvery = 3'600;     // after any try
inline constexpr double kPricesKeptFor = 86'400;

// A stored page keeps its text when a new revision is under a tenth of it
// (a vandalised or blanked page), once it is longer than this.
inline constexpr int64_t kKeptTextChars = 400;

// "Looking for changes: list {p} of 23".
std::string library_listing_text(size_t position);
// "Reading the EVE University wiki: {done} of {total} pages".
std::string library_reading_text(size_t done, size_t total);
// After kWikiDidntAnswer: "the list Category:{name} doesn't move on".
std::string list_stuck_text(std::string_view category);
inline constexpr std::string_view kLibraryCouldntStart = "Library: couldn't start the update: ";
// The failure of a run that threw something other than an exception.
inline constexpr std::string_view kLibraryUpdateThrew = "the update stopped on an unknown error";

// What the refresh knows of one stored page before it compares revisions.
struct LibraryPageRecord {
    std::string title;
    std::optional<std::string> text;   // never filled by library_page_records
    uint64_t rev = 0;
};

// The rev of every stored page by title, as library.db holds it (an integer,
// or whatever a damaged file has in its place).
using StoredRevisions = std::map<std::string, boost::json::value, std::less<>>;

// One record per title, in order: the rev kept under the title when it is a
// whole number of 0 or more, else 0.
std::vector<LibraryPageRecord> library_page_records(std::span<const std::string> titles, const StoredRevisions& kept);

// Swaps the running flag to true and starts the refresh thread, unless one
// runs. A thread that can't start clears the flag again, logs the WARN
// kLibraryCouldntStart and the reason, and leaves that text as the status.
void start_library_refresh();

// The thread's body: update_library(false); its failure (a throw included)
// logged at WARN as "Library: {text}" and left as the status, success leaving
// the status empty; then the flag is cleared.
void run_library_refresh();

// One run: the time is taken once (page_now). A first rebuild when nothing is
// built; the wiki read when due or forced; then the rebuild unless nothing it
// was made from changed and the prices are under a day old (or when forced).
// The result is the rebuild's failure, else the wiki read's.
Status update_library(bool force);

// Puts start_library_refresh behind the library-sync job, the star map's
// first install and a newly added pilot.
void install_library_refresh();

}  // namespace vantrel::app
