// The planetary-industry page /pi: the view tabs, the scan status, the restart
// and plan-check sections, the money part and the settings, rendered from the
// views the background worker left. add_pi_screen puts it in the screen table.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/planetary/pi_report.hpp"
#include "app/planetary/pi_settings.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kPiNoScanYetText =
    "<span class=\"muted\">No scan yet: Rescan reads the planets, recipes and trade hub prices.</span>";
inline constexpr std::string_view kPiNoSystemPanel =
    "<section class=\"panel pi-sec\"><p class=\"summary\">No PI system yet. Type the system you want to plan in (Add "
    "system, above): every pilot is planned there, and you can add more later.</p></section>";
inline constexpr std::string_view kPiAllViewLabel = "All my PI systems";

// The page body for the query's view value and note (both trimmed here); never fails.
std::string render_pi_screen(const std::optional<std::string>& view, std::string_view note);

// `<a class="tab{ on}" href="/pi?view={value}">{label}</a>`, value and label escaped.
std::string pi_view_tab(std::string_view value, std::string_view label, bool active);

// The per-system table rows: saved systems, then the other stored terms, then one empty row.
std::string pi_system_terms_rows(const PiSettings& settings);

// Registers the screen "pi"; it shows its own note.
void add_pi_screen(ScreenTable& screens);

// Tests: what renders the Money part (render_pi_report when empty).
using PiMoneyRenderer = std::function<std::string(const PiReport&, const PiSettings&)>;
void set_pi_money_renderer_for_tests(PiMoneyRenderer renderer);

}  // namespace vantrel::app
