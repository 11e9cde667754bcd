/*
 * Turns two typed percentages into one stored setting. Both are parsed before the write, so a bad
 * sales tax also keeps a good broker fee from being stored, and the market worker is called on
 * only after the write has succeeded.
 */
#include "app/market/trader_fee_form.hpp"

#include "app/market/market_worker.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/db/settings.hpp"
#include "core/db/db.hpp"

#include <boost/json/object.hpp>

#include <cmath>

namespace vantrel::app {

std::string fee_percent_refusal(std::string_view label) {
    return std::string(label) + " should be a percentage between 0 and 50, or empty.";
}

std::expected<std::optional<double>, std::string> parse_fee_percent(std::string_view label, std::string_view text) {
    std::string_view t = trim_white_space(text);
    while (!t.empty() && t.back() == '%') t.remove_suffix(1);
    // Trimmed again for a space before the sign: "3,5 %" becomes "3,5 ", then "3,5", and is read
    // as 3.5. A lone "%" counts as empty.
    t = trim_white_space(t);
    if (t.empty()) return std::optional<double>{};
    std::string dotted(t);
    for (char& c : dotted)
        if (c == ',') c = '.';
    auto value = parse_decimal_f64(dotted);
    // NaN would pass both comparisons, so the finite test has to stay. The bounds 0 and 50
    // themselves are accepted.
    if (!value || !std::isfinite(*value) || *value < 0 || *value > 50)
        return std::unexpected(fee_percent_refusal(label));
    return std::optional<double>{*value};
}

std::expected<std::string, std::string> save_trader_fees(std::string_view broker_text, std::string_view tax_text) {
    auto broker = parse_fee_percent(kBrokerFeeLabel, broker_text);
    if (!broker) return std::unexpected(std::move(broker.error()));
    auto tax = parse_fee_percent(kSalesTaxLabel, tax_text);
    if (!tax) return std::unexpected(std::move(tax.error()));
    boost::json::object figures;
    // An empty field is left out, not stored as 0, which lets trader_fees fill it from elsewhere;
    // a typed 0 is a real fee of nothing.
    if (*broker) figures["broker_pct"] = **broker;
    if (*tax) figures["sales_tax_pct"] = **tax;
    if (auto stored = core::setting_set(core::db_path(), "trader_fees", figures); !stored)
        return std::unexpected(std::move(stored.error().text));
    // Comes after the write so that a scan started here can find the new figures.
    ensure_market_worker();
    return std::string(*broker || *tax ? kFeesSavedText : kFeesFollowSkillsText);
}

}  // namespace vantrel::app
