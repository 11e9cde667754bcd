// The trader fees form of the flip finder: reading a typed percentage and saving
// the typed broker fee and sales tax as the setting `trader_fees`, which starts
// a new flip scan. The route POST /flips/fees calls save_trader_fees.
#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kFeesSavedText = "Your fees are saved. Rescanning.";
inline constexpr std::string_view kFeesFollowSkillsText = "Fees follow your trader's skills and standings. Rescanning.";
inline constexpr std::string_view kBrokerFeeLabel = "Broker fee";
inline constexpr std::string_view kSalesTaxLabel = "Sales tax";

// The refusal of a typed figure: the label, then " should be a percentage between 0 and 50, or empty.".
std::string fee_percent_refusal(std::string_view label);

// A typed percentage: trimmed, any trailing "%" signs dropped, a decimal comma
// read as a point. Nothing for an empty field (the figure follows the skills);
// the refusal for anything that is not a number from 0 to 50.
std::expected<std::optional<double>, std::string> parse_fee_percent(std::string_view label, std::string_view text);

// Stores the figures given (the empty object when neither is) and starts the
// flip scan. The note for the player, or the first refusal (the broker fee is
// read first) or the settings store's error; nothing is stored on a refusal.
std::expected<std::string, std::string> save_trader_fees(std::string_view broker_text, std::string_view tax_text);

}  // namespace vantrel::app
