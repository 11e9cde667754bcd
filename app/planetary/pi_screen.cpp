/*
 * Builds the body of the PI page as one HTML string from the settings, the saved state and the
 * reports a background worker leaves in shared state. A request first settles which view to show,
 * starts a worker if that view has no report, then takes one locked copy of the shared state so
 * that the pieces agree with each other. No scan is waited for: without a report the page shows a
 * status text, and it reloads itself while the worker runs. The shared state and the replaceable
 * money renderer have a lock each, and neither is held while HTML is built.
 */
#include "app/planetary/pi_screen.hpp"

#include "app/pagekit/format.hpp"
#include "app/planetary/pi_money.hpp"
#include "app/planetary/pi_sections.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "domain/planetary/planet_rules.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

std::mutex g_money_mu;
PiMoneyRenderer g_money;

// Copies the renderer under the lock and calls the copy after releasing it, so a slow render does
// not make other pages wait. An empty std::function tests false, which picks render_pi_report.
std::string money_part(const PiReport& report, const PiSettings& settings) {
    PiMoneyRenderer render;
    {
        std::scoped_lock lock(g_money_mu);
        render = g_money;
    }
    return render ? render(report, settings) : render_pi_report(report, settings);
}

// What the page takes of the shared state in its one look: the sections render
// from this copy, so a render that reads the database never holds up the worker.
struct SharedCopy {
    bool running = false;
    std::string status;
    std::string error;
    std::shared_ptr<const PiReport> report;       // the view's
    std::shared_ptr<const PiReport> all_report;   // every system's, else the view's
};

// One lock covers all the reads, so running, error and reports belong to the same moment. The
// shared_ptr copies keep a report alive for this request even if its entry is replaced meanwhile.
// Both pointers can be null and must be tested before use.
SharedCopy copy_shared(const std::string& key) {
    std::scoped_lock lock(pi_shared_lock());
    const PiShared& shared = pi_shared();
    SharedCopy copy{shared.running, shared.status, shared.error, nullptr, nullptr};
    if (auto it = shared.views.find(key); it != shared.views.end()) copy.report = it->second;
    if (auto it = shared.views.find(""); it != shared.views.end()) copy.all_report = it->second;
    if (!copy.all_report) copy.all_report = copy.report;
    return copy;
}

// No value leaves the stored choice alone, and so does a name that matches none of the saved
// systems, which keeps a stray link from selecting a system that is not planned.
void change_view(const std::optional<std::string>& value, const std::vector<std::string>& systems) {
    if (!value) return;
    const std::string wanted(trim_white_space(*value));
    if (wanted == "all") {
        (void)settings_set(kPiViewSettingKey, nullptr);
        return;
    }
    for (const std::string& system : systems) {
        // The match ignores ASCII case but the text is stored as typed: with a saved system Abc,
        // the query abc stores abc. Code that compares the view with system names has to ignore
        // case too, as view_tabs does.
        if (ascii_iequals(system, wanted)) {
            (void)settings_set(kPiViewSettingKey, boost::json::string(wanted));
            return;
        }
    }
}

void start_worker_if_missing(const PiView& view, const std::string& key) {
    {
        std::scoped_lock lock(pi_shared_lock());
        const PiShared& shared = pi_shared();
        // A recorded error holds back the start as well; without that test, each page load after a
        // failed scan would start another one.
        if (shared.running || !shared.error.empty() || shared.views.contains(key)) return;
    }
    start_pi_view_worker({view});
}

// The first case that applies wins: running, error, report, no scan yet. An error therefore hides
// the scan time, although render_pi_screen still shows the older report below it.
std::string status_text(const SharedCopy& copy) {
    // The next render emits the script again if the scan is still going, so the polling ends by
    // itself once running is false.
    if (copy.running)
        return fmt::format(
            "<span class=\"muted\">{}</span><!--loading--><script>setTimeout(() => (window.softReload ? softReload() : "
            "location.reload()), 4000);</script>",
            html_escape(copy.status));
    if (!copy.error.empty()) return fmt::format("<span class=\"bad\">{}</span>", html_escape(copy.error));
    if (copy.report)
        return fmt::format("<!--keep--><span class=\"muted small\">Scanned {} · {:.0f}s</span>",
                           html_escape(format_unix_date(copy.report->scanned_at)), copy.report->scan_seconds);
    return std::string(kPiNoScanYetText);
}

// With fewer than two systems there is nothing to choose between, so no tabs are shown. A view
// without a value marks the tab for all systems.
std::string view_tabs(const std::vector<std::string>& systems, const PiView& view) {
    if (systems.size() < 2) return {};
    std::string tabs = pi_view_tab("all", kPiAllViewLabel, !view);
    for (const std::string& system : systems) {
        tabs += ' ';
        tabs += pi_view_tab(system, system, view && ascii_iequals(*view, system));
    }
    return "<span class=\"muted small\" title=\"One system: everything on this page is planned as if it were your only "
           "PI system (every pilot there). Your saved PI systems don't change.\">Show</span> " +
           tabs;
}

// Passing 100 as the 7-day figure lets the result be printed directly as a percentage: if
// extractor_cycle_plan gives 80 for a length, the text says 80%. Seven days is the base, so its
// 100% is written out.
std::string programme_length_text() {
    auto at = [](double days) { return domain::extractor_cycle_plan(100, 7, days).first; };
    return fmt::format(
        "Longer programs pull less an hour (output decays over the program). Every units-per-head figure is scaled to "
        "this length with the game's extraction curve; your measured extractors are scaled from their own program "
        "length. An hour, vs a 7-day program: 1 day {:.0f}%, 3 days {:.0f}%, 7 days 100%, 10 days {:.0f}%, 14 days "
        "{:.0f}%.",
        at(1), at(3), at(10), at(14));
}

// Two separate forms, so saving the general values sends none of the per-system rows. Tax is held
// as a fraction and edited as a percentage: 0.05 is shown as 5.0.
std::string settings_section(const PiSettings& s) {
    std::string systems;
    for (size_t i = 0; i < s.systems.size(); ++i) {
        if (i) systems += ", ";
        systems += s.systems[i];
    }
    // The order of the entries matters: the section and details elements opened in the first are
    // closed in the last, and so is the terms form opened just before it.
    const std::vector<std::string> lines = {
        "<section class=\"panel pi-sec\"><details data-pi=\"settings\"><summary><h2>Settings</h2></summary>",
        "        <form method=\"post\" action=\"/pi/settings\" class=\"filterbar\">",
        fmt::format("          <label title=\"The systems you plan PI in, comma-separated.\">PI systems <input "
                    "name=\"systems\" value=\"{}\" style=\"width:14em\" placeholder=\"add a system\"></label>",
                    html_escape(systems)),
        fmt::format("          <label title=\"The customs office owner's rate where you have no per-system figure. "
                    "High-sec offices add 10% NPC tax on top (less Customs Code Expertise).\">Owner's tax % <input "
                    "type=\"number\" name=\"tax_pct\" value=\"{:.1f}\" min=\"0\" step=\"0.5\" "
                    "style=\"width:5em\"></label>",
                    s.tax * 100),
        fmt::format("          <label title=\"{}\">Extractor program <input type=\"number\" name=\"visit_days\" "
                    "value=\"{:.0f}\" min=\"1\" max=\"14\" style=\"width:4em\"> days</label>",
                    html_escape(programme_length_text()), s.visit_days),
        fmt::format("          <span title=\"Raw units per extractor head an hour, 7-day program. Only used where you "
                    "have neither a survey nor running extractors. A guess: poorer space is usually richer, so type "
                    "what your scans show.\">Units per head until measured: <label>high-sec <input type=\"number\" "
                    "name=\"per_head\" value=\"{:.0f}\" min=\"1\" style=\"width:5em\"></label> <label>low-sec <input "
                    "type=\"number\" name=\"per_head_low\" value=\"{:.0f}\" min=\"1\" style=\"width:5em\"></label> "
                    "<label>null-sec <input type=\"number\" name=\"per_head_null\" value=\"{:.0f}\" min=\"1\" "
                    "style=\"width:5em\"></label></span>",
                    s.per_head, s.per_head_low, s.per_head_null),
        "          <button class=\"btn sm primary\">Save and rescan</button>",
        "        </form>",
        "        <h3>Per system</h3>",
        "        <p class=\"summary muted\">What you found in game: the customs office owner's tax there (Show Info on "
        "the office) and your survey's raw units per head an hour for a 7-day program. Units per head: raw units per "
        "extractor head an hour for a 7-day program (a planet scan's units per hour divided by the head count). Empty "
        "uses your measured extractors in that system, else a built-in estimate. Clear both to remove a row.</p>",
        fmt::format("        <form method=\"post\" action=\"/pi/terms\" class=\"filterbar\"><table "
                    "style=\"width:auto\"><thead><tr><th>System</th><th class=\"num\">Owner's tax %</th><th "
                    "class=\"num\">Units per head</th></tr></thead><tbody>{}</tbody></table>",
                    pi_system_terms_rows(s)),
        "          <button class=\"btn sm primary\">Save and rescan</button></form></details></section>",
    };
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// Remembers which sections are open. It runs again after every soft reload, so
// it declares nothing outside its own function.
constexpr std::string_view kPageScript =
    "<script>(() => {"
    "const key = \"vantrel.pi.open\";"
    "const all = () => Array.from(document.querySelectorAll(\"details[data-pi]\"));"
    "let stored = null;"
    "try { stored = localStorage.getItem(key); } catch (e) { stored = null; }"
    "if (stored !== null) {"
    "let open = [];"
    "try { const v = JSON.parse(stored); if (Array.isArray(v)) open = v; } catch (e) { open = []; }"
    "for (const d of all()) d.open = open.includes(d.dataset.pi);"
    "}"
    "for (const d of all()) d.addEventListener(\"toggle\", () => {"
    "try { localStorage.setItem(key, JSON.stringify(all().filter((x) => x.open).map((x) => x.dataset.pi))); } "
    "catch (e) {}"
    "});"
    "})();</script>";

}  // namespace

std::string pi_view_tab(std::string_view value, std::string_view label, bool active) {
    return fmt::format("<a class=\"tab{}\" href=\"/pi?view={}\">{}</a>", active ? " on" : "", html_escape(value),
                       html_escape(label));
}

// Names of systems outside the saved list are read from the raw stored setting, while the figures
// are looked up in settings.system_terms by lower-cased name. Terms for such a system thus stay
// visible and can be cleared.
std::string pi_system_terms_rows(const PiSettings& settings) {
    std::vector<std::string> names = settings.systems;
    const boost::json::value stored = settings_get(kPiSettingsKey);
    if (const auto* pi = stored.if_object()) {
        if (const auto* terms = pi->if_contains("system_terms"); terms && terms->is_object()) {
            std::vector<std::string> keys;
            for (const auto& kv : terms->get_object()) keys.emplace_back(kv.key());
            std::ranges::sort(keys);
            for (std::string& k : keys) {
                // names grows inside this loop, so stored keys that differ just in case give one
                // row: of Abc and abc, sorting puts Abc first and abc is then skipped.
                const bool listed =
                    std::ranges::any_of(names, [&](const std::string& n) { return ascii_iequals(n, k); });
                if (!listed) names.push_back(std::move(k));
            }
        }
    }
    names.emplace_back();
    std::string rows;
    for (const std::string& name : names) {
        std::string tax, head;
        // The two figures are separate optionals. An unset one leaves its field blank, which
        // differs from a stored zero: a tax of 0 shows 0.0, and 0.075 shows 7.5.
        if (auto it = settings.system_terms.find(lower_name(name)); it != settings.system_terms.end()) {
            if (it->second.tax) tax = fmt::format("{:.1f}", *it->second.tax * 100);
            if (it->second.per_head) head = fmt::format("{:.0f}", *it->second.per_head);
        }
        // The rows share their field names and browsers submit empty inputs too, so posted values
        // pair up by position: the third ov_tax belongs to the third ov_name. A field left out of
        // one row would shift the ones after it.
        rows += fmt::format(
            "<tr><td><input name=\"ov_name\" value=\"{}\" placeholder=\"{}\" style=\"width:9em\"></td><td "
            "class=\"num\"><input type=\"number\" name=\"ov_tax\" value=\"{}\" min=\"0\" step=\"0.5\" "
            "style=\"width:5em\"></td><td class=\"num\"><input type=\"number\" name=\"ov_head\" value=\"{}\" min=\"1\" "
            "step=\"any\" style=\"width:6em\"></td></tr>",
            html_escape(name), name.empty() ? "add a system" : "", tax, head);
    }
    return rows;
}

// The order of the first steps matters. change_view stores the choice before pi_current_view is
// asked for it, so a clicked tab takes effect in the same response. The worker is started before
// the shared state is copied, so the status can already reflect the start.
std::string render_pi_screen(const std::optional<std::string>& view_value, std::string_view note_value) {
    const PiSettings settings = pi_settings_load();
    change_view(view_value, settings.systems);
    const PiView view = pi_current_view(settings.systems);
    const std::string key = pi_view_key(view);
    start_worker_if_missing(view, key);
    const SharedCopy copy = copy_shared(key);

    // Even a one-system view is checked against the report for all systems when there is one, and
    // the view just narrows the rows. A one-system report plans as if the other systems did not
    // exist and would judge the colonies by a different plan.
    const std::string plan_check = copy.all_report && !settings.systems.empty()
                                       ? plan_check_section(*copy.all_report, pi_colony_state_load(), view)
                                       : std::string();
    const std::string note(trim_white_space(note_value));
    const std::string note_html = note.empty() ? std::string() : fmt::format("<p class=\"alert\">{}</p>", html_escape(note));
    const std::string top_bar = fmt::format(
        "<div class=\"ind-bar\">{}<form method=\"post\" action=\"/pi/systems\" class=\"inline\" title=\"Plan PI in "
        "another system: type its name as the game shows it\"><input name=\"system\" placeholder=\"system name\" "
        "required style=\"width:9em\"><input type=\"hidden\" name=\"mode\" value=\"add\"><button class=\"btn sm\">Add "
        "system</button></form><form method=\"post\" action=\"/pi/rescan\" class=\"inline\"><button class=\"btn "
        "sm\">Rescan</button></form>{}</div>{}",
        view_tabs(settings.systems, view), status_text(copy), note_html);
    std::string money;
    // The systems are tested first, so a report left from an earlier list is not rendered once the
    // list is empty.
    if (settings.systems.empty()) money = kPiNoSystemPanel;
    else if (copy.report) money = money_part(*copy.report, settings);
    else money = "<!--waiting-->";
    const std::string restart = restart_section(
        pi_restart_state_load(), domain::restart_lead_seconds(stored_restart_lead_hours()) / 3600, view);

    std::string page;
    // The 8192 bytes are an estimate for the settings section and the script; a longer page just
    // makes the string grow.
    page.reserve(top_bar.size() + restart.size() + plan_check.size() + money.size() + 8192);
    page += top_bar;
    page += restart;
    page += plan_check;
    page += money;
    page += settings_section(settings);
    page += kPageScript;
    return page;
}

void add_pi_screen(ScreenTable& screens) {
    screens.add(
        "pi",
        [](const ScreenRequest& request) {
            return render_pi_screen(query_optional_text(request.query, "view"), query_text(request.query, "note"));
        },
        false);
}

// A page already rendering keeps the copy it took in money_part, so the replacement applies from
// the next call on.
void set_pi_money_renderer_for_tests(PiMoneyRenderer renderer) {
    std::scoped_lock lock(g_money_mu);
    g_money = std::move(renderer);
}

}  // namespace vantrel::app
