// The Invent T2 tab of the industry page: the costing's state line, the summary
// that explains the model, the profitable inventions for the pilots and those
// that would pay once a pilot trains. The industry page draws it as its invent part.
#pragma once
#include "app/industry/invention_state.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kInventionRowsShown = 100;
inline constexpr size_t kTrainingRowsShown = 40;
inline constexpr std::string_view kCostingInventionLine = "<p class=\"muted\">Costing invention…</p>";
inline constexpr std::string_view kInventionWaitingPanel =
    "<section class=\"panel\"><div class=\"body\"><p>Invention is costed after each Industry scan. Rescan starts "
    "one.</p></div></section>";
inline constexpr std::string_view kNothingToInventRow =
    "<tr><td colspan=\"11\" class=\"muted\">Nothing profitable to invent with your pilots' skills right now. See "
    "what's worth training for below.</td></tr>";

// The tab from a copy of the state (the benchmark and render_invention_rows).
std::string invention_tab_html(const InventionStateFields& state);

// The tab, drawn under the invention lock; it never takes the industry lock.
std::string render_invention_rows();

// Registers the tab as the industry page's invent part.
void install_invention_tab();

}  // namespace vantrel::app
