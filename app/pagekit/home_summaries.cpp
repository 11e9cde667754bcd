/*
 * Builds page pieces from data owned elsewhere: scan times that features register as callbacks,
 * finance rows, and the stored characters. The registered readers are the only state kept here,
 * shared between threads behind one mutex. Pilot data narrows step by step, from the stored
 * character to a summary and from there to the finance reference, so secrets are dropped at the
 * first step.
 */
#include "app/pagekit/home_summaries.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/pagekit/stacked_chart.hpp"
#include "core/storage/character_store.hpp"
#include "domain/trade/dates.hpp"

#include <array>
#include <mutex>

namespace vantrel::app {

namespace {

struct ScanAgeReaders {
    std::mutex mu;
    std::array<std::function<std::optional<double>()>, static_cast<size_t>(ScanAge::Count)> read;
};

ScanAgeReaders& scan_age_readers() {
    // Never deleted, so a thread still running while the process exits can use the mutex and the
    // readers.
    static ScanAgeReaders* readers = new ScanAgeReaders;
    return *readers;
}

// Copies the callback under the lock, then calls the copy. An empty slot gives no time, and
// scan_ages_text leaves that scan out.
std::optional<double> finished_at(ScanAge scan) {
    std::function<std::optional<double>()> read;
    {
        auto& r = scan_age_readers();
        std::scoped_lock lock(r.mu);
        read = r.read[static_cast<size_t>(scan)];
    }
    // Read outside the lock: each reader takes its own scan's lock.
    return read ? read() : std::nullopt;
}

}  // namespace

void set_scan_finished_reader(ScanAge scan, std::function<std::optional<double>()> read) {
    auto& r = scan_age_readers();
    std::scoped_lock lock(r.mu);
    // A later call for the same scan replaces its reader, and an empty function removes it. at()
    // throws for a value outside the table, such as ScanAge::Count.
    r.read.at(static_cast<size_t>(scan)) = std::move(read);
}

std::string render_home_summaries() {
    const std::vector<ScanSource> sources = {{"Flips", finished_at(ScanAge::Flips)},
                                             {"Industry", finished_at(ScanAge::Industry)},
                                             {"Planets", finished_at(ScanAge::Planets)}};
    return scan_ages_text(sources, page_now());
}

std::string render_earnings_by_source(const domain::FinanceSummary& finance, int days) {
    // The order here must match the values listed per day below: the first number of a day belongs
    // to "Trading", the fifth to "Other income". Changing one list alone would put amounts under
    // the wrong label.
    const std::vector<StackSource> sources = {
        {"Trading", "c1"}, {"Industry", "c2"}, {"Planets", "c3"}, {"Missions", "c4"}, {"Other income", "c5"}};
    std::vector<StackDay> stack;
    for (auto& row : domain::daily_flow_rows(finance.days, domain::today_utc_date(), days))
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

// Takes the character by value so its strings can be moved out; whatever is not named here goes
// away with it. Empty account and role become none.
PilotSummary pilot_summary_from_character(core::Character character) {
    return {std::move(character.name), unless_empty(std::move(character.account)),
            unless_empty(std::move(character.role)), character.character_id, character.main};
}

std::vector<PilotSummary> list_pilot_summaries() {
    std::vector<PilotSummary> out;
    auto store = core::load_characters();
    // An unreadable file looks the same to callers as one without pilots.
    if (!store) return out;
    auto characters = core::list_characters(*store);
    out.reserve(characters.size());
    for (auto& c : characters) out.push_back(pilot_summary_from_character(std::move(c)));
    return out;
}

std::vector<domain::PilotRef> signed_in_pilots() {
    std::vector<domain::PilotRef> out;
    // value_or turns a missing account back into the empty text that unless_empty had removed.
    for (auto& p : list_pilot_summaries())
        out.push_back({std::move(p.name), p.character_id, std::move(p.account).value_or("")});
    return out;
}

// note_class also goes in unescaped, inside the class attribute after "small ", so pass fixed
// class names.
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
