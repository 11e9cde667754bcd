// The system panel's "D-scan" section: whether a pilot's Directional Scanner
// is being read in this system, the system's saved scans (newest first) each
// summed up (ships and ships on grid, structures, drones, wrecks and the other
// kinds of object, the player's own ships left out of a screen reading), and
// the form to paste a scan by hand.
#pragma once
#include "domain/scan/scan_objects.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

// "59m ago", "1h 0m ago": whole minutes, halves away from zero.
std::string dscan_age_text(double at, double now);

// One saved scan as a list item, its types looked up through `lookup`.
std::string render_dscan_item(std::string_view text, double at, double now, const domain::scan::TypeLookup& lookup);

// The section, with the static data opened once for all its scans.
std::string render_dscan_section(int64_t system);

}  // namespace vantrel::app
