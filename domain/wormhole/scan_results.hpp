// What the scan watch's confirmed Probe Scanner rows are to the chain map: the
// anomalies that need no scanning (kept apart, `is_listed_anomaly`,
// `listed_anomalies`) and the signatures, as Sigs for the paste's merge
// (`scan_signatures`). app/wormhole/scanner_results calls them.
#pragma once
#include "domain/scan/site.hpp"
#include "domain/wormhole/bookmarks.hpp"

#include <span>
#include <vector>

namespace vantrel::domain::wormhole {

using domain::scan::Site;

// Ore sites; combat sites in wormhole space; elsewhere the combat sites the
// game lists without probing (the named ones, and the pirate factions'
// Forsaken, Forlorn, Hidden and plain hideouts, dens, havens and the like).
// Texts compare exactly.
bool is_listed_anomaly(const Site& row, bool wormhole_space);

// Copies of the rows that are listed anomalies, in order.
std::vector<Site> listed_anomalies(std::span<const Site> rows, bool wormhole_space);

// Every other row as a Sig, its id completed from the first stored id that
// begins with it when the scan read it cut short.
std::vector<Sig> scan_signatures(std::span<const Site> rows, bool wormhole_space, std::span<const Sig> stored);

}  // namespace vantrel::domain::wormhole
