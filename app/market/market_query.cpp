/*
 * Turns the Market page's query pairs into a typed state and writes that state back out as links
 * and hidden form inputs. Reading trims each value and checks it, and what is refused falls back
 * to a default or to the remembered choice. Writing goes through one builder: the hidden inputs
 * are cut out of the finished link, so links and forms leave out the same defaults. Whatever the
 * writer omits must therefore be what the reader assumes when the key is missing.
 */
#include "app/market/market_query.hpp"

#include "app/pagekit/format.hpp"
#include "base/ascii.hpp"
#include "base/encoding.hpp"
#include "domain/trade/trade_hubs.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

std::string trimmed(const QueryMap& pairs, std::string_view key) {
    auto it = pairs.find(key);
    return it == pairs.end() ? std::string{} : std::string(ascii_trim(it->second));
}

std::optional<int64_t> id_of(const QueryMap& pairs, std::string_view key) {
    return query_positive_id(trimmed(pairs, key));
}

}  // namespace

// Zero is refused along with negatives, so "0" and "-5" both read as no id, just like an empty or
// missing value.
std::optional<int64_t> query_positive_id(std::string_view text) {
    if (text.empty() || text.front() == '-') return std::nullopt;
    auto n = parse_decimal_i64(text);
    if (!n || *n < 1) return std::nullopt;
    return n;
}

MarketQueryRead read_market_query(const QueryMap& pairs, const MarketRange& remembered_range,
                                  bool remembered_avail) {
    MarketQueryRead out;
    MarketQuery& q = out.query;
    q.who = id_of(pairs, "who");
    q.type_id = id_of(pairs, "type_id");
    q.hreg = id_of(pairs, "hreg");
    q.q = trimmed(pairs, "q");
    q.cat = trimmed(pairs, "cat");
    q.grp = trimmed(pairs, "grp");
    const std::string view = trimmed(pairs, "view");
    if (view == "hubs" || view == "history") q.view = view;
    const std::string days = trimmed(pairs, "days");
    // The text is compared, not parsed: "14" or "07" matches nothing and leaves the default of 90
    // days.
    if (days == "7") q.days = 7;
    else if (days == "30") q.days = 30;
    else if (days == "365") q.days = 365;
    out.range_asked = domain::parse_market_range(trimmed(pairs, "jumps"));
    // The page uses the remembered range when the key is missing or refused, while range_asked
    // stays empty, so a caller can tell a fallback from a real choice.
    q.range = out.range_asked.value_or(remembered_range);
    const std::string avail = trimmed(pairs, "avail");
    if (avail == "0" || avail == "1") out.avail_asked = avail == "1";
    q.avail = out.avail_asked.value_or(remembered_avail);
    return out;
}

std::string market_range_text(const MarketRange& range) {
    struct Text {
        std::string operator()(const domain::RangeHere&) const { return "here"; }
        std::string operator()(const domain::RangeJumps& r) const {
            // Zero jumps has its own word: RangeJumps{0} gives "system", RangeJumps{10} gives
            // "10".
            return r.jumps == 0 ? std::string("system") : std::to_string(r.jumps);
        }
        std::string operator()(const domain::RangeAnywhere&) const { return "any"; }
        std::string operator()(const domain::RangeHub& r) const {
            return std::string(domain::trade_hub_by_station(r.station_id).name);
        }
        std::string operator()(const domain::RangeHubs&) const { return "hubs"; }
    };
    return std::visit(Text{}, range);
}

std::string market_browser_href(const MarketQuery& query, const QueryOverrides& overrides) {
    auto id_text = [](const std::optional<int64_t>& id) { return id ? std::to_string(*id) : std::string{}; };
    // The range and the filter are written even at their default values, because a missing key
    // would be read back as the remembered choice instead of this query's.
    QueryOverrides pairs = {
        {"who", id_text(query.who)},
        {"jumps", market_range_text(query.range)},
        {"type_id", id_text(query.type_id)},
        {"cat", query.cat},
        {"grp", query.grp},
        {"view", query.view},
        {"days", std::to_string(query.days)},
        {"hreg", id_text(query.hreg)},
        {"avail", query.avail ? "1" : "0"},
    };
    // An override replaces the pair of the same key, and the last one wins if a key comes twice.
    // An empty value removes the key from the link, since the loop below skips empty ones.
    for (const auto& o : overrides) {
        std::erase_if(pairs, [&](const auto& p) { return p.first == o.first; });
        pairs.push_back(o);
    }
    std::string out = "/market?";
    bool first = true;
    for (const auto& [key, value] : pairs) {
        // The search text belongs to the search form alone.
        if (key == "q" || value.empty()) continue;
        if (key == "view" && value == "orders") continue;
        if (key == "days" && value == "90") continue;
        if (!first) out += '&';
        first = false;
        out += key;
        out += '=';
        // Only the value is encoded, so the key of an override has to be a plain name that can
        // stand in a URL as it is.
        out += url_encode(value);
    }
    return out;
}

std::string hidden_query_fields(const MarketQuery& query, std::span<const std::string_view> leave_out) {
    const std::string href = market_browser_href(query);
    const auto mark = href.find('?');
    if (mark == std::string::npos) return {};
    std::string_view rest = std::string_view(href).substr(mark + 1);
    std::string out;
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = piece.substr(0, eq);
        if (std::ranges::find(leave_out, key) != leave_out.end()) continue;
        // The value is still URL-encoded here and the browser encodes it again on submit. Without
        // decoding, "&" would sit in the input as "%26" and be sent as "%2526".
        out += fmt::format(R"(<input type="hidden" name="{}" value="{}">)", html_escape(key),
                           html_escape(decode_query_value(piece.substr(eq + 1))));
    }
    return out;
}

std::string decode_query_value(std::string_view text) { return form_value_decode(text); }

}  // namespace vantrel::app
