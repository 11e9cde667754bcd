#include "app/pagekit/home_summaries.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/stacked_chart.hpp"
#include "app/readmodel/finance_reads.hpp"
#include "core/storage/character_store.hpp"

#include <mutex>
#include <utility>

namespace vantrel::app {

namespace {

std::mutex g_planets_mu;
std::function<std::optional<double>()> g_planets_scan_time;

std::optional<double> planets_scan_time() {
    std::function<std::optional<double>()> source;
    {
        std::scoped_lock lock(g_planets_mu);
        source = g_planets_scan_time;
    }
    return source ? source() : std::nullopt;
}

}  // namespace

void set_planets_scan_time(std::function<std::optional<double>()> source) {
    std::scoped_lock lock(g_planets_mu);
    g_planets_scan_time = std::move(source);
}

std::string render_home_summaries() {
    // The flip and industry scans record when they last finished in their
    // summaries; until those exist they have no time to show.
    const std::vector<ScanSource> sources = {{"Flips", std::nullopt}, {"Industry", std::nullopt},
                                             {"Planets", planets_scan_time()}};
    return scan_ages_text(sources, page_now());
}

std::string render_earnings_by_source(const domain::FinanceSummary& finance, int days) {
    const std::vector<StackSource> sources = {
        {"Trading", "c1"}, {"Industry", "c2"}, {"Planets", "c3"}, {"Missions", "c4"}, {"Other income", "c5"}};
    std::vector<StackDay> stack;
    for (auto& row : domain::daily_flow_rows(finance.days, today_utc_date_f64(), days))
        stack.push_back({std::move(row.day), {row.trading, row.industry, row.planets, row.missions, row.other_income},
                         row.total});
    return render_chart_panel(kEarningsBySource, sources, stack);
}

namespace {

std::optional<std::string> unless_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

PilotSummary pilot_summary_from_character(core::Character character) {
    return {std::move(character.name), unless_empty(std::move(character.account)),
            unless_empty(std::move(character.role)), character.character_id, character.main};
}

std::vector<PilotSummary> list_pilot_summaries() {
    std::vector<PilotSummary> out;
    auto store = core::load_characters();
    if (!store) return out;
    auto characters = core::list_characters(*store);
    out.reserve(characters.size());
    for (auto& c : characters) out.push_back(pilot_summary_from_character(std::move(c)));
    return out;
}

void push_kpi_card(std::string& page, std::string_view title, std::string value, std::string_view note_class,
                   std::string note, std::string extra) {
    page += "<div class=\"kpi\"><h3>";
    page += html_escape(title);
    page += "</h3><div class=\"big\">";
    page += value;
    page += "</div><p class=\"small ";
    page += note_class;
    page += "\">";
    page += note;
    page += "</p>";
    page += extra;
    page += "</div>";
}

}  // namespace vantrel::app
