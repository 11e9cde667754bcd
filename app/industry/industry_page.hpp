// The industry screen: the tab bar with the scan's status and Rescan, the choice
// of tab from the query, and the tab's content from the feature that owns it.
// The screen table renders it for "industry"; the tab owners register their
// bodies here.
#pragma once
#include "app/industry/industry_state.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// What a tab body may read: the selection of the query and the scan the bar
// was built from (null before the first good scan).
struct IndustryTabRequest {
    std::optional<int64_t> type_id;
    std::optional<int64_t> project;
    std::shared_ptr<const IndustryScan> scan;
};
using IndustryTabBody = std::function<std::string(const IndustryTabRequest&)>;

// The parts of the page other features draw; each is a plain panel until its owner registers.
enum class IndustryPart { Projects, Jobs, Blueprints, Research, Make, Invent, Ledger, Settings, Count };
// Registers (or with an empty function removes) a part's body.
void set_industry_part(IndustryPart part, IndustryTabBody body);

inline constexpr std::string_view kNoScanYetText =
    "No scan yet: Rescan reads prices and your pilots (about a minute).";

// The tab key that `tab` selects: a key or alias as it is, anything else
// "ideas" with a type and "projects" without.
std::string_view industry_tab_key(std::string_view tab, bool has_type_id);

// The whole screen; never fails.
std::string render_industry_page(std::string_view tab, std::optional<int64_t> type_id, std::optional<int64_t> p,
                                 std::string_view note);

}  // namespace vantrel::app
