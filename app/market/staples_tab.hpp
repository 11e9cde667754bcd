// The Flips screen's Staples tab: the add form with its name suggestions, what
// the restock check says of every staple, and items worth keeping on buy from
// the player's last 30 days of trading. The Flips screen renders it.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "domain/finance/trade_matching.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNoStaplesRowText =
    "No staples yet. Add an item by name, or pin one of the suggestions.";
inline constexpr std::string_view kStaplesNoteText =
    "Kept on buy while the price stays within 10% of what you paid and the margin stays at least 5%. Due staples "
    "lead the trade ticket.";
inline constexpr size_t kMostStapleSuggestions = 8;

struct StapleSuggestion {
    int64_t type_id = 0;
    std::string name;   // the type id in decimal when no name is known
    double amount = 0;  // the matched trading profit of the window
    bool operator==(const StapleSuggestion&) const = default;
};

// The trade rule's suggestions, named, the first eight.
std::vector<StapleSuggestion> staple_suggestion_rows(
    const std::unordered_map<int64_t, domain::TradeTypeSummary>& ledger, const std::unordered_set<int64_t>& staples,
    const NameTable& names);

// Never fails: a failed check shows its text under the add form.
std::string render_staples_tab();

}  // namespace vantrel::app
