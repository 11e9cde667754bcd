#include "app/market/market_history.hpp"

#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace vantrel::app {

using domain::trade::BookOrder;
using domain::trade::HistoryDay;

std::optional<BookOrder> market_order_from_json(const boost::json::value& element) {
    BookOrder o;
    if (const auto* issued = json_member(element, "issued"); issued && issued->is_string())
        o.issued = std::string(issued->as_string());
    o.order_id = json_i64_or_zero(element, "order_id");
    o.type_id = json_i64_or_zero(element, "type_id");
    if (o.order_id == 0 || o.type_id == 0) return std::nullopt;
    o.price = json_f64_or(element, "price", 0);
    o.volume_remain = json_i64_or_zero(element, "volume_remain");
    o.location_id = json_i64_or_zero(element, "location_id");
    const auto* buy = json_member(element, "is_buy_order");
    o.is_buy_order = buy && json_flag(*buy);
    return o;
}

std::vector<HistoryDay> collect_history_days(const boost::json::value& reply) {
    std::vector<HistoryDay> days;
    const auto* list = reply.if_array();
    if (!list) return days;
    days.reserve(list->size());
    for (const auto& e : *list) {
        days.push_back({.date = json_string_or_empty(e, "date"),
                        .average = json_f64_or(e, "average", 0),
                        .volume = json_f64_or(e, "volume", 0),
                        .highest = json_f64_or(e, "highest", 0),
                        .lowest = json_f64_or(e, "lowest", 0)});
    }
    return days;
}

std::string history_cache_key(int64_t region_id, int64_t type_id) {
    if (region_id == kForgeRegionId) return fmt::format("history:{}", type_id);
    return fmt::format("history:{}:{}", region_id, type_id);
}

std::vector<HistoryDay> market_history_fetch(const core::StaticCache& cache, const core::EsiClient& client,
                                             int64_t region_id, int64_t type_id) {
    const std::string key = history_cache_key(region_id, type_id);
    if (auto stored = core::ttl_get(cache, key); stored && *stored) return collect_history_days(**stored);
    auto reply = core::esi_get(client, fmt::format("/markets/{}/history", region_id),
                               {{"type_id", std::to_string(type_id)}});
    if (reply) {
        (void)core::ttl_put(cache, key, *reply, kHistorySeconds);
        return collect_history_days(*reply);
    }
    if (reply.error().status == 404) (void)core::ttl_put(cache, key, boost::json::array{}, kUnknownHistorySeconds);
    return {};
}

std::string history_progress_text(size_t index, size_t count) {
    return fmt::format("Checking how fast items sell\u2026 {} / {}", index, count);
}

std::optional<size_t> take_next_index(std::mutex& lock, size_t& next, size_t count) {
    std::scoped_lock hold(lock);
    const size_t index = next++;
    if (index >= count) return std::nullopt;
    return index;
}

void history_reader(HistoryReadWork& work) {
    auto client = core::esi_client();
    if (!client) return;
    const core::StaticCache cache = core::open_static_cache();
    // The ESI clock, so that the day matches the cache's idea of now.
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    const size_t count = work.type_ids.size();
    while (const auto taken = take_next_index(work.index_lock, work.next_index, count)) {
        const size_t index = *taken;
        const int64_t type_id = work.type_ids[index];
        const auto days = market_history_fetch(cache, *client, work.region_id, type_id);
        auto stats = domain::trade::history_stats(days, kHistoryWindowDays, today);
        {
            std::scoped_lock hold(work.result_lock);
            work.results[type_id] = std::move(stats);
        }
        if (index % 100 == 0 && work.set_status) work.set_status(history_progress_text(index, count));
    }
}

namespace {

// An optional sign and decimal digits, all of them.
std::optional<int64_t> whole_number(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t v = 0;
    const char* from = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(from, text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

std::vector<CachedHistory> ttl_cache_prefix_get(const domain::TradeHub& hub) {
    std::vector<CachedHistory> out;
    auto db = core::open_connection(core::open_static_cache().path);
    if (!db) return out;
    const bool forge = hub.region_id == kForgeRegionId;
    const std::string prefix = forge ? std::string("history:") : fmt::format("history:{}:", hub.region_id);
    auto st = db->prepare("SELECT key, body FROM ttl WHERE key LIKE ?1 || '%' AND expires > ?2");
    if (!st) return out;
    st->bind(1, prefix).bind(2, core::esi_now() - kStaleHistorySeconds);
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    for (;;) {
        auto row = st->step();
        if (!row) return {};
        if (!*row) break;
        const std::string key = st->col_text(0);
        if (!key.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(key).substr(prefix.size());
        const auto type_id = whole_number(rest);
        if (!type_id) continue;   // also another region's entry under The Forge's prefix
        boost::system::error_code ec;
        const boost::json::value body = boost::json::parse(st->col_text(1), ec);
        if (ec) continue;
        const auto days = collect_history_days(body);
        if (auto s = domain::trade::history_stats(days, kHistoryWindowDays, today))
            out.push_back({.type_id = *type_id, .volume_per_day = s->daily_volume, .vwap = s->vwap});
    }
    return out;
}

}  // namespace vantrel::app
