// Builders several screens share: the shell's line of scan ages, the "Earnings
// by source" chart of the finances and home pages, the pilots without their
// secrets for screens that only need names, and the home page's KPI card.
#pragma once
#include "core/storage/characters_file.hpp"
#include "domain/finance/finance_summary.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kEarningsBySource = "Earnings by source";

// "Flips 5 min ago · Industry 2 h ago · Planets just now" for the scans that have
// finished; HTML-safe as it holds only fixed words and numbers.
std::string render_home_summaries();

// The scans of that line. Each feature tells when its scan last finished
// (seconds since 1970; nothing before the first); one not registered has no time.
enum class ScanAge : size_t { Flips, Industry, Planets, Count };
void set_scan_finished_reader(ScanAge scan, std::function<std::optional<double>()> read);

// The stacked chart of the last `days` days up to today's UTC date.
std::string render_earnings_by_source(const domain::FinanceSummary& finance, int days);

// What a page may show of a pilot: no token, owner hash, scopes, goals, expiry
// or relogin flag.
struct PilotSummary {
    std::string name;
    std::optional<std::string> account;   // none when the pilot has no account label
    std::optional<std::string> role;      // none when no role was given
    int64_t character_id = 0;
    bool main = false;
    bool operator==(const PilotSummary&) const = default;
};
PilotSummary pilot_summary_from_character(core::Character character);
// The pilots of the characters file in list order; empty when it can't be read.
std::vector<PilotSummary> list_pilot_summaries();

// The same pilots as the finance read model takes them (no account: empty).
std::vector<domain::PilotRef> signed_in_pilots();

// Appends one KPI card. Only the title is escaped here: the caller escapes the
// value, the note and the extra markup.
void push_kpi_card(std::string& page, std::string_view title, std::string value, std::string_view note_class,
                   std::string note, std::string extra);

}  // namespace vantrel::app
