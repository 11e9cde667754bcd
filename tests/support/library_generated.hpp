// A generated reference library for benchmarks: CCP's facts (6,000 NPCs, 4,500
// dungeons, 3,800 missions, 60 ores) and 3,000 wiki pages (1,200 sites, 1,500
// missions, 300 guides; a fifth of the site and mission titles miss their
// exact key, so the closest-name search runs), built once per process; and
// the writer that puts them where the rebuild reads them: the facts into the
// test home's universe.db, the pages and members into its library.db.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/facts.hpp"

#include <string>
#include <vector>

namespace vantrel::test {

struct GeneratedLibrary {
    domain::library::LibraryFacts facts;
    domain::library::WikiPages pages;
    std::vector<std::string> texts;   // every page's text, in the order made
};

const GeneratedLibrary& generated_library();

// Writes the facts (but the prices) into universe.db and the pages into
// library.db, each in one transaction; aborts on any failure.
void write_generated_library(const GeneratedLibrary& library);

}  // namespace vantrel::test
