/*
 * Builds small HTML pieces of the planetary page from report data and settings. The functions
 * share no state: each walks its input in order, escapes the names and texts it takes from the
 * data, and returns finished markup. A caller must therefore insert the results as they are, since
 * escaping them again would show the tags as text. Layout blocks pass each chain on to the diagram
 * and setup-step renderers, whose output is already HTML.
 */
#include "app/planetary/pi_fragments.hpp"

#include "app/pagekit/format.hpp"
#include "app/planetary/pi_layout.hpp"
#include "app/planetary/pi_sections.hpp"
#include "app/planetary/scan_readers.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vantrel::app {

namespace {

// Inserts its arguments unescaped, so the caller has to pass an escaped system name. Each button
// is a POST form of its own, with the mode in a hidden field.
std::string mode_button(std::string_view system, std::string_view mode, bool on, std::string_view title,
                        std::string_view label) {
    return fmt::format(R"(<form method="post" action="/pi/mode" class="inline"><input type="hidden" name="system" )"
                       R"(value="{}"><input type="hidden" name="mode" value="{}"><button class="tab{}" title="{}">{}</button></form>)",
                       system, mode, on ? " on" : "", title, label);
}

}  // namespace

std::vector<std::string> pi_system_mode_controls(std::span<const std::string> systems, const PiSettings& settings) {
    std::vector<std::string> out;
    for (const std::string& name : systems) {
        const std::string n = html_escape(name);
        // Looks up the raw name, not the escaped one, because escaping can change characters and
        // the set would then miss it.
        const bool factory = is_factory_system(settings, lower_name(name));
        out.push_back(fmt::format(
            R"(<span class="nowrap"><b>{0}</b> {1}{2}<form method="post" action="/pi/systems" class="inline">)"
            R"(<input type="hidden" name="system" value="{0}"><input type="hidden" name="mode" value="remove">)"
            R"(<button class="btn sm" title="Stop planning PI in {0}">Remove</button></form></span>)",
            n, mode_button(n, "single", !factory, "every colony a self-contained chain, P2 and up", "Single planet"),
            mode_button(n, "factory", factory,
                        "extraction planets make P2 for each pilot's own factory planet (P3/P4)",
                        "Extraction + factory")));
    }
    return out;
}

std::string pi_layout_blocks(const PiLayoutMap& layouts, const PiReport& report, const PiSettings& settings,
                             bool pilot_names) {
    std::string out;
    for (const auto& [key, chain] : layouts) {
        // An entry can exist without a chain. Skipping it here is what makes the dereferences
        // below valid.
        if (!chain) continue;
        const std::string label =
            pilot_names ? fmt::format("{} {}", report.pilots.at(key.first).name, key.second) : key.second;
        out += fmt::format(R"(<div class="pi-layout"><h3>{}: {} <span class="muted small">P{} · {} a day</span></h3>{}{}</div>)",
                           html_escape(label), html_escape(chain->option.name), chain->option.tier,
                           format_short_amount(domain::chain_row_net(*chain)), render_pi_diagram_svg(*chain, report),
                           pi_setup_steps_html(*chain, report, settings));
    }
    return out;
}

std::string pi_input_chips(const std::map<int64_t, std::vector<std::string>>& chips, const domain::NamesById& names) {
    std::string out;
    for (const auto& [type_id, texts] : chips) {
        // An unknown type still gets its chip, so its amounts aren't lost: texts "40" and "60"
        // show as "40/60" after an empty name.
        const auto found = names.find(type_id);
        out += fmt::format(R"(<span class="chip">{} <b>{}</b></span>)",
                           found == names.end() ? std::string() : html_escape(found->second),
                           html_escape(fmt::format("{}", fmt::join(texts, "/"))));
    }
    return out;
}

std::vector<std::string> pi_named_with_note(std::span<const std::string> names,
                                            std::span<const std::pair<size_t, std::string>> entries) {
    std::vector<std::string> out;
    // Every index must be below names.size(), as the access isn't checked. Names that no entry
    // points at are left out, and a name pointed at twice appears twice.
    for (const auto& [index, text] : entries)
        out.push_back(fmt::format(R"({} <span class="muted">{}</span>)", html_escape(names[index]), html_escape(text)));
    return out;
}

std::vector<std::string> pi_extracts_cells(std::span<const domain::CheckFinding> findings, const PiReport& report) {
    std::vector<std::string> out;
    // Gives exactly one cell per finding in the same order, so callers can match cells to findings
    // by position.
    for (const domain::CheckFinding& f : findings) out.push_back(html_escape(pi_finding_text(f, report)));
    return out;
}

}  // namespace vantrel::app
