// The dashboard's fixed page table (SCREENS, 24 screens) and rail sections
// (SECTIONS, 10), with the lookups that tie a request to its screen and a screen to
// its section. Read by the router, the page handler, the shell and `vantrel screens`.
#pragma once
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::app {

struct Screen {
    std::string_view id;      // unique key, passed around by the handler and the shell
    std::string_view title;   // page title and top bar heading
    std::string_view tip;     // label in the command palette and on the section tab
    std::string_view path;    // the link that opens it; may carry a query
    std::string_view icon;    // SVG inner elements, strokes in a 24 by 24 view box
    std::optional<std::string_view> tab;     // `tab` query value that selects it on a shared path
    std::optional<std::string_view> badge;   // indicator the entry carries
    unsigned group = 0;       // 0 to 3, carried into the shell's list of screens
};

struct Section {
    std::string_view key;
    std::string_view label;
    std::string_view icon;
    std::span<const std::string_view> screens;   // first one is where the rail entry leads
    bool bottom = false;                         // sits at the foot of the rail
};

extern const std::array<Screen, 24> SCREENS;
extern const std::array<Section, 10> SECTIONS;

// The page table in navigation order (the same records as SCREENS).
std::span<const Screen> dashboard_pages();

// The text before the first '?', or all of it.
std::string_view path_without_query(std::string_view link);

// `path` is the request path without its query; `tab` the request's `tab` value.
bool screen_matches(const Screen& screen, std::string_view path, std::optional<std::string_view> tab);
const Screen* screen_by_key(std::string_view path, std::optional<std::string_view> tab);

// The section holding the screen; "character" belongs to `command`; unknown ids to none.
const Section* section_for_screen(std::string_view screen_id);

}  // namespace vantrel::app
