/*
 * Builds the Overview screen as one HTML string and stores its auto-update switch.
 * render_eve_settings_panel loads the groups, the client count and the accounts once and passes
 * them down: top_block describes the setup, account_row and overview_cell fill one table row per
 * account, and the forms post to the /overview routes. The status comes from the same preset check
 * and removals as the update, so both go by the same rule for what is missing. Labels and names
 * from files and the database are escaped on their way into the markup; the constants go in as
 * they stand, so they must be valid HTML.
 */
#include "app/game_settings/overview_page.hpp"

#include "app/game_settings/client_count.hpp"
#include "app/game_settings/overview_accounts.hpp"
#include "app/game_settings/settings_backups.hpp"
#include "app/game_settings/settings_files.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/records/settings_values.hpp"
#include "core/storage/logger.hpp"
#include "domain/game_settings/overview_presets.hpp"
#include "domain/game_settings/overview_settings.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <unordered_map>

namespace vantrel::app {

namespace gs = domain::game_settings;
namespace json = boost::json;

namespace {

// `preset` is the key for the group count and must equal a preset's name exactly, or the page
// shows 0 groups; `short_name` and `description` are only shown.
struct TabPreset {
    std::string_view short_name, preset, description;
};
// The page lists the tabs in this order. The descriptions are written by hand and don't follow
// from the presets, so a change to what a preset holds needs a change here as well; the group
// counts are worked out afresh.
constexpr std::array<TabPreset, 4> kTabPresets = {{
    {"PvE", gs::kOverviewPresetNames[0],
     "every rat incl. officers, Sleepers, Drifters, Triglavians and rogue drones; every ore, moon ore and ice; ships, "
     "bubbles, probes. No police, customs or sentry guns."},
    {"Threat", gs::kOverviewPresetNames[1],
     "player ships, drones, fighters, deployables, cynos, probes and bombs. Friendlies hidden, war targets always "
     "shown."},
    {"Travel", gs::kOverviewPresetNames[2],
     "gates, stations, every structure, wormholes, beacons, deployables and ships. Nothing hidden, so your own "
     "citadels show."},
    {"Loot", gs::kOverviewPresetNames[3], "wrecks and cans; empty wrecks hidden."},
}};

struct Swatch {
    std::string_view colour, meaning;
};
// Each colour goes straight into a style attribute, so it must be a valid CSS colour. Nothing here
// ties the list to the colours the setup writes: the two have to be kept in step by hand.
constexpr std::array<Swatch, 6> kSwatches = {{
    {"#6a5cc4", "fleet"},
    {"#2f62c8", "corp, alliance, excellent"},
    {"#4c8dff", "good, militia, war ally"},
    {"#c23b3b", "war, terrible (Gank watch -10), criminal"},
    {"#c2541c", "bad (Gank watch -5), limited engagement, -5 security, kill right"},
    {"#d28e05", "suspect"},
}};

constexpr std::string_view kClosingParagraph =
    "Writes each account's EVE settings file (the overview is shared by every pilot on an account) only while every "
    "EVE client is closed (a client at character select already holds the settings and would save over them), backs "
    "the file up first, and checks it reads back. Restore puts the file from before the last change back. Nothing is "
    "sent to the game.";

// A name that isn't among the presets counts as 0 rather than failing the page.
size_t preset_group_count(std::span<const gs::OverviewPreset> presets, std::string_view name) {
    const auto it = std::ranges::find(presets, name, &gs::OverviewPreset::name);
    return it == presets.end() ? 0 : it->groups.size();
}

// Without groups the presets can't be counted, so the loading notice takes the place of the whole
// block. Otherwise the counts come from presets built from the current groups, not from an
// account's file: they tell what an apply would use.
std::string top_block(std::span<const GroupRecord> groups) {
    if (groups.empty()) return fmt::format(R"~(<p class="warnc">{}</p>)~", kGameDataLoadingParagraph);
    const std::vector<gs::OverviewPreset> presets = gs::own_overview_presets(groups);
    std::string out = R"~(<div class="kpis" style="grid-template-columns:1.4fr 1fr;gap:24px;padding-top:12px"><div>)~"
                      R"~(<div class="cap">Tabs</div><ul class="small tidy">)~";
    for (const TabPreset& t : kTabPresets) {
        // Hides the parameter of the same name: inside this loop `groups` is a number.
        const auto groups = preset_group_count(presets, t.preset);
        out += fmt::format("<li><b>{}</b> ({} group{}): {}</li>", t.short_name, groups, groups == 1 ? "" : "s",
                           t.description);
    }
    out += "<li><b>Your D-scan tab</b> stays as it is.</li></ul>";
    const auto space_groups = preset_group_count(presets, gs::kSpacePresetName);
    out += fmt::format(
        R"~(<p class="small muted">Every tab shows the same brackets in space ({} group{}): gates, stations and wrecks )~"
        R"~(stay visible whichever tab is open. Your old presets are kept in the preset list.</p></div>)~",
        space_groups, space_groups == 1 ? "" : "s");
    out += R"~(<div><div class="cap">Row colours</div><ul class="small swatches">)~";
    for (const Swatch& s : kSwatches)
        out += fmt::format(R"~(<li><span style="display:inline-block;width:10px;height:10px;border-radius:2px;)~"
                           R"~(background:{};position:relative;top:1px"></span> {}</li>)~",
                           s.colour, s.meaning);
    out += R"~(</ul><p class="small muted">Gank watch's marks now win over the criminal and security flags, and )~"
           R"~(blink. Standing icons keep CCP's colours (Local shows them, and Local watch reads them).</p></div></div>)~";
    return out;
}

// Gives HTML that is already escaped, so callers insert it as it is; escaping it again would show
// the entities as text. Two tabs PvE and Loot become "PvE · Loot", and a section without tabs
// gives an empty string.
std::string tab_labels(const SettingsValue& section) {
    std::vector<std::string> labels;
    for (gs::OverviewTab& tab : gs::read_overview_tabs(section)) labels.push_back(std::move(tab.label));
    std::string joined;
    for (size_t i = 0; i < labels.size(); ++i) joined += (i ? " \u00b7 " : "") + labels[i];
    return html_escape(joined);
}

// Goes from least to most known: no groups loaded, so only the tab labels; not the program's
// setup; nothing missing; or the missing groups, listed per preset. The order matters, since an
// account with its own setup must not be offered groups, whatever the check lists as missing.
// Groups the player took out are passed to the check so that they don't count as new.
std::string overview_cell(const ListedOverviewAccount& listed, std::span<const GroupRecord> groups,
                          const std::unordered_map<int64_t, std::string_view>& group_names) {
    const std::string tabs = tab_labels(listed.section);
    if (groups.empty()) return tabs;
    const gs::PresetCheck check =
        gs::check_overview_presets(listed.section, groups, overview_user_removals(listed.account.user_id, listed.section));
    if (!check.installed) return fmt::format(R"~(<span class="muted">own setup</span> <span class="small muted">{}</span>)~", tabs);
    if (check.missing.empty())
        return fmt::format(R"~(<span class="good">Vantrel, up to date</span> <span class="small muted">{}</span>)~", tabs);
    std::string out = fmt::format(R"~(<span class="warnc">{} new groups to add</span><details><summary class="small">)~"
                                  R"~(Which</summary><ul class="small">)~",
                                  gs::missing_group_count(check));
    for (const auto& [preset, ids] : check.missing) {
        std::string names;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (i) names += ", ";
            const auto name = group_names.find(ids[i]);
            // An id without a name is shown as its number: if 25 is named Frigate and 999 has no
            // entry, the list reads "Frigate, 999".
            names += name == group_names.end() ? std::to_string(ids[i]) : std::string(name->second);
        }
        out += fmt::format("<li><b>{}</b>: {}</li>", html_escape(preset), html_escape(names));
    }
    return out + "</ul></details>";
}

// The client text is the same in each row, because running clients are counted for the whole PC
// and not matched to accounts.
std::string account_row(const ListedOverviewAccount& listed, size_t clients, std::span<const GroupRecord> groups,
                        const std::unordered_map<int64_t, std::string_view>& group_names) {
    const OverviewAccount& a = listed.account;
    const std::string_view client = clients > 0 ? "waits for EVE to close" : "logged out";
    std::string restore;
    // The button appears only when a backup exists. It sits outside its form and names it by id,
    // so the page must contain the "ov-restore" form; the clicked button's own name and value
    // carry the account's id.
    if (latest_settings_backup(settings_file_name(kUserSettingsPrefix, a.user_id)))
        restore = fmt::format(R"~(<button class="btn sm" form="ov-restore" name="id" value="{}" title="Put back this )~"
                              R"~(account's settings file from before the last change">Restore</button>)~",
                              a.user_id);
    return fmt::format(R"~(<tr><td>{}</td><td><span class="muted">{}</span></td><td>{}</td><td>{}</td></tr>)~",
                       html_escape(a.label), client, overview_cell(listed, groups, group_names), restore);
}

// A browser sends nothing for an unticked box, so a post without "on" means off. Ticking submits
// at once; the noscript button serves browsers without scripts. The ~ in the raw string delimiters
// is needed because `submit()"` would end a plain raw string.
std::string auto_switch() {
    return fmt::format(
        R"~(<form method="post" action="/overview/auto" class="inline-label" style="margin:0 16px"><label>)~"
        R"~(<input type="checkbox" name="on" value="1"{} onchange="this.form.submit()"> Auto update: add groups CCP )~"
        R"~(adds to the game, while every EVE client is closed</label><noscript><button class="btn sm">Save</button>)~"
        R"~(</noscript></form>)~",
        overview_auto_on() ? " checked" : "");
}

}  // namespace

std::string render_eve_settings_panel() {
    const std::vector<GroupRecord> groups = load_inv_groups();
    const size_t clients = count_game_clients();
    const std::vector<ListedOverviewAccount> accounts = list_overview_accounts_with_sections();
    std::unordered_map<int64_t, std::string_view> group_names;
    // The names are views into `groups`, which must stay alive and unchanged while the map is in
    // use. If an id occurs twice, emplace keeps the first name.
    for (const GroupRecord& g : groups) group_names.emplace(g.group_id, g.name);

    std::string rows;
    for (const ListedOverviewAccount& listed : accounts) rows += account_row(listed, clients, groups, group_names);
    // The colspan must match the four columns of the table head below.
    if (accounts.empty()) rows = fmt::format(R"~(<tr><td colspan="4" class="muted">{}</td></tr>)~", kNoEveSettingsRow);

    std::string body = top_block(groups) + "<br>";
    // Every account waits for the same clients: one notice above them all.
    if (clients > 0 && !accounts.empty())
        body += fmt::format(R"~(<p class="warnc">{}.</p>)~", html_escape(open_clients_text(clients)));
    body += R"~(<table style="margin-top:10px"><thead><tr><th>Account</th><th>Client</th><th>Overview</th><th></th>)~"
            R"~(</tr></thead><tbody>)~" +
            rows + "</tbody></table>";
    body += R"~(<div class="btn-row" style="margin:12px 16px 8px"><form method="post" action="/overview/apply">)~"
            R"~(<button class="btn primary">Use Vantrel's overview on every account</button></form>)~"
            R"~(<form method="post" action="/overview/update"><button class="btn">Add new groups now</button></form></div>)~";
    body += auto_switch();
    // Holds no fields of its own: the Restore buttons in the table refer to it by this id.
    body += R"~(<form id="ov-restore" method="post" action="/overview/restore"></form>)~";
    body += fmt::format(R"~(<p class="muted small" style="margin-top:10px">{}</p>)~", kClosingParagraph);
    return panel_html("Overview", body);
}

ActionOutcome overview_auto_set(bool on) {
    const Status stored = edit_setting(kOverviewKey, "overview settings", [on](const auto& before) {
        json::object settings;
        // A missing setting, or one that isn't an object, starts from an empty object. Switching
        // off turns {"auto":true,"x":1} into {"auto":false,"x":1}, and no setting into
        // {"auto":false}.
        if (before && before->is_object()) settings = before->get_object();
        settings["auto"] = on;
        return Result<json::value>(json::value(std::move(settings)));
    });
    if (!stored) {
        core::log_warn(kOverviewLogTarget, "couldn't store the auto update switch: {}", stored.error().text);
        return ActionOutcome::failure(std::string(kSaveFailedText));
    }
    return ActionOutcome::success(std::string(on ? kAutoOnText : kAutoOffText));
}

}  // namespace vantrel::app
