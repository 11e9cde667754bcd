/*
 * Builds the EVE access page as one HTML string, read afresh from the characters file, the
 * settings and the backups folder. render_access_page joins the sections in screen order, and each
 * helper returns its own piece, or an empty string when there is nothing to show. Nothing is
 * changed here: the buttons post to routes, and the pilot and backup forms carry the action names
 * that pilot_action and backups_action test for. Stored or typed text goes through html_escape
 * before it meets the markup, while finished pieces are inserted as they are and must not be
 * escaped twice.
 */
#include "app/access/access_page.hpp"

#include "app/access/access_actions.hpp"
#include "app/login/setup_checklist.hpp"
#include "app/support/site_check.hpp"
#include "app/login/sso_request.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/server_state.hpp"
#include "base/assets.hpp"
#include "base/utf8.hpp"
#include "core/db/backup.hpp"
#include "core/http/http_client.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "domain/access/scope_groups.hpp"

#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <vector>

namespace vantrel::app {

namespace {

namespace fs = std::filesystem;

// Both fields are plain text, escaped when the rows are rendered, so markup written here would
// show up as literal characters.
struct PermissionRow {
    std::string_view label;
    std::string_view text;
};
constexpr PermissionRow kPermissionRows[] = {
    {"Contacts", "Gank watch only, and it is off by default: marks gankers -5 / -10 and only ever removes contacts it "
                 "added."},
    {"Waypoints", "Set destination and Add waypoint, as the pilot you pick."},
    {"Open a window", "Open in game (market details) and Donate (shows the recipient's info)."},
    {"Fleet", "Fleet invite: your fleet boss invites your other online pilots. You form and accept the fleet in game."},
    {"Saved fits", "Save to game on Fittings adds the fit on screen to the pilot you pick. It never changes or deletes "
                   "the fits already there."},
    {"Mail", "The Mail screen reads your pilots' mail, sends what you write and press Send on, and marks read, labels "
             "or deletes the mails you choose. Nothing is sent or deleted without you pressing the button."},
};

// The wormhole-data credit joins these with that data.
constexpr std::string_view kCredits[] = {
    "CCP Games: ESI and the static data export",
    "zKillboard: kill data for Gank watch and Who lives here",
    "Fuzzwork: market aggregates",
    "EVE-Scout: Thera and Turnur signatures",
    "EVE University wiki: mission and site reports (CC BY-SA)",
};

constexpr std::string_view kFontLicenceAsset = "fonts/OFL.txt";

// The constants below that hold {} are format strings: their placeholders are filled in order, and
// a literal brace would have to be doubled. Being constexpr lets fmt check them against their
// arguments at compile time. Those without {} are appended untouched.
constexpr std::string_view kUnencryptedAlert =
    "<p class=\"alert bad\">Not encrypted: <b>{}</b>. Anyone who can open the app's data folder can read that. Vantrel "
    "tries again each time it starts. A file with \"plain-backup\" in its name is an old copy: delete it if you don't "
    "need it.</p>";
constexpr std::string_view kBackupIntro =
    "<h3>Backup</h3><p>Your settings, projects, skill plans and wallet history are encrypted for this user account, so "
    "copying the app's folder to another PC doesn't work. A backup does.</p>";
// The field names action, password and again belong to what backups_action takes. The required and
// minlength checks happen in the browser, before the form is posted.
constexpr std::string_view kBackupSaveForm =
    "<form method=\"post\" action=\"/access/backup\" class=\"inline\"><input type=\"hidden\" name=\"action\" "
    "value=\"save\"><input type=\"password\" name=\"password\" placeholder=\"Password, 10+ characters\" "
    "style=\"width:210px\" autocomplete=\"off\" minlength=\"10\" required><input type=\"password\" name=\"again\" "
    "placeholder=\"Password again\" autocomplete=\"off\" required><button class=\"btn sm\">Save a backup</button>"
    "</form>";
// The placeholder takes the finished option list. Unlike in the save form, the password box isn't
// marked required, since a backup from before passwords is restored with it empty.
constexpr std::string_view kBackupRestoreForm =
    "<details class=\"inline\"><summary class=\"btn sm\">Restore a backup</summary><form method=\"post\" "
    "action=\"/access/backup\" class=\"inline\"><input type=\"hidden\" name=\"action\" value=\"restore\"><select "
    "name=\"file\">{}</select><input type=\"password\" name=\"password\" placeholder=\"Its password\" "
    "autocomplete=\"off\"><button class=\"btn sm danger\">Replace my data with this backup</button></form></details>";
// The first placeholder is the folder path, the second is either kOneDriveNote or nothing. The
// note starts with its own space, so the sentence reads properly both ways.
constexpr std::string_view kBackupWhere =
    "<p class=\"muted small\">Saved in <span class=\"mono\">{}</span>. The file is encrypted with your password. "
    "<b>Nobody can open it without that password, and it can't be recovered.</b> Logins are left out.{} On a new PC: "
    "install Vantrel, copy the file into the same folder there, restore it here, then add your pilots. Backups from "
    "before passwords restore with the box empty.</p>";
constexpr std::string_view kOneDriveNote = " <b>That folder syncs to OneDrive, so a copy goes to that account too.</b>";

constexpr std::string_view kRegisterText =
    "Register an application at <a href=\"{}\" target=\"_blank\" rel=\"noopener\">{}</a>. Connection type "
    "Authentication &amp; API Access. No client secret (this app uses PKCE). Callback <code>{}</code>. Paste every "
    "scope (Copy scopes), including <code>esi-characters.write_contacts.v1</code>.";
// Takes the client id and then the contact. The contact travels as a hidden field, so switching to
// the shared application posts it without the user typing it again.
constexpr std::string_view kOwnApplicationNote =
    "<p><b class=\"warnc\">Your own EVE application</b> (client id <code>{}</code>), set in your settings. This build "
    "also has the shared one built in.</p><form method=\"post\" action=\"/access/shared\" class=\"inline\"><input "
    "type=\"hidden\" name=\"contact\" value=\"{}\"><button class=\"btn sm primary\">Use the shared application</button>"
    "</form><p class=\"muted small\">Logins belong to the application that approved them: after switching, press "
    "Update on EVE once per account below.</p>";
constexpr std::string_view kSharedApplicationNote =
    "<p><b class=\"good\">Shared EVE application</b> (built in). Nothing to register: save a contact and add your "
    "characters.</p>";

constexpr std::string_view kSignInNote =
    "<p>Every permission EVE asks for is granted from this page. One approval covers the screens below. If the browser "
    "is signed into a different account, log out at <a href=\"{}\" target=\"_blank\" rel=\"noopener\">{}</a> first."
    "</p>";
constexpr std::string_view kAddForm =
    "<form method=\"post\" action=\"/login\" class=\"inline\"><input name=\"account\" value=\"{}\" "
    "placeholder=\"Account label\"><button class=\"btn sm primary\">Add a character</button></form>";
// Seven columns, the last without a heading. render_pilot_row must write seven cells in this
// order, and the colspan in kNoPilotsRow has to follow if a column is added.
constexpr std::string_view kTableHead =
    "<table><thead><tr><th>Pilot</th><th>Account</th><th>Main</th><th>Role</th><th>Status</th><th>Missing</th><th>"
    "</th></tr></thead><tbody>";
constexpr std::string_view kNoPilotsRow = "<tr><td colspan=\"7\">No characters yet.</td></tr>";
constexpr std::string_view kLabelsNote =
    "<p class=\"muted small\">Account: your own name for the EVE account a pilot is on (EVE doesn't tell). Pilots with "
    "the same one are grouped, and each account gets a Play button. Main: the pilot the app uses when it needs one "
    "(prices, fees, routes) and none is online. Role adds panels: Missions shows level 4 hull readiness on the pilot's "
    "page; Trader is the pilot whose skills and standings set market fees and whose orders the Flip finder reads. "
    "Remove deletes the pilot's login from this PC; to also revoke it at CCP, use the Third Party Applications page of "
    "your EVE account.</p>";
constexpr std::string_view kPermissionsIntro =
    "<h3>Permissions</h3><p class=\"muted small\">Everything else is read-only. Vantrel never sends keys or clicks to "
    "the game. Play presses the launcher's own Play button; it never touches the game.</p>";
constexpr std::string_view kAboutHead =
    "<h3>About</h3><p><a href=\"/update\">Updates</a>: check for a newer version now, or turn the daily check off.</p>"
    "<p class=\"muted small\">Credits:</p>";
constexpr std::string_view kAboutTail =
    "<p class=\"muted small\">Third-party licences: THIRD-PARTY-LICENSES.txt in the install folder.</p>"
    "<p class=\"muted small\"></p>";
constexpr std::string_view kReportNote =
    "<p class=\"muted small\">Something wrong? <a href=\"/report\">Problem report</a>: version, setup, and the app log "
    "with your names and logins taken out, ready to paste where you ask for help.</p>";

// Only when the site configuration names the community's invite link.
std::string render_community_block() {
    // The button is already HTML, so it is joined in without escaping. An empty result drops the
    // heading and text as well.
    const std::string link = discord_button_html();
    if (link.empty()) return {};
    return "<h3>Community</h3><p>Questions in #help, bugs in #bug-reports (paste your Problem report), ideas in "
           "#feature-requests. New releases are announced there too.</p><p>" +
           link + "</p>";
}

// Gives the host for display, without scheme, port or path. Text that doesn't parse as a URL with
// an authority comes back whole, so a link still has something to show. The result isn't escaped;
// callers do that.
std::string host_of(std::string_view url) {
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed || !parsed->has_authority()) return std::string(url);
    return std::string(parsed->encoded_host());
}

// "Copyright 2016-2022 The Inter Project Authors <...>" names who holds the font.
std::optional<std::string> font_credit() {
    auto licence = assets::find(kFontLicenceAsset);
    if (!licence) return std::nullopt;
    std::string_view line = licence->substr(0, licence->find('\n'));
    constexpr std::string_view prefix = "Copyright ";
    if (!line.starts_with(prefix)) return std::nullopt;
    line.remove_prefix(prefix.size());
    // Strips the years along with their separators, so "2016-2022 The Inter" becomes "The Inter"
    // and "2016, 2020 The Inter" does too. The cast matters because isdigit is undefined for
    // negative char values.
    while (!line.empty() && (std::isdigit(static_cast<unsigned char>(line.front())) || line.front() == '-' ||
                             line.front() == ',' || line.front() == ' '))
        line.remove_prefix(1);
    // Cuts the address off at '<'. Without one, find gives npos and substr keeps the whole line.
    // The example above ends as "The Inter Project Authors".
    line = trim_white_space(line.substr(0, line.find('<')));
    if (line.empty()) return std::nullopt;
    return fmt::format("{}: the Inter font (SIL Open Font License)", line);
}

// Values and labels come from the pilot_roles table and need no escaping. A stored role that isn't
// in the table marks no option, and the browser then shows the first, "None".
std::string render_role_options(std::string_view current) {
    std::string out;
    for (const PilotRole& r : pilot_roles)
        out += fmt::format("<option value=\"{}\"{}>{}</option>", r.value, r.value == current ? " selected" : "",
                           r.label);
    return out;
}

// Wraps the controls of one pilot action, with the id and the action name as hidden fields. The
// inner part is inserted as HTML, so whoever builds it must escape names and labels first.
std::string pilot_form(int64_t id, std::string_view action, std::string_view inner) {
    return fmt::format(
        "<form method=\"post\" action=\"/access/pilot\" class=\"inline\"><input type=\"hidden\" name=\"id\" "
        "value=\"{}\"><input type=\"hidden\" name=\"action\" value=\"{}\">{}</form>",
        id, action, inner);
}

std::string render_pilot_row(const core::Character& c) {
    const int64_t id = c.character_id;
    // Escaped once here and reused in several cells below. Both are passed on as format arguments,
    // never as format strings, so braces in a label are not parsed.
    const std::string name = html_escape(c.name);
    const std::string account = html_escape(c.account);
    const auto missing = domain::missing_scope_groups(c.scopes, c.needs_relogin);

    std::string out = fmt::format("<tr><td><a href=\"/character/{}\">{}</a></td>", id, name);
    // The list attribute points at the datalist that render_account_options writes after the
    // table, which offers the labels already in use.
    out += "<td>" +
           pilot_form(id, "account",
                      fmt::format("<input name=\"account\" value=\"{}\" list=\"accounts\" placeholder=\"none: type "
                                  "one\" maxlength=\"40\" style=\"width:9em\"><button class=\"btn sm\">Save</button>",
                                  account)) +
           "</td>";
    // The main pilot gets a plain mark instead of a button, as there is nothing to change.
    out += c.main ? "<td><b class=\"good\">Main</b></td>"
                  : "<td>" + pilot_form(id, "main", "<button class=\"btn sm\">Make main</button>") + "</td>";
    out += "<td>" +
           pilot_form(id, "role",
                      "<select name=\"role\">" + render_role_options(c.role) +
                          "</select><button class=\"btn sm\">Save</button>") +
           "</td>";
    // The order decides the status: a pilot who needs a new login shows that even when permissions
    // are missing too, and "Ready" requires neither problem.
    if (c.needs_relogin) out += "<td class=\"bad\">Needs login</td>";
    else if (missing.empty()) out += "<td class=\"good\">Ready</td>";
    else out += "<td class=\"warnc\">Missing a permission</td>";

    std::string labels;
    for (const domain::ScopeGroup* g : missing) {
        if (!labels.empty()) labels += ", ";
        labels += html_escape(g->title);
    }
    // With nothing missing the cell shows a dash, so it doesn't look like a failed load.
    out += "<td>" + (labels.empty() ? std::string("—") : labels) + "</td>";

    // Update on EVE posts to the same route as Add a character, with this pilot's account label in
    // place of a typed one. Remove sits inside a details element, so it takes one click to open
    // and a second to confirm.
    out += fmt::format(
        "<td class=\"acts-always\"><form method=\"post\" action=\"/login\" class=\"inline\"><input type=\"hidden\" "
        "name=\"account\" value=\"{}\"><button class=\"btn sm\">Update on EVE</button></form><details "
        "class=\"inline\"><summary class=\"btn sm\">Remove</summary>{}</details></td></tr>",
        account,
        pilot_form(id, "remove", fmt::format("<button class=\"btn sm danger\">Remove {} from Vantrel</button>", name)));
    return out;
}

// The set drops repeats and sorts: pilots on "B", "A", "B" and "" give the options A and B. The id
// must stay "accounts", as the row inputs refer to it.
std::string render_account_options(const std::vector<core::Character>& pilots) {
    std::set<std::string> labels;
    for (const auto& c : pilots)
        if (!c.account.empty()) labels.insert(c.account);
    std::string out = "<datalist id=\"accounts\">";
    for (const auto& label : labels) out += fmt::format("<option value=\"{}\">", html_escape(label));
    return out + "</datalist>";
}

std::string render_backup_options(const std::vector<std::string>& files) {
    std::string out;
    for (const auto& f : files) {
        // The browser undoes the escaping when it posts the value, so backups_action gets the
        // exact file name it needs to find in its own listing.
        const std::string name = html_escape(f);
        out += fmt::format("<option value=\"{}\">{}</option>", name, name);
    }
    return out;
}

std::string render_backup_section() {
    // Without a backups folder there is nowhere to save to or restore from, so the whole section
    // is left out.
    auto folder = core::backups_dir();
    if (!folder) return {};
    std::string out;
    if (auto plain = unencrypted_files(); !plain.empty()) {
        std::string names;
        // Joined raw and escaped once as a whole. The comma goes before every name but the first.
        for (const auto& n : plain) names += (names.empty() ? "" : ", ") + n;
        out += fmt::format(kUnencryptedAlert, html_escape(names));
    }
    out += kBackupIntro;
    out += kBackupSaveForm;
    // The restore form appears only when there is a file to pick, so its select is never empty.
    if (auto files = list_backup_files(); !files.empty())
        out += fmt::format(kBackupRestoreForm, render_backup_options(files));
    const std::string path = folder->string();
    // OneDrive is recognised by that exact spelling anywhere in the path, with case counting.
    out += fmt::format(kBackupWhere, html_escape(path),
                       path.find("OneDrive") != std::string::npos ? kOneDriveNote : std::string_view());
    return out;
}

// The download button is offered whether or not a map is loaded; only the sentence above it
// depends on the build.
std::string render_star_map_block() {
    auto build = core::sde_version(core::universe_db_path());
    std::string line = build ? fmt::format("Star map build {} is loaded.", *build) : "The star map is not loaded yet.";
    return fmt::format(
        "<p class=\"muted small\">{}</p><form method=\"post\" action=\"/access/sde\" class=\"inline\"><button "
        "class=\"btn sm\">Download star map</button></form>",
        line);
}

// Has two layouts. With a built-in client id the user needs to give just a contact, and an own
// application is tucked into a details element. Without one, the client id is a required field.
std::string render_application_section(const core::CoreConfig& cfg) {
    const bool contact_bad = core::contact_problem(cfg.contact).has_value();
    const std::string_view title =
        trim_white_space(cfg.client_id).empty() || contact_bad ? "Set up EVE access" : "EVE application";
    // A contact that fails the check is not offered again: the field starts empty, and being
    // required it makes the user enter a new one.
    const std::string contact = contact_bad ? std::string() : html_escape(cfg.contact);
    const std::string callback = html_escape(cfg.callback_url);
    const std::string applications = fmt::format("{}/applications", kDevelopersSiteUrl);
    // Already HTML, with its parts escaped here, so both layouts insert it as it is.
    const std::string register_text =
        fmt::format(kRegisterText, html_escape(applications), html_escape(host_of(kDevelopersSiteUrl)), callback);
    const std::string copy_scopes = fmt::format(
        "<button type=\"button\" class=\"btn sm\" data-copy=\"{}\">Copy scopes</button>", html_escape(sso_scope_string()));

    // Must stay a named string, because shared_id is a view into it and is used further down.
    const std::string built_in = core::default_client_id();
    const std::string_view shared_id = trim_white_space(built_in);
    const std::string_view configured = trim_white_space(cfg.client_id);
    // Filled only when the settings name an application other than the built-in one. A client id
    // equal to the shared one gives "", and so does an empty setting; either way the shared note
    // is shown and the Client ID box stays blank.
    const std::string own_id = configured != shared_id ? html_escape(configured) : std::string();

    std::string out = fmt::format("<h3>{}</h3>", title);
    if (!shared_id.empty()) {
        out += own_id.empty() ? std::string(kSharedApplicationNote) : fmt::format(kOwnApplicationNote, own_id, contact);
        out += fmt::format(
            "<form method=\"post\" action=\"/access/setup\"><label>Contact email or URL <input name=\"contact\" "
            "value=\"{}\" required></label><button type=\"submit\" class=\"btn sm primary\">Save</button><details>"
            "<summary>Use your own EVE application</summary><p class=\"muted small\">Only needed if you'd rather not "
            "use the shared one. {} Leave Client ID empty to use the shared application.</p><label>Client ID <input "
            "name=\"client_id\" value=\"{}\" placeholder=\"shared (built in)\"></label><label>Callback <input "
            "name=\"callback\" value=\"{}\" readonly></label>{}</details></form>",
            contact, register_text, own_id, callback, copy_scopes);
    } else {
        out += fmt::format(
            "<p>{}</p><form method=\"post\" action=\"/access/setup\"><label>Client ID <input name=\"client_id\" "
            "value=\"{}\" required></label><label>Contact email or URL <input name=\"contact\" value=\"{}\" "
            "required></label><label>Callback <input name=\"callback\" value=\"{}\" readonly></label><button "
            "type=\"submit\" class=\"btn sm primary\">Save</button>{}</form>",
            register_text, own_id, contact, callback, copy_scopes);
    }
    return out + render_star_map_block();
}

std::string render_steps() {
    const std::vector<SetupStep> steps = render_esi_app_setup();
    // Once every step is done the list disappears, so it takes no room on a finished setup. An
    // empty list of steps counts as done as well.
    if (std::ranges::all_of(steps, &SetupStep::done)) return {};
    std::string out = "<ol class=\"steps\">";
    for (const SetupStep& s : steps)
        out += fmt::format("<li class=\"{}\"><b>{}</b> <span class=\"muted small\">{}</span></li>",
                           s.done ? "done" : "todo", html_escape(s.title), html_escape(s.detail));
    return out + "</ol>";
}

std::string render_sign_in_note() {
    // Uses the configured sign-in base when service_base_url yields one and the built-in kSsoBase
    // otherwise. The link and its visible host both come from this value, so they can't disagree.
    const std::string base = core::service_base_url(core::kSsoBaseVar, core::kSsoBase).value_or(std::string(core::kSsoBase));
    return fmt::format(kSignInNote, html_escape(base), html_escape(host_of(base)));
}

// Built from the same scope_groups table whose type the pilot rows use for missing permissions, so
// the titles explained here are the kind named in the Missing column.
std::string render_scope_group_items() {
    std::string out = "<h3>What the approval covers</h3><ul class=\"tidy\">";
    for (const domain::ScopeGroup& g : domain::scope_groups)
        out += fmt::format("<li><b>{}</b>: {}</li>", html_escape(g.title), html_escape(g.description));
    return out + "</ul>";
}

std::string render_permission_rows() {
    std::string out = std::string(kPermissionsIntro) + "<table>";
    for (const PermissionRow& r : kPermissionRows)
        out += fmt::format("<tr><td><b>{}</b></td><td>{}</td></tr>", html_escape(r.label), html_escape(r.text));
    return out + "</table>";
}

std::string render_credit_items() {
    std::string out = "<ul class=\"small\">";
    for (std::string_view line : kCredits) out += "<li>" + html_escape(line) + "</li>";
    // Added last and only when the licence line could be read. It comes back as plain text, so it
    // is escaped like the fixed credits.
    if (auto font = font_credit()) out += "<li>" + html_escape(*font) + "</li>";
    return out + "</ul>";
}

}  // namespace

std::string render_access_page(std::string_view prefill_account) {
    auto store = core::load_characters();
    // An unreadable characters file replaces the whole page with one error panel. Showing "No
    // characters yet." instead would wrongly suggest that the pilots were gone.
    if (!store) return panel_html("EVE access", fmt::format("<p class=\"bad\">{}</p>", kCharacterFileUnreadableText));
    const std::vector<core::Character> pilots = core::list_characters(*store);
    // A local copy, so the application section works from one set of settings while it is being
    // built.
    const core::CoreConfig cfg = core::config_copy();

    std::string out = "<section class=\"panel\"><header><h2>EVE access</h2></header><div class=\"scroll body\">";
    out += render_steps();
    out += render_application_section(cfg);
    out += render_sign_in_note();
    // The label comes from the caller, so it is escaped before it goes into the value attribute.
    out += fmt::format(kAddForm, html_escape(prefill_account));
    out += kTableHead;
    if (pilots.empty()) out += kNoPilotsRow;
    for (const auto& c : pilots) out += render_pilot_row(c);
    out += "</tbody></table>";
    // Placed after the closing table tag because a datalist isn't allowed directly between rows.
    // The inputs find it by id, so its position doesn't matter to them.
    out += render_account_options(pilots);
    out += kLabelsNote;
    out += render_community_block();
    out += render_scope_group_items();
    out += render_permission_rows();
    out += render_backup_section();
    out += kAboutHead;
    out += render_credit_items();
    out += kAboutTail;
    out += kReportNote;
    return out + "</div></section>";
}

}  // namespace vantrel::app
