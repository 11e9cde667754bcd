/*
 * Builds the Window Layouts page from the list of pilots, their settings files and the titles of
 * the open windows. render_window_layouts reads the template's layout and the window list first,
 * then hands them to pilot_row for each other pilot, which compares, formats and adds the restore
 * button. The checkboxes and buttons in the rows belong to two forms written after the table and
 * reach them through their form attribute, so the ids lay-copy and lay-restore must be the same in
 * both places.
 */
#include "app/game_settings/layouts_page.hpp"

#include "app/game_settings/settings_backups.hpp"
#include "app/game_settings/settings_files.hpp"
#include "app/game_settings/window_layouts.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "domain/game_settings/layout_comparison.hpp"
#include "platform/desktop/game_clients.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace gs = domain::game_settings;
using platform::game_clients::GameClient;

namespace {

// The labels come from kKeyWindows, so the sentence follows that list when it changes.
std::string closing_paragraph() {
    std::string labels;
    for (const gs::KeyWindow& w : gs::kKeyWindows) {
        if (!labels.empty()) labels += ", ";
        labels += w.label;
    }
    return fmt::format(
        R"~(<p class="muted small">Compared: {}. The copy replaces the pilot's whole EVE settings file with the )~"
        R"~(template's (window places, stacks, which windows are open, and the rest of the per-character settings such )~"
        R"~(as module auto-repeat). Account-wide settings (overview, chat colours) aren't touched. A pilot must be )~"
        R"~(logged out: the client rewrites its file when you log out. The old file is kept, and Restore puts it back. )~"
        R"~(Nothing is sent to the game.</p>)~",
        labels);
}

std::string client_cell(bool logged_in) {
    return logged_in ? R"(<span class="warnc">logged in</span>)" : R"(<span class="muted">logged out</span>)";
}

// The button carries the pilot's id as its own name and value, so a single empty form serves every
// row and only the pressed button's id is sent. Without a backup the cell stays empty.
std::string restore_cell(const LayoutPilot& pilot) {
    const auto backup = latest_char_backup(pilot.character_id);
    if (!backup) return {};
    return fmt::format(R"~(<button class="btn sm" form="lay-restore" name="id" value="{}" title="Put back the file )~"
                       R"~(from before the last copy ({})">Restore</button>)~",
                       pilot.character_id, html_escape(settings_age_text(*backup)));
}

// The matching cell and the "What's different" block under the name.
std::pair<std::string, std::string> comparison_cells(const std::optional<gs::WindowLayout>& template_layout,
                                                     const std::optional<gs::WindowLayout>& layout) {
    // If the template itself can't be read, every other pilot with a settings file ends up here.
    if (!template_layout || !layout) return {R"~(<span class="muted">can't read</span>)~", {}};
    const auto results = gs::compare_window_layouts(*template_layout, *layout);
    // Only Same counts as matching. With 10 results of which 8 are Same, the cell reads "8 of 10"
    // as a warning and the list below names the other two.
    const auto same = static_cast<size_t>(std::ranges::count_if(results, [](const gs::KeyWindowDifference& r) {
        return r.difference.kind == gs::WindowDifference::Kind::Same;
    }));
    std::string matching = fmt::format(R"~(<span class="{}">{} of {}</span>)~", same == results.size() ? "good" : "warnc",
                                       same, results.size());
    // With nothing to list, the second text stays empty and no fold-out appears under the name.
    if (same == results.size()) return {std::move(matching), {}};
    std::string details = R"~(<details><summary class="small">What's different</summary><ul class="small">)~";
    for (const gs::KeyWindowDifference& r : results)
        if (r.difference.kind != gs::WindowDifference::Kind::Same)
            details += fmt::format("<li><b>{}</b>: {}</li>", r.window.label,
                                   html_escape(gs::describe_window_move(r.difference)));
    return {std::move(matching), details + "</ul></details>"};
}

std::string pilot_row(const LayoutPilot& pilot, bool logged_in, const std::optional<gs::WindowLayout>& template_layout) {
    const std::string name = html_escape(pilot.name), account = html_escape(pilot.account);
    const auto file = char_settings_path(pilot.character_id);
    // Without a settings file there is nothing to compare, so the row gets no checkbox. Its
    // colspan of 2 covers the matching and saved columns, which keeps the row at the header's
    // seven columns.
    if (!file)
        return fmt::format(R"~(<tr><td></td><td>{}</td><td>{}</td><td>{}</td><td class="muted" colspan="2">never logged )~"
                           R"~(in on this PC</td><td></td></tr>)~",
                           name, account, client_cell(logged_in));
    const auto [matching, differences] = comparison_cells(template_layout, read_window_layout(*file));
    // The client rewrites its file at logout and would undo a copy made before that, so a
    // logged-in pilot gets a disabled box. That box has no name either, so it can't send an id.
    // The state is the one found when the page was built.
    const std::string checkbox =
        logged_in ? R"~(<input type="checkbox" disabled title="Log this pilot out first">)~"
                  : fmt::format(R"~(<input type="checkbox" form="lay-copy" name="to" value="{}">)~", pilot.character_id);
    return fmt::format(R"~(<tr><td>{}</td><td>{}{}</td><td>{}</td><td>{}</td><td>{}</td><td class="muted">{}</td>)~"
                       R"~(<td>{}</td></tr>)~",
                       checkbox, name, differences, account, client_cell(logged_in), matching,
                       html_escape(settings_age_text(*file)), restore_cell(pilot));
}

}  // namespace

std::string render_window_layouts() {
    const std::vector<LayoutPilot> pilots = list_layout_pilots();
    // No template pilot means there is nobody to show, so the page is just the hint to add a
    // character.
    const auto template_id = layout_template_pilot(pilots);
    if (!template_id) return panel_html("Window Layouts", fmt::format(R"~(<p class="muted">{}</p>)~", kNoPilotsParagraph));
    // The id must belong to a pilot in this same list, since the result of find is used without
    // comparing it to the end. chosen refers into the list, so pilots mustn't change from here on.
    const LayoutPilot& chosen = *std::ranges::find(pilots, *template_id, &LayoutPilot::character_id);
    const auto template_file = char_settings_path(chosen.character_id);
    // Stays empty when the template has no file or its file can't be read; comparison_cells turns
    // that into "can't read" instead of the page failing.
    std::optional<gs::WindowLayout> template_layout;
    if (template_file) template_layout = read_window_layout(*template_file);
    // One snapshot of the windows serves all pilots, so the rows agree with each other and the
    // desktop isn't listed again for each.
    const std::vector<GameClient> clients = platform::game_clients::list_top_level_windows();
    // A pilot counts as logged in when a listed window is found by the pilot's name.
    const auto logged_in = [&](const LayoutPilot& p) {
        return platform::game_clients::find_window_by_title(clients, p.name).has_value();
    };

    std::string options;
    for (const LayoutPilot& p : pilots)
        options += fmt::format(R"~(<option value="{}"{}>{}</option>)~", p.character_id,
                               p.character_id == *template_id ? " selected" : "", html_escape(p.name));
    // Choosing a pilot submits the form by script; the Use button inside noscript does it for
    // browsers without script.
    std::string body = fmt::format(
        R"~(<form method="post" action="/layouts/template" class="summary inline-label">Copy the layout of )~"
        R"~(<select name="id" onchange="this.form.submit()">{}</select><noscript><button class="btn sm">Use</button>)~"
        R"~(</noscript></form>)~",
        options);
    if (logged_in(chosen))
        body += fmt::format(R"~(<p class="warnc small">{} is logged in: the client saves its layout when you log out, )~"
                            R"~(so changes made since then aren't in the file yet.</p>)~",
                            html_escape(chosen.name));

    body += R"~(<table><thead><tr><th></th><th>Pilot</th><th>Account</th><th>Client</th>)~"
            R"~(<th title="Key windows in the same place and size as the template">Windows matching</th>)~"
            R"~(<th title="When the client last saved this pilot's settings">Saved</th><th></th></tr></thead><tbody>)~";
    for (const LayoutPilot& p : pilots) {
        // The template's row has neither checkbox nor restore button, so the page offers no copy
        // of the template onto itself. It still fills all seven columns.
        if (p.character_id == chosen.character_id) {
            body += fmt::format(R"~(<tr><td></td><td><b>{}</b></td><td>{}</td><td>{}</td><td class="muted">template</td>)~"
                                R"~(<td class="muted">{}</td><td></td></tr>)~",
                                html_escape(p.name), html_escape(p.account), client_cell(logged_in(p)),
                                template_file ? html_escape(settings_age_text(*template_file)) : std::string());
        } else {
            body += pilot_row(p, logged_in(p), template_layout);
        }
    }
    body += "</tbody></table>";
    // Each ticked box adds one "to" value to this form, which is why the copy route collects every
    // number by that name.
    body += fmt::format(R"~(<form id="lay-copy" method="post" action="/layouts/copy" class="btn-row" )~"
                        R"~(style="margin:12px 16px 8px"><button class="btn primary">Copy {}'s layout to the ticked )~"
                        R"~(pilots</button></form>)~",
                        html_escape(chosen.name));
    // Has no fields of its own: the pressed Restore button supplies the id.
    body += R"~(<form id="lay-restore" method="post" action="/layouts/restore"></form>)~";
    body += closing_paragraph();
    return panel_html("Window Layouts", body);
}

}  // namespace vantrel::app
