// The Market page's state as its query carries it: reading the query keys, the
// range's text form, and the one link builder and hidden form fields through
// which every link and GET form of the page keeps that state. The page, its
// item list, range bar, side panel and item view call them.
#pragma once
#include "app/pagekit/forms.hpp"
#include "domain/trade/market_range.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

using domain::MarketRange;

inline constexpr int32_t kDefaultRangeJumps = 10;
inline constexpr int32_t kDefaultHistoryDays = 90;

struct MarketQuery {
    std::optional<int64_t> who;       // whose location counts as here
    std::optional<int64_t> type_id;   // the chosen item
    std::optional<int64_t> hreg;      // the item view's history region
    std::string q;
    std::string cat;
    std::string grp;
    std::string view = "orders";
    MarketRange range = domain::RangeJumps{kDefaultRangeJumps};
    int32_t days = kDefaultHistoryDays;
    bool avail = true;
};

// The query as read, with what it said of the two remembered choices: an
// accepted `jumps` and `avail` (each nothing when the key was missing or refused).
struct MarketQueryRead {
    MarketQuery query;
    std::optional<MarketRange> range_asked;
    std::optional<bool> avail_asked;
};

// Values trimmed first; a key that isn't accepted falls back to its default,
// and the range and the filter to the remembered ones.
MarketQueryRead read_market_query(const QueryMap& pairs, const MarketRange& remembered_range,
                                  bool remembered_avail);

// A whole number of at least 1 as the query may write it ("+" allowed, "-",
// other characters and overflow refused). The caller trims.
std::optional<int64_t> query_positive_id(std::string_view text);

// "here", "system", the jumps in decimal, "any", the hub's name, "hubs".
std::string market_range_text(const MarketRange& range);

using QueryOverrides = std::vector<std::pair<std::string, std::string>>;

// "/market?..." of the query's pairs, the overrides moved to the end; empty
// values, `view`=orders and `days`=90 are left out, and `q` never goes in a link.
std::string market_browser_href(const MarketQuery& query, const QueryOverrides& overrides = {});

// One hidden input per pair of the page's own link, but the keys a form sets itself.
std::string hidden_query_fields(const MarketQuery& query, std::span<const std::string_view> leave_out);

// Form decoding: "+" is a blank, "%" and two hex digits a byte, any other "%"
// stays; invalid UTF-8 becomes U+FFFD.
std::string decode_query_value(std::string_view text);

}  // namespace vantrel::app
