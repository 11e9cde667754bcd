// The project book's stored form: the strict reader that turns the saved JSON
// into a `Book` (refusing the whole book on any fault) and the writer that lays a
// `Book` out as one canonical JSON value, plus the small book-wide sets and
// tables the project pages and the progress refresh take from it.
#pragma once
#include "base/result.hpp"
#include "domain/industry/industry_project.hpp"
#include "domain/industry/project_records.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::domain {

// The whole book from its stored text: a member named twice anywhere fails with
// "duplicate field `NAME`", so no value is silently dropped at the next save.
Result<Book> project_book_from_text(std::string_view text);

// Member readers, one per record; every fault refuses the record.
Result<Book> project_book_from_value(const boost::json::value& v);
Result<Project> project_from_value(const boost::json::value& v);
Result<Job> job_from_value(const boost::json::value& v);
Result<Target> target_from_value(const boost::json::value& v);
Result<Cost> cost_from_value(const boost::json::value& v);
Result<std::map<int64_t, bool>> choices_from_value(const boost::json::value& v);

// Every member, defaults included, each object's members built in ascending
// byte order of their names, `choices` keys too ("100" before "20").
boost::json::value project_book_to_value(const Book& book);

// True when every ISK amount of the book is finite: JSON has no form for the
// others, and one written as null would make the whole book unreadable.
bool project_book_finite(const Book& book);

// Only the listed types that have a price.
std::unordered_map<int64_t, double> prices_of(std::span<const int64_t> type_ids,
                                              const std::unordered_map<int64_t, double>& prices);

// The byte-wise smallest of `start` and the projects' `created` texts.
std::string earliest_project_created(std::span<const Project> projects, std::string_view start);

// Target types of the projects that are not archived, added to `into`.
void fold_active_targets(std::set<int64_t>& into, const Project& project);
std::set<int64_t> active_target_type_ids(std::span<const Project> projects);

// Types of Sell targets over every project given, archived ones included.
std::set<int64_t> sell_target_type_ids(std::span<const Project> projects);

// Runs still to start over the made steps' shortfalls; a step's units per run
// counts at least 1, and the sum saturates.
int64_t runs_to_plan(std::span<const PlanStep> steps);

}  // namespace vantrel::domain
