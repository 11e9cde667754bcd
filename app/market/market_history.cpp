/*
 * Reads the daily price history of items, from the cache where possible and from ESI otherwise,
 * and boils it down to sales statistics. Scans run the reader function over a shared work object:
 * it takes the next index under one lock, fetches or reuses the statistics, and stores them under
 * another. Statistics already worked out are remembered for the life of the process, tied to the
 * cache's generation, the day and the entry's expiry. A separate query collects statistics for a
 * whole hub from the cache alone, relying on the same key format.
 */
#include "app/market/market_history.hpp"

#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace vantrel::app {

using domain::trade::BookOrder;
using domain::trade::HistoryDay;

// An order without an order id or a type id is refused, as 0 means missing for both. Other absent
// members become 0, empty or false, so the caller gets an order with gaps.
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
    // Without the flag the order counts as a sell order.
    o.is_buy_order = buy && json_flag(*buy);
    return o;
}

// Anything but an array gives no days. An element that lacks members still becomes a day, with an
// empty date or zeros, so the result is as long as the array and in its order.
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

// Type 34 is "history:34" in The Forge and "history:10000043:34" in region 10000043. The cache
// query further down builds its prefixes from this format, so both have to change together, and
// entries stored under an old format would no longer be found.
std::string history_cache_key(int64_t region_id, int64_t type_id) {
    if (region_id == kForgeRegionId) return fmt::format("history:{}", type_id);
    return fmt::format("history:{}:{}", region_id, type_id);
}

namespace {

struct FetchedHistory {
    std::vector<HistoryDay> days;
    std::optional<double> expires;   // until when the cache holds these days; none when it doesn't
};

FetchedHistory fetch_history(const core::StaticCache& cache, const core::EsiClient& client, int64_t region_id,
                             int64_t type_id) {
    const std::string key = history_cache_key(region_id, type_id);
    // A cached entry saves the request. A failed cache read counts as a miss and goes on to ESI.
    if (auto stored = core::ttl_get_entry(cache, key); stored && *stored)
        return {collect_history_days(core::esi_parse_body((*stored)->body)), (*stored)->expires};
    auto reply = core::esi_get(client, fmt::format("/markets/{}/history", region_id),
                               {{"type_id", std::to_string(type_id)}});
    // Taken before the write, which counts its lifetime from a moment later.
    const double now = core::esi_now();
    if (reply) {
        // If the write fails the days are still good for this caller, but without an expiry the
        // reader won't remember statistics made from them.
        const bool kept = core::ttl_put(cache, key, *reply, kHistorySeconds).has_value();
        return {collect_history_days(*reply), kept ? std::optional(now + kHistorySeconds) : std::nullopt};
    }
    // An unknown item is cached as an empty array, so asking again within that time costs no
    // request. Other errors cache nothing and the next call tries again.
    if (reply.error().status == 404 &&
        core::ttl_put(cache, key, boost::json::array{}, kUnknownHistorySeconds).has_value())
        return {{}, now + kUnknownHistorySeconds};
    // A failed request looks like an item without sales to anyone who reads just the days; the
    // absent expiry is the difference.
    return {};
}

// What the scans worked out of each cached history, with the entry's expiry and
// the cache's generation when it was read: a rescan reads again only the
// histories that expired or changed, not some 150 MB of cached replies.
struct KeptStats {
    double expires = 0;
    // 0 marks an unusable generation: statistics with it are neither stored nor looked up.
    uint64_t generation = 0;
    // The statistics cover a window of days counted back from this date, so they are worked out
    // anew when the day changes.
    std::string today;
    std::optional<domain::trade::HistoryStats> stats;
};
constexpr size_t kMostKeptStats = 20'000;

struct KeptStatsTable {
    std::mutex mu;
    std::unordered_map<std::string, KeptStats> by_key;
};

KeptStatsTable& kept_stats() {
    static KeptStatsTable* t = new KeptStatsTable;
    return *t;
}

// Only an untracked thread (a scan) uses them: a page must see, and note, the
// entry it rests on.
std::optional<std::optional<domain::trade::HistoryStats>> kept_stats_of(const std::string& key, uint64_t generation,
                                                                        const std::string& today) {
    if (generation == 0 || core::track_is_active()) return std::nullopt;
    auto& t = kept_stats();
    std::scoped_lock hold(t.mu);
    auto it = t.by_key.find(key);
    if (it == t.by_key.end() || it->second.generation != generation || it->second.today != today ||
        !(it->second.expires > core::esi_now()))
        return std::nullopt;
    // The return type adds a second optional: an empty outer one means nothing usable was kept,
    // while an empty inner one is a remembered answer that this history gives no statistics.
    return it->second.stats;
}

void keep_stats(const std::string& key, KeptStats kept) {
    if (kept.generation == 0) return;
    auto& t = kept_stats();
    std::scoped_lock hold(t.mu);
    // A new key arriving at a full table of 20000 empties it first, which bounds the memory
    // without tracking age. Replacing a key that is already there clears nothing. What is lost can
    // be worked out again from the histories.
    if (t.by_key.size() >= kMostKeptStats && !t.by_key.contains(key)) t.by_key.clear();
    t.by_key.insert_or_assign(key, std::move(kept));
}

}  // namespace

std::vector<HistoryDay> market_history_fetch(const core::StaticCache& cache, const core::EsiClient& client,
                                             int64_t region_id, int64_t type_id) {
    return fetch_history(cache, client, region_id, type_id).days;
}

std::string history_progress_text(size_t index, size_t count) {
    return fmt::format("Checking how fast items sell\u2026 {} / {}", index, count);
}

// Hands each index out once, however many threads ask: with a count of 3 the callers get 0, 1, 2
// and then nothing. The counter keeps rising past the count, so it doesn't tell how many items
// were done.
std::optional<size_t> take_next_index(std::mutex& lock, size_t& next, size_t count) {
    std::scoped_lock hold(lock);
    const size_t index = next++;
    if (index >= count) return std::nullopt;
    return index;
}

// Several threads may run this on one work object, since each opens its own client and cache and
// shares only the index, the results and the status callback. If no client can be had it returns
// without taking an index, leaving the work to other readers.
void history_reader(HistoryReadWork& work) {
    auto client = core::esi_client();
    if (!client) return;
    const core::StaticCache cache = core::open_static_cache();
    // The ESI clock, so that the day matches the cache's idea of now.
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    // Read once, before any history. If the generation changes during the run, statistics kept by
    // this run no longer match for later readers and are worked out again.
    const uint64_t generation = core::static_cache_generation(cache);
    const size_t count = work.type_ids.size();
    while (const auto taken = take_next_index(work.index_lock, work.next_index, count)) {
        const size_t index = *taken;
        const int64_t type_id = work.type_ids[index];
        const std::string key = history_cache_key(work.region_id, type_id);
        std::optional<domain::trade::HistoryStats> stats;
        if (auto kept = kept_stats_of(key, generation, today)) {
            stats = std::move(*kept);
        } else {
            const auto fetched = fetch_history(cache, *client, work.region_id, type_id);
            // After a failed fetch this works on an empty list, and its result is stored for the
            // type like any other.
            stats = domain::trade::history_stats(fetched.days, kHistoryWindowDays, today);
            if (fetched.expires) keep_stats(key, {*fetched.expires, generation, today, stats});
        }
        {
            // The lock covers only the store, so requests and calculations of different threads
            // run side by side.
            std::scoped_lock hold(work.result_lock);
            work.results[type_id] = std::move(stats);
        }
        // 250 types report at 0, 100 and 200, with no closing report at 250. The callback runs on
        // whichever thread took that index and with neither lock held, so it must cope with calls
        // from several threads.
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
    // from_chars accepts a minus but not a plus, so a leading plus is stepped over: "+34" reads as
    // 34. Looking at the first character is allowed because empty text was refused above.
    const char* from = text.data() + (text[0] == '+' ? 1 : 0);
    auto [end, ec] = std::from_chars(from, text.data() + text.size(), v);
    // Digits alone don't guarantee a fit: a number beyond 64 bits is reported as out of range and
    // refused.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

// Makes no requests, so types whose history isn't in the cache are simply absent from the list.
std::vector<CachedHistory> ttl_cache_prefix_get(const domain::TradeHub& hub) {
    std::vector<CachedHistory> out;
    auto db = core::open_connection(core::open_static_cache().path);
    if (!db) return out;
    const bool forge = hub.region_id == kForgeRegionId;
    // The Forge's prefix is also the start of the other regions' keys, so its query returns their
    // rows as well and the number check below has to sort them out.
    const std::string prefix = forge ? std::string("history:") : fmt::format("history:{}:", hub.region_id);
    auto st = db->prepare("SELECT key, body FROM ttl WHERE key LIKE ?1 || '%' AND expires > ?2");
    if (!st) return out;
    // Moving the limit into the past lets entries count for a while after they expire.
    st->bind(1, prefix).bind(2, core::esi_now() - kStaleHistorySeconds);
    const std::string today = domain::date_text(static_cast<int64_t>(core::esi_now()));
    for (;;) {
        auto row = st->step();
        // An error partway discards the rows gathered so far, so the caller gets either the full
        // list or none.
        if (!row) return {};
        if (!*row) break;
        const std::string key = st->col_text(0);
        // LIKE in SQLite ignores the case of ASCII letters by default; this check is exact.
        if (!key.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(key).substr(prefix.size());
        // For The Forge, "history:34" leaves "34", which is a type, while "history:10000043:34"
        // leaves "10000043:34", which the colon disqualifies.
        const auto type_id = whole_number(rest);
        if (!type_id) continue;   // also another region's entry under The Forge's prefix
        boost::system::error_code ec;
        const boost::json::value body = boost::json::parse(st->col_text(1), ec);
        // A body that doesn't parse costs only its own row.
        if (ec) continue;
        const auto days = collect_history_days(body);
        // Types without statistics are left out here, whereas the reader's results hold an empty
        // entry for them.
        if (auto s = domain::trade::history_stats(days, kHistoryWindowDays, today))
            out.push_back({.type_id = *type_id, .volume_per_day = s->daily_volume, .vwap = s->vwap});
    }
    return out;
}

}  // namespace vantrel::app
