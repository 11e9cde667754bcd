// The frame around a page's content: the complete HTML answer of a page.
// The page handlers call shell_page_render with the content they loaded; the
// shell (rail, tabs, fleet strip, status line) takes this function's place.
#pragma once
#include "app/router.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

std::string shell_page_render(const ServerState& state, std::string_view page_key, std::string_view path,
                              std::optional<std::string_view> section_tab, std::optional<int64_t> character_id,
                              std::optional<std::string_view> character_tab, std::string_view content);

}  // namespace vantrel::app
