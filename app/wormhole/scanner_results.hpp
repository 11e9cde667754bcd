// The scan watch's confirmed Probe Scanner rows into the chain map: signatures
// through the paste's merge (deleting, after a complete reading, the stored
// ones it no longer shows that nobody coded, noted or linked; refreshing them
// after a partial one), anomalies into the `scanner_sites` setting, kept a day
// per system. The scan watch calls signatures_apply_scan; the Map page and the
// system panel read the anomalies back with scanner_sites_load.
#pragma once
#include "app/wormhole/paste_links.hpp"
#include "base/result.hpp"
#include "domain/scan/site.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vantrel::app {

using domain::scan::Site;

inline constexpr std::string_view kScannerSitesKey = "scanner_sites";
// A system's anomalies are shown this long after its last reading.
inline constexpr double kScannerSitesKeepSeconds = 86400;

// `complete`: the reading showed the whole, unfiltered result list and every
// remembered signature is confirmed. The failure is the first database or
// settings error; what was done before it stays.
Status signatures_apply_scan(int64_t system_id, std::span<const Site> rows, bool complete, const ChainNotice& notice);

struct ScannerSites {
    std::vector<Site> sites;
    double at = 0;  // Unix seconds of the system's last reading; 0 with no entry
    bool operator==(const ScannerSites&) const = default;
};

// The system's anomalies, unless its entry is more than a day old at `now`
// (then none, at 0). Never fails: an entry that can't be read gives no sites.
ScannerSites scanner_sites_load(int64_t system_id, double now);

}  // namespace vantrel::app
