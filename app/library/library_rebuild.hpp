// The Library's rebuild: CCP's facts and prices and the wiki pages kept in
// library.db go through the assembly; a result that suddenly lost many entries
// is held back for up to seven days; an accepted one is stored as the kept
// lists, counts, left-out record, made-from text and rules in one transaction,
// and a new shared index takes the old one's place. The refresh runs it on the
// Library's refresh thread with its own connection and the run's time.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/library/check_context.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kLibraryChecking = "Checking everything against CCP's data";
inline constexpr std::string_view kLibraryNoStarMap =
    "The star map isn't downloaded yet. The Library fills itself once it is.";

// Every stored page by title and every category's members in title order;
// fails with kLibraryCantRead and the database error's text.
Result<domain::library::WikiPages> read_wiki_pages(core::DbConn& db);

// The left-out record as the kept value writes it: {"reason":["title",…],…}.
std::string left_out_text(const domain::library::LeftOut& left_out);

// Success also when a loss is held back (the last stored lists stay). Every
// failure leaves the stored lists, the other kept values and the shared index
// as they were: kLibraryNoStarMap without CCP's data, kLibraryCantRead when
// the pages can't be read, kLibraryCantWrite and the database error when
// storing fails, and the database error's text alone when the delete of the
// held-back loss's time fails.
Status rebuild_library(core::DbConn& db, double now);

}  // namespace vantrel::app
