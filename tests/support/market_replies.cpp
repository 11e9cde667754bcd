/*
 * Makes canned market replies and reads request queries for the fakes' handlers. The books and
 * histories are built as JSON text and registered as fixed replies, one pair of routes per trade
 * hub.
 */
#include "tests/support/market_replies.hpp"

#include "domain/trade/dates.hpp"
#include "domain/trade/trade_hubs.hpp"
#include "tests/support/kept_reply.hpp"

#include <fmt/format.h>

namespace vantrel::test {

// Expires equals Date, which leaves the reply a lifetime of zero seconds.
FakeReply expired_json(int status, std::string body) {
    return FakeReply::json(status, std::move(body))
        .with_header("Date", "Thu, 31 Dec 2026 10:00:00 GMT")
        .with_header("Expires", "Thu, 31 Dec 2026 10:00:00 GMT");
}

// Compares whole keys, pair by pair: for "page" in "type_id=34&page=2" the first pair fails and
// the second gives "2". The first match wins, "page=" gives an empty value rather than `missing`,
// and nothing is percent-decoded.
std::string query_value(const FakeRequest& req, std::string_view key, std::string missing) {
    const std::string& q = req.query;
    for (size_t at = 0; at <= q.size();) {
        size_t end = q.find('&', at);
        if (end == std::string::npos) end = q.size();
        const std::string_view pair = std::string_view(q).substr(at, end - at);
        if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
            return std::string(pair.substr(key.size() + 1));
        at = end + 1;
    }
    return missing;
}

void reply_hub_books_and_histories(HttpFake& esi, double now) {
    const std::string today = domain::date_text(static_cast<int64_t>(now));
    std::string days = "[";
    // Oldest day first, ending today: volume falls from 499 to 100 while the average cycles
    // through 10 to 14.
    for (int d = 399; d >= 0; --d)
        days += fmt::format(R"({}{{"date":"{}","average":{},"volume":{},"lowest":9,"highest":12}})",
                            d == 399 ? "" : ",", domain::date_minus_days(today, d), 10 + d % 5, 100 + d);
    days += "]";
    for (const auto& hub : domain::kTradeHubs) {
        std::string orders = "[";
        // Even i sells and odd i buys, so sells run 5, 7 to 43 and buys 6, 8 to 44.
        for (int i = 0; i < 40; ++i)
            orders += fmt::format(R"({}{{"order_id":{},"type_id":34,"price":{},"volume_remain":9,)"
                                  R"("location_id":{},"is_buy_order":{}}})",
                                  i ? "," : "", 100 + i, 5.0 + i, hub.station_id, i % 2 ? "true" : "false");
        esi.reply("GET", fmt::format("/markets/{}/orders", hub.region_id), kept_json(orders + "]"));
        esi.reply("GET", fmt::format("/markets/{}/history", hub.region_id), kept_json(days));
    }
}

}  // namespace vantrel::test
