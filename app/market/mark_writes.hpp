// Writing the player's marks (`flips_placed`, `sell_listed`, `orders_modified`)
// under one process-wide marks lock: a new mark, the mark buttons' answer, and
// taking marks back. The mark routes call these; the ticket's Next will too.
#pragma once
#include "base/result.hpp"
#include "core/storage/config.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::app {

inline constexpr std::string_view kNoTypeText = "That item has no type.";
inline constexpr std::string_view kNoOrderIdText = "That order has no id.";
inline constexpr std::string_view kUnknownMarkText = "Unknown mark.";
inline constexpr std::string_view kMarkedOrderedText = "Marked ordered. It stays hidden until your orders update.";
inline constexpr std::string_view kMarkedRepricedText =
    "Marked re-priced. It stays quiet until the market data catches up.";

// What one mark is made of.
struct MarkRecord {
    std::optional<double> price;
    std::string key;       // the re-priced order's id in decimal
    std::string pilot;
    int64_t type_id = 0;
};

// "buy" marks `flips_placed` under the type id, "sell" `sell_listed` under
// "{pilot}:{type id}", any other word `orders_modified` under the key. Members
// past their window are dropped on the way. A setting that can't be read (not a
// missing row or a value of another form) is left alone and the failure returned,
// so one busy read never wipes the other marks.
Status record_market_mark(std::string_view kind, const MarkRecord& record, double now = core::unix_now_f64());

// The mark buttons' answer for the kinds "buy" and "modify": (done, text for the player). A failed write answers
// the settings store's text: the row must not vanish when its mark wasn't kept.
std::pair<bool, std::string> market_mark_action(std::string_view kind, std::string_view pilot, int64_t type_id,
                                                int64_t order_id, double price,
                                                double now = core::unix_now_f64());

// An order id above 0 drops that re-priced mark; otherwise `flips_placed` is
// emptied. True when the setting was written.
bool clear_market_mark(int64_t order_id);

}  // namespace vantrel::app
