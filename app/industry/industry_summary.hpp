// The home page's industry card from the last scan: the best thing to build by
// the Make tab's bar and the manufacturing slots in use. The home page reads it;
// the shell's scan-age line gets the scan's time through install_industry_summary.
#pragma once
#include "app/industry/industry_settings.hpp"
#include "app/industry/industry_state.hpp"
#include "app/market/market_summary.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace vantrel::app {

inline constexpr std::string_view kIndustryGroup = "Industry";

struct IndustrySummary {
    double scanned_at = 0;              // seconds since 1970
    std::optional<SummaryLine> best;    // none when no idea passes the bar
    bool has_slots = false;
    int64_t busy = 0;   // per pilot at most its slots
    int64_t slots = 0;
    bool operator==(const IndustrySummary&) const = default;
};

// The summary of one scan under these settings.
IndustrySummary summarize_industry_scan(const IndustryScan& scan, const MakeFilters& filters,
                                        const SlotSettings& slots, const std::set<std::string, std::less<>>& hidden);

// The last scan's summary with the stored settings; none before the first scan.
std::optional<IndustrySummary> industry_summary();

// Lets the shell's scan-age line show when the industry scan last finished.
void install_industry_summary();

}  // namespace vantrel::app
