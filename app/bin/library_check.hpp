// `vantrel library-check`: runs the Library's refresh once in the foreground and
// prints how many entries of each kind it holds and how many wiki pages of each
// kind it left out. cli calls run_library_check.
#pragma once
#include "app/bin/console.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <string>

namespace vantrel::app::cli {

inline constexpr std::string_view kLibraryFileCantOpen = "The Library's file can't be opened.";

// The report after a refresh that ended with `refreshed`, over the opened
// library file (none when it can't be opened).
std::string library_check_text(const Status& refreshed, core::DbConn* library);
// Refreshes (asking the wiki at once with `now`) and reports; never fails.
std::string library_check_report(bool now);

int run_library_check(Args args, Streams io);

}  // namespace vantrel::app::cli
