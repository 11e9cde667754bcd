// The system sections of the planetary-industry report: the warnings paragraph,
// the "PI in" section with its yield sentences and per-planet office-tax form,
// and the planet guide. The report body of the /pi page calls them.
#pragma once
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// "Extractors: {resource} ({heads} heads), .... Factories: {schematic} × {count}, ....
// Plus 1 launchpad." in plain text; an unknown schematic reads as its id.
std::string layout_summary(const ChainCandidate& chain, const PiReport& report);

// The planet (report order) whose best chain nets the most a day, with that
// chain; an earlier planet keeps the place among equals. Nothing when no
// planet has a chain.
struct BestPlanetChain {
    const PiPlanet* planet = nullptr;
    const ChainCandidate* chain = nullptr;
};
std::optional<BestPlanetChain> best_planet_chain(const PiReport& report);

// The "Best move" box's text, escaped once: the best single-planet chain, and
// with planned factory chains one sentence per factory system before it.
std::string best_move_text(const PiReport& report, const PiSettings& settings);

// Empty without warnings; otherwise them joined with one space, escaped, in a paragraph.
std::string warnings_paragraph(const PiReport& report);

// The plain-text sentence of one planned system's yield and export tax, at the
// customs level given (the high-sec NPC part shrinks with it).
std::string yield_sentence(const SystemYield& yield, double visit_days, int64_t customs_level);

// One office-tax row of the "PI in" form for the planet at that index.
std::string office_tax_row(const PiReport& report, size_t planet_index);

// "PI in {systems}": the programme note, the yields, the warnings and the
// office-tax form of every planet.
std::string pi_in_section(const PiReport& report, const PiSettings& settings);

// What to scan for on each planet with a chain and which template each pilot
// plants; empty when no planet has a chain.
std::string planet_guide_section(const PiReport& report);

}  // namespace vantrel::app
