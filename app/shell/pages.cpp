/*
 * Holds the constant tables of screens and rail sections and the lookups over them. A request's
 * path and `tab` value go to screen_by_key, which tries the records in table order through
 * screen_matches; the id of the screen found can then go to section_for_screen, which searches the
 * id lists of the sections. The two tables are tied together by id text alone, so an id changed in
 * one must be changed in the other. Pointers and spans given out point into static tables and are
 * never freed by a caller.
 */
#include "app/shell/pages.hpp"

#include <algorithm>

namespace vantrel::app {

namespace {

using namespace std::string_view_literals;

// Icons: inner SVG elements drawn with strokes in a 24 by 24 view box.
constexpr std::string_view kIconDashboard =
    R"(<rect x="3" y="3" width="7" height="7" rx="1"/><rect x="14" y="3" width="7" height="7" rx="1"/>)"
    R"(<rect x="3" y="14" width="7" height="7" rx="1"/><rect x="14" y="14" width="7" height="7" rx="1"/>)";
constexpr std::string_view kIconPreviews =
    R"(<rect x="3" y="4" width="13" height="10" rx="1.5"/><rect x="8" y="10" width="13" height="10" rx="1.5"/>)";
constexpr std::string_view kIconLayouts =
    R"(<rect x="3" y="4" width="18" height="16" rx="1.5"/><path d="M3 9h18M10 9v11"/>)";
constexpr std::string_view kIconOverview =
    R"(<path d="M8 6h13M8 12h13M8 18h13"/><circle cx="4" cy="12" r="1.5"/>)";
constexpr std::string_view kIconMail =
    R"(<rect x="3" y="5" width="18" height="14" rx="1.5"/><path d="M3 7l9 6 9-6"/>)";
constexpr std::string_view kIconAccess =
    R"(<circle cx="8" cy="15" r="4"/><path d="M11 12l9-9M16 7l3 3M14 9l2 2"/>)";
constexpr std::string_view kIconFlips =
    R"(<path d="M7 20V4M3 8l4-4 4 4M17 4v16M13 16l4 4 4-4"/>)";
constexpr std::string_view kIconOrders =
    R"(<path d="M6 3h9l4 4v14H6z"/><path d="M15 3v4h4M9 11h7M9 15h7M9 19h4"/>)";
constexpr std::string_view kIconMarket =
    R"(<path d="M3 9l2-5h14l2 5M3 9h18M3 9c0 2 1.5 3 3 3s3-1 3-3c0 2 1.5 3 3 3s3-1 3-3c0 2 1.5 3 3 3s3-1 3-3"/>)"
    R"(<path d="M5 12v9h14v-9M10 21v-5h4v5"/>)";
constexpr std::string_view kIconPlex =
    R"(<path d="M12 2l8.7 5v10L12 22l-8.7-5V7z"/><path d="M10 16V8h3a2.5 2.5 0 010 5h-3"/>)";
constexpr std::string_view kIconMining =
    R"(<path d="M4 8c4-4 12-4 16 0"/><path d="M12 5l-7 16"/>)";
constexpr std::string_view kIconIndustry =
    R"(<path d="M3 21V11l5 3v-3l5 3v-3l5 3V4h3v17z"/><path d="M18 4V2"/>)";
// The `svg` delimiter is needed because the text itself holds `)"` after the rotate call, which
// would end a plain raw string there.
constexpr std::string_view kIconPi =
    R"svg(<circle cx="12" cy="12" r="5"/><ellipse cx="12" cy="12" rx="10" ry="3.5" transform="rotate(-20 12 12)"/>)svg";
constexpr std::string_view kIconLp =
    R"(<path d="M3 7h18v3a2 2 0 000 4v3H3v-3a2 2 0 000-4z"/>)"
    R"(<path d="M12 9l.9 1.8 2 .3-1.45 1.4.35 2-1.8-.95-1.8.95.35-2-1.45-1.4 2-.3z"/>)";
constexpr std::string_view kIconFinances =
    R"(<path d="M3 20h18"/><path d="M4 16l5-5 4 3 7-8"/>)";
constexpr std::string_view kIconAlts =
    R"(<circle cx="9" cy="8" r="3"/><path d="M3 20c0-3.5 2.7-6 6-6s6 2.5 6 6"/>)"
    R"(<circle cx="17" cy="9" r="2.5"/><path d="M16 14c3 0 5 2.2 5 5"/>)";
constexpr std::string_view kIconClones =
    R"(<rect x="3" y="3" width="12" height="12" rx="1.5"/><rect x="9" y="9" width="12" height="12" rx="1.5"/>)";
constexpr std::string_view kIconLibrary =
    R"(<path d="M4 4h6a2 2 0 012 2v14a2 2 0 00-2-2H4z"/><path d="M20 4h-6a2 2 0 00-2 2v14a2 2 0 012-2h6z"/>)";
constexpr std::string_view kIconAgents =
    R"(<circle cx="12" cy="8" r="4"/><path d="M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7"/>)";
constexpr std::string_view kIconFittings =
    R"(<path d="M12 2c3 3 4 7 4 11l-4 9-4-9c0-4 1-8 4-11z"/><path d="M5 13h14"/>)";
constexpr std::string_view kIconGankers =
    R"(<path d="M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z"/><path d="M9 9l6 6M15 9l-6 6"/>)";
constexpr std::string_view kIconRoutes =
    R"(<circle cx="5" cy="19" r="2"/><circle cx="19" cy="5" r="2"/><path d="M7 19h8a3 3 0 000-6H9a3 3 0 010-6h8"/>)";
constexpr std::string_view kIconMap =
    R"(<circle cx="5" cy="6" r="2"/><circle cx="19" cy="8" r="2"/><circle cx="11" cy="19" r="2"/>)"
    R"(<path d="M7 6.3l10 1.4M17.8 9.7l-5.6 7.6M6 7.8l4.2 9.4"/>)";
constexpr std::string_view kIconSearch =
    R"(<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/>)";
// The same three circles as kIconMap, without the line that joins the second and the third.
constexpr std::string_view kIconMapSection =
    R"(<circle cx="5" cy="6" r="2"/><circle cx="19" cy="8" r="2"/><circle cx="11" cy="19" r="2"/>)"
    R"(<path d="M7 6.3l10 1.4M6 7.8l4.2 9.4"/>)";
constexpr std::string_view kIconSettings =
    R"(<circle cx="12" cy="12" r="3"/>)"
    R"(<path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)";

// Section records hold spans over these lists, so the lists need static storage. The sizes are
// written out: one id too many does not compile, while one too few leaves an empty id at the end
// of the list. Each of the 24 screens stands in exactly one list.
constexpr std::array<std::string_view, 4> kCommandScreens = {"dashboard", "finances", "alts", "clones"};
constexpr std::array<std::string_view, 2> kMarketScreens = {"market", "search"};
constexpr std::array<std::string_view, 4> kTradingScreens = {"flips", "orders", "plex", "lp"};
constexpr std::array<std::string_view, 2> kIndustryScreens = {"industry", "mining"};
constexpr std::array<std::string_view, 1> kPlanetsScreens = {"pi"};
constexpr std::array<std::string_view, 4> kMapScreens = {"map", "routes", "gankers", "agents"};
constexpr std::array<std::string_view, 1> kFittingsScreens = {"fittings"};
constexpr std::array<std::string_view, 1> kLibraryScreens = {"library"};
constexpr std::array<std::string_view, 1> kMailScreens = {"mail"};
constexpr std::array<std::string_view, 4> kSettingsScreens = {"access", "previews", "layouts", "overview"};

// Builds the common record, where the title serves as the tip too and there is no tab or badge.
// Mail and orders are written out in full because mail has a tip of its own and orders has a tab
// and a badge.
constexpr Screen screen(std::string_view id, std::string_view title, std::string_view path, std::string_view icon,
                        unsigned group) {
    return Screen{id, title, title, path, icon, std::nullopt, std::nullopt, group};
}

}  // namespace

// The order counts: dashboard_pages hands it on as it stands, and screen_by_key takes the first
// match. Only flips and orders share a path, "/flips", and the `tab` value tells them apart. A new
// screen needs the array size raised here and in the header, and its id in one of the section
// lists.
const std::array<Screen, 24> SCREENS = {{
    screen("dashboard", "Fleet overview", "/", kIconDashboard, 0),
    screen("previews", "Client previews", "/previews", kIconPreviews, 0),
    screen("layouts", "Window Layouts", "/layouts", kIconLayouts, 0),
    screen("overview", "Overview", "/overview", kIconOverview, 0),
    Screen{"mail", "Mail", "EVE mail", "/mail", kIconMail, std::nullopt, std::nullopt, 0},
    screen("access", "EVE access", "/access", kIconAccess, 0),
    screen("flips", "Flip finder", "/flips", kIconFlips, 1),
    Screen{"orders", "My orders", "My orders", "/flips?tab=orders", kIconOrders, "orders"sv, "outbid"sv, 1},
    screen("market", "Market", "/market", kIconMarket, 1),
    screen("plex", "PLEX invest", "/plex", kIconPlex, 1),
    screen("mining", "Mining", "/mining", kIconMining, 1),
    screen("industry", "Industry", "/industry", kIconIndustry, 1),
    screen("pi", "Planets (PI)", "/pi", kIconPi, 1),
    screen("lp", "LP store", "/lp", kIconLp, 1),
    screen("finances", "Finances", "/finances", kIconFinances, 1),
    screen("alts", "Alts", "/alts", kIconAlts, 2),
    screen("clones", "Clones", "/clones", kIconClones, 2),
    screen("library", "Library", "/library", kIconLibrary, 2),
    screen("agents", "Agents", "/agents", kIconAgents, 2),
    screen("fittings", "Fittings", "/fittings", kIconFittings, 2),
    screen("gankers", "Gank Watch", "/gankers", kIconGankers, 3),
    screen("routes", "Routes", "/routes", kIconRoutes, 3),
    screen("map", "Chain map", "/map", kIconMap, 3),
    screen("search", "Item search", "/search", kIconSearch, 3),
}};

// Keys and screen ids are separate sets of names, although some texts, such as "market" and "map",
// occur in both. Only settings sits at the foot of the rail.
const std::array<Section, 10> SECTIONS = {{
    {"command", "Command", kIconDashboard, kCommandScreens, false},
    {"market", "Market", kIconMarket, kMarketScreens, false},
    {"trading", "Trading", kIconFlips, kTradingScreens, false},
    {"industry", "Industry", kIconIndustry, kIndustryScreens, false},
    {"planets", "Planets", kIconPi, kPlanetsScreens, false},
    {"map", "Map", kIconMapSection, kMapScreens, false},
    {"fittings", "Fittings", kIconFittings, kFittingsScreens, false},
    {"library", "Library", kIconLibrary, kLibraryScreens, false},
    {"mail", "Mail", kIconMail, kMailScreens, false},
    {"settings", "Settings", kIconSettings, kSettingsScreens, true},
}};

std::span<const Screen> dashboard_pages() { return SCREENS; }

// Without a '?', find gives npos and substr then takes the whole text. "/flips?tab=orders" gives
// "/flips". The result views the characters of `link`, so it must not outlive them.
std::string_view path_without_query(std::string_view link) { return link.substr(0, link.find('?')); }

// On "/flips", no tab selects flips, "orders" selects orders, and an unclaimed value such as "x"
// falls back to flips, so an unknown tab still finds a page.
bool screen_matches(const Screen& screen, std::string_view path, std::optional<std::string_view> tab) {
    // Only the screen's own link is cut at the query. A `path` that still carries one matches
    // nothing.
    if (path_without_query(screen.path) != path) return false;
    // A screen with a tab of its own needs that exact value; a request without a tab does not
    // select it.
    if (screen.tab) return tab && *tab == *screen.tab;
    if (!tab) return true;
    // A tab that another screen on this path claims selects that screen instead.
    return std::none_of(SCREENS.begin(), SCREENS.end(), [&](const Screen& other) {
        return other.tab && path_without_query(other.path) == path && *other.tab == *tab;
    });
}

// Null when no screen has the path. The table lets at most one screen match a given path and tab,
// so the order does not decide a result as long as that holds.
const Screen* screen_by_key(std::string_view path, std::optional<std::string_view> tab) {
    for (const auto& s : SCREENS)
        if (screen_matches(s, path, tab)) return &s;
    return nullptr;
}

const Section* section_for_screen(std::string_view screen_id) {
    // "character" is in no section list, so without this step its page would belong to no section.
    if (screen_id == "character") screen_id = "dashboard";
    for (const auto& section : SECTIONS)
        if (std::find(section.screens.begin(), section.screens.end(), screen_id) != section.screens.end()) return &section;
    return nullptr;
}

}  // namespace vantrel::app
