#include "app/shell/page_frame.hpp"

#include "app/pagekit/page_loader.hpp"

#include "app/shell/account_label.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/home_summaries.hpp"
#include "app/shell/pages.hpp"
#include "app/shell/players_online.hpp"
#include "app/server/server_state.hpp"
#include "app/shell/update_status.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/esi/esi_client.hpp"
#include "base/json_text.hpp"
#include "base/probe_cache.hpp"
#include "core/storage/own_changes.hpp"

#include <boost/json/array.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace vantrel::app {

namespace json = boost::json;

const std::array<CharacterTab, 8> CHARACTER_TABS = {{
    {"overview", "Overview"},
    {"skills", "Skills"},
    {"assets", "Assets"},
    {"wallet", "Wallet"},
    {"fittings", "Fittings"},
    {"loyalty", "Loyalty"},
    {"contracts", "Contracts"},
    {"alerts", "Alerts"},
}};

const std::array<ShellAction, 8> SHELL_ACTIONS = {{
    {"launch", "Open the EVE launcher", "POST", "/launch"},
    {"play-account", "Press Play for an account", "POST", "/launch/account"},
    {"play-all", "Press Play for every account", "POST", "/launch/all"},
    {"fleet-invite", "Invite all to fleet", "POST", "/fleet/invite"},
    {"focus-client", "Switch to a pilot's client", "POST", "/previews/focus"},
    {"add-character", "Add a character", "GET", "/access"},
    {"open-market", "Open in game", "POST", "/orders/open"},
    {"refresh", "Reload from ESI", "GET", "?refresh=1"},
}};

namespace {

const Screen* screen_with_id(std::string_view id) {
    for (const auto& s : SCREENS)
        if (s.id == id) return &s;
    return nullptr;
}

// Accounts in the order of their first pilot; pilots keep the list's order.
std::vector<FleetGroup> fleet_from_characters() {
    auto store = core::load_characters();
    if (!store) return {};   // an unreadable file shows an empty strip; the access page reports it
    std::vector<std::pair<std::string, std::vector<FleetPilot>>> groups;
    for (auto& c : core::list_characters(*store)) {
        std::string account = c.account.empty() ? std::string(kUnassignedAccount) : std::move(c.account);
        FleetPilot pilot{c.character_id, std::move(c.name), c.main, std::move(c.role),
                         c.needs_relogin ? std::string(kNeedsLoginText) : std::string()};
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == account; });
        if (it == groups.end()) groups.emplace_back(std::move(account), std::vector<FleetPilot>{std::move(pilot)});
        else it->second.push_back(std::move(pilot));
    }
    return shell_fleet_groups(groups);
}

// The fleet strip as every page shows it, with its text for the frame's name.
struct FleetStrip {
    uint64_t file = 0;   // the characters file's version it was read at
    std::string path;
    json::array fleet;
    std::string line;
    std::string text;    // fleet and line as JSON
};

// The strip is read from the characters file again only when its version moved:
// the file is not read for every page.
std::shared_ptr<const FleetStrip> fleet_strip() {
    static std::mutex lock;
    static std::shared_ptr<const FleetStrip> kept;
    const std::filesystem::path file = core::config()->characters_file;
    const uint64_t version = core::characters_file_version(file);
    {
        std::scoped_lock hold(lock);
        if (kept && kept->file == version && kept->path == file.native()) return kept;
    }
    auto strip = std::make_shared<FleetStrip>();
    strip->file = version;
    strip->path = file.native();
    strip->fleet = fleet_groups_json(fleet_from_characters());
    strip->line = shell_account_label(strip->fleet);
    strip->text = json_text(json::value(json::object{{"fleet", strip->fleet}, {"fleet_line", strip->line}}),
                            {.sort_keys = true});
    std::shared_ptr<const FleetStrip> made = std::move(strip);
    std::scoped_lock hold(lock);
    kept = made;
    return made;
}

json::value optional_text(std::optional<std::string_view> v) {
    if (v) return json::string(*v);
    return nullptr;
}

struct SupportName {
    std::mutex mu;
    SupportNameReader read;
};

SupportName& support_name() {
    static auto* s = new SupportName;
    return *s;
}

std::optional<std::string> read_support_name() {
    SupportNameReader read;
    {
        auto& s = support_name();
        std::scoped_lock lock(s.mu);
        read = s.read;
    }
    // Read outside the lock: the reader asks the settings.
    return read ? read() : std::nullopt;
}

}  // namespace

void set_support_name_reader(SupportNameReader read) {
    auto& s = support_name();
    std::scoped_lock lock(s.mu);
    s.read = std::move(read);
}

namespace {

// What the shell shows of the server and the clock, asked again for every
// page; the pilots come from the fleet strip.
TemplateContext shell_live_values_but_fleet() {
    TemplateContext ctx;
    if (auto players = players_online()) ctx["players"] = format_decimal(static_cast<double>(*players), 0);
    else ctx["players"] = nullptr;
    ctx["scan_ages"] = render_home_summaries();
    ctx["status_note"] = status_text();
    ctx["plain_files"] = !unencrypted_files().empty();
    ctx["update_note"] = update_available_text();
    // The donate button and card, for the support character the site names and ESI confirmed.
    if (auto support = read_support_name()) ctx["support_name"] = *support;
    else ctx["support_name"] = nullptr;
    return ctx;
}

TemplateContext shell_live_values() {
    TemplateContext ctx = shell_live_values_but_fleet();
    const auto strip = fleet_strip();
    ctx["fleet"] = strip->fleet;
    ctx["fleet_line"] = strip->line;
    return ctx;
}

// What the shell shows of the page itself: the rail, the sections and tabs, the
// title. Only the arguments and the program's constant tables go in.
void add_page_values(TemplateContext& ctx, std::string_view page_key, std::string_view path,
                     std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                     std::optional<std::string_view> character_tab) {
    json::array rail;
    rail.reserve(SCREENS.size());
    const Screen* current = nullptr;
    for (const auto& s : SCREENS) {
        const bool on = screen_matches(s, path, tab);
        if (on && !current) current = &s;
        rail.push_back(json::object{{"group", s.group},
                                    {"href", s.path},
                                    {"icon", s.icon},
                                    {"id", s.id},
                                    {"on", on},
                                    {"pip", optional_text(s.badge)},
                                    {"tip", s.tip}});
    }

    std::string_view section_key = current ? current->id : page_key == "login" ? std::string_view("access") : page_key;
    const Section* section = section_for_screen(section_key);

    json::array sections;
    sections.reserve(SECTIONS.size());
    for (const auto& sec : SECTIONS) {
        const Screen* first = sec.screens.empty() ? nullptr : screen_with_id(sec.screens.front());
        sections.push_back(json::object{{"bottom", sec.bottom},
                                        {"href", first ? first->path : std::string_view("/")},
                                        {"icon", sec.icon},
                                        {"id", sec.key},
                                        {"label", sec.label},
                                        {"on", section && section->key == sec.key}});
    }

    json::array section_tabs;
    if (section && section->screens.size() > 1) {
        for (auto id : section->screens) {
            const Screen* s = screen_with_id(id);
            if (!s) continue;
            section_tabs.push_back(json::object{{"href", s->path}, {"label", s->tip}, {"on", id == section_key}});
        }
    }

    std::string_view title = kCharacterTitle;
    if (const Screen* s = screen_with_id(page_key)) title = s->title;
    else if (page_key == "login") title = kLoginTitle;

    json::array actions;
    actions.reserve(SHELL_ACTIONS.size());
    for (const auto& a : SHELL_ACTIONS)
        actions.push_back(json::object{{"id", a.id}, {"label", a.label}, {"method", a.method}, {"path", a.path}});

    std::vector<TabDef> tab_defs;
    tab_defs.reserve(CHARACTER_TABS.size());
    for (const auto& t : CHARACTER_TABS) tab_defs.push_back({t.id, t.label});

    ctx["rail"] = std::move(rail);
    ctx["sections"] = std::move(sections);
    ctx["section_tabs"] = std::move(section_tabs);
    ctx["section_label"] = section ? section->label : std::string_view();
    ctx["title"] = title;
    ctx["actions"] = std::move(actions);
    if (character_id) ctx["character_id"] = *character_id;
    else ctx["character_id"] = nullptr;
    ctx["tabs"] = shell_tabs_json(shell_tab_values(tab_defs, character_tab));
    ctx["show_tabs"] = character_id.has_value();
    ctx["version"] = core::kVersion;
    ctx["compat"] = core::kEsiCompatibilityDate;
}

// The shell around a page's content, as the template renders it with a mark in
// the content's place, cut at the mark: the content goes in verbatim, once, so
// the frame is the same for any content of a page whose values are the same.
struct ShellFrame {
    std::shared_ptr<const ShellTemplates> templates;   // held, so that its address stays its own
    std::string before, after;
};

// No text of the shell has control characters; a frame whose render holds the
// mark anywhere else is not used.
constexpr std::string_view kContentMark = "\x01\x02shell content\x02\x01";
constexpr size_t kMostShellFrames = 64;

struct ShellFrames {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const ShellFrame>> by_key;
};

ShellFrames& shell_frames() {
    static ShellFrames* frames = new ShellFrames;
    return *frames;
}

void append_part(std::string& key, std::string_view part) {
    key += part;
    key.push_back('\0');
}

// Every value of the shell but the content, as text: the frame's name. `live`
// holds all but the fleet strip, whose text comes with it.
std::string frame_key(const TemplateContext& live, const FleetStrip& strip, std::string_view page_key,
                      std::string_view path, std::optional<std::string_view> tab,
                      std::optional<int64_t> character_id, std::optional<std::string_view> character_tab) {
    std::string key;
    append_part(key, strip.text);
    append_part(key, page_key);
    append_part(key, path);
    append_part(key, tab ? "t" + std::string(*tab) : std::string());
    append_part(key, character_id ? std::to_string(*character_id) : std::string());
    append_part(key, character_tab ? "t" + std::string(*character_tab) : std::string());
    key += json_text(json::value(live), {.sort_keys = true});
    return key;
}

// The kept frame of the key, else one rendered from the context `make` gives
// (null when the mark does not stand alone in it).
Result<std::shared_ptr<const ShellFrame>> shell_frame(const std::shared_ptr<const ShellTemplates>& templates,
                                                      const std::string& key,
                                                      const std::function<TemplateContext()>& make) {
    auto& frames = shell_frames();
    {
        std::scoped_lock hold(frames.lock);
        if (auto it = frames.by_key.find(key); it != frames.by_key.end() && it->second->templates == templates)
            return it->second;
    }
    TemplateContext ctx = make();
    ctx["content"] = kContentMark;
    auto html = templates->render(kShellTemplateName, ctx);
    if (!html) return std::unexpected(std::move(html.error()));
    const size_t at = html->find(kContentMark);
    if (at == std::string::npos || html->find(kContentMark, at + 1) != std::string::npos) return nullptr;
    auto frame = std::make_shared<const ShellFrame>(
        ShellFrame{templates, html->substr(0, at), html->substr(at + kContentMark.size())});
    std::scoped_lock hold(frames.lock);
    if (frames.by_key.size() >= kMostShellFrames) frames.by_key.clear();
    frames.by_key.insert_or_assign(key, frame);
    return frame;
}

}  // namespace

TemplateContext shell_context(std::string_view page_key, std::string_view path, std::optional<std::string_view> tab,
                              std::optional<int64_t> character_id, std::optional<std::string_view> character_tab,
                              std::string_view content) {
    TemplateContext ctx = shell_live_values();
    add_page_values(ctx, page_key, path, tab, character_id, character_tab);
    ctx["content"] = content;
    return ctx;
}

namespace {

// The document around content given in parts (the page and its note), joined
// once, into the answer itself.
Response shell_answer(const ServerState& state, std::string_view page_key, std::string_view path,
                      std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                      std::optional<std::string_view> character_tab, std::initializer_list<std::string_view> content) {
    if (!state.shell_templates)
        return plain_text(500, std::string(kTemplateFailurePrefix) +
                                   fmt::format("template `{}` not found", kShellTemplateName));
    const TemplateContext live = shell_live_values_but_fleet();
    const auto strip = fleet_strip();
    const std::string key = frame_key(live, *strip, page_key, path, tab, character_id, character_tab);
    auto whole_context = [&] {
        TemplateContext ctx = live;
        ctx["fleet"] = strip->fleet;
        ctx["fleet_line"] = strip->line;
        add_page_values(ctx, page_key, path, tab, character_id, character_tab);
        return ctx;
    };
    auto frame = shell_frame(state.shell_templates, key, whole_context);
    if (!frame) return plain_text(500, std::string(kTemplateFailurePrefix) + frame.error().text);
    size_t content_size = 0;
    for (const auto part : content) content_size += part.size();
    std::string html;
    if (*frame) {
        html.reserve((*frame)->before.size() + content_size + (*frame)->after.size());
        html += (*frame)->before;
        for (const auto part : content) html += part;
        html += (*frame)->after;
    } else {
        std::string joined;
        joined.reserve(content_size);
        for (const auto part : content) joined += part;
        TemplateContext ctx = whole_context();
        ctx["content"] = joined;
        auto whole = state.shell_templates->render(kShellTemplateName, ctx);
        if (!whole) return plain_text(500, std::string(kTemplateFailurePrefix) + whole.error().text);
        html = std::move(*whole);
    }
    Response r = html_response(std::move(html));
    r.headers.set("cache-control", "no-cache");
    return r;
}

}  // namespace

Response shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                           std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                           std::optional<std::string_view> character_tab, std::string_view content) {
    return shell_answer(state, page_key, path, tab, character_id, character_tab, {content});
}

Response shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                           std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                           std::optional<std::string_view> character_tab, const PageContent& content) {
    return shell_answer(state, page_key, path, tab, character_id, character_tab, {*content.page, content.note});
}

}  // namespace vantrel::app
