// A long-time player's industry, for the layout tests: twelve build projects
// named with 57 to 72 characters and 107 planned jobs over them (the first,
// a Tengu subsystem restock, holds 35), planned from a scan of four pilots,
// the 37-character one among them, so each planned job's pilot select reads
// "Ilsa Varkonen-Tesserine Aldermoor Vex (1 free)". Her corporation's
// structures, named at the game's length, are the build places.
#pragma once
#include "app/industry/industry_state.hpp"
#include "app/industry/project_context.hpp"
#include "domain/industry/project_records.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::test::veteran {

// The project with the most jobs, opened by default.
inline constexpr uint64_t kBusiestProject = 1;
inline constexpr int kBusiestProjectJobs = 35;

// The book as the dashboard saves it.
domain::Book industry_book();

// The pilots the jobs are planned for, their names at the game's longest and
// at an everyday length, with what they build and hold.
std::shared_ptr<const app::IndustryScan> industry_scan();

// The scan with the static tables of every item the book builds or buys.
app::ProjectContext industry_context();

// The page parts as the dashboard draws them for this book and context: the
// Projects tab with project `p` open, the blueprints panel and the Jobs tab.
// The items' icons keep the size their markup gives them where the browser
// can't fetch them, so the rows are laid out as a player sees them.
std::string projects_tab(uint64_t p = kBusiestProject);
std::string projects_tab(const domain::Book& book, uint64_t p);   // another book, in the same context
std::string blueprints_panel();
std::string jobs_tab();

}  // namespace vantrel::test::veteran
