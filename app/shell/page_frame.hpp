// The shell around a page's content: shell_page_render gathers what the one
// template "shell.html" shows around it (rail, section tabs, fleet strip, pilot
// tabs, top bar counts, status bar notes and the page data block) and answers the
// finished document. Every handler that answers a full page calls it. The support
// side tells it whom the donate button names.
#pragma once
#include "app/server/http.hpp"
#include "app/server/router.hpp"
#include "app/shell/templates.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

struct PageContent;   // app/pagekit/page_loader.hpp

struct CharacterTab {
    std::string_view id;
    std::string_view label;
};
// The pilot tabs of the character pages, in order.
extern const std::array<CharacterTab, 8> CHARACTER_TABS;

struct ShellAction {
    std::string_view id, label, method, path;
};
// What the shell script may do, with the address each action posts to.
extern const std::array<ShellAction, 8> SHELL_ACTIONS;

inline constexpr std::string_view kLoginTitle = "Add a character";
inline constexpr std::string_view kCharacterTitle = "Character";
inline constexpr std::string_view kTemplateFailurePrefix = "template: ";

// The support character whose name the donate button and card show, asked again
// for every page; none (and no reader) shows neither.
using SupportNameReader = std::function<std::optional<std::string>()>;
void set_support_name_reader(SupportNameReader read);

// Everything the template reads, for the page being answered.
TemplateContext shell_context(std::string_view page_key, std::string_view path,
                              std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                              std::optional<std::string_view> character_tab, std::string_view content);
// The same for a loader's content in its parts, joined straight into the answer.
Response shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                           std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                           std::optional<std::string_view> character_tab, const PageContent& content);

// 200 with the HTML and Cache-Control "no-cache"; 500 "template: {error}" in plain
// text when the template is missing or does not render (no partial page).
// `path` is the request path without its query, `tab` the request's `tab` value.
Response shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                           std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                           std::optional<std::string_view> character_tab, std::string_view content);
// The same for a loader's content in its parts, joined straight into the answer.
Response shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                           std::optional<std::string_view> tab, std::optional<int64_t> character_id,
                           std::optional<std::string_view> character_tab, const PageContent& content);

}  // namespace vantrel::app
