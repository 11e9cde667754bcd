// What one in-game notification means to the player: a readable title, its
// category, the ISK amount it carries and the ids its text names, each with a
// label. Table-driven and pure; the character page's Alerts tab calls it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct NoticeInfo {
    bool has_amount = false;
    double amount = 0;   // meaningful only with has_amount
    std::string title;
    // (label, id) in reference-table order, then line order; no id twice.
    std::vector<std::pair<std::string_view, int64_t>> references;
    std::string_view category;
};

// Never fails: an unknown type gets a title made from its name and "Other".
NoticeInfo notification_type_category(std::string_view type_name, std::string_view text);

}  // namespace vantrel::domain
