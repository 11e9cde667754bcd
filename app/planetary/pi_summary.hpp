// The home page's "Planets" card: how many colonies' extractor programmes have
// ended or end within the warning time, whose they are, and when the scan of
// every PI system last finished. The home page and its scan-age line call it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::app {

struct PiNotice {
    std::string title;
    std::string detail;
    bool operator==(const PiNotice&) const = default;
};

struct PiSummary {
    bool has_report = false;
    double scanned_at = 0;   // Unix seconds; 0 without a report
    uint64_t colonies = 0;
    uint64_t due = 0;
    uint64_t stopped = 0;
    std::optional<PiNotice> notice;   // when any colony is due or stopped
    std::string extra;
    std::string link = "/pi";
    std::string label = "Planets";
    bool flag = false;
    bool operator==(const PiSummary&) const = default;
};

// Never fails: missing records count as none.
PiSummary pi_summary();

// Gives the home page's "Planets" scan age the all-systems report's time.
void install_pi_summary();

}  // namespace vantrel::app
