/*
 * Prices items from two sources and keeps the hub's records in one process-wide cache keyed by
 * station and type. fetch_fuzzwork_aggregates answers from that cache under its lock, releases it,
 * requests the missing types in chunks and stores each reply before sending the next request.
 * lookup_item_prices reads the sell figures out of those records and turns to ESI's list for types
 * still unpriced, while market_prices_load uses ESI's list alone. The cache and the client slot
 * have separate mutexes, and neither is held while a price request is under way.
 */
#include "app/readmodel/prices.hpp"

#include "base/ascii.hpp"
#include "base/json_read.hpp"
#include "base/json_text.hpp"
#include "base/json_util.hpp"
#include "base/siphash.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

struct PriceKey {
    int64_t station = 0;
    int64_t type = 0;
    bool operator==(const PriceKey&) const = default;
};

// The multiplication spreads the station's bits before the type is mixed in; a plain XOR would
// give station 5 with type 6 the same hash as station 6 with type 5. The casts to unsigned make an
// overflowing product wrap instead of being undefined.
struct PriceKeyHash {
    size_t operator()(const PriceKey& k) const noexcept {
        return std::hash<uint64_t>{}(static_cast<uint64_t>(k.station) * 0x9E3779B97F4A7C15ULL ^
                                     static_cast<uint64_t>(k.type));
    }
};

struct CachedRecord {
    // Clock reading from the start of the call that stored the record, not from the reply's
    // arrival, so a slow reply has already aged a little when it is stored.
    double fetched = 0;
    json::value record;
};

struct PriceCache {
    std::mutex mutex;
    std::unordered_map<PriceKey, CachedRecord, PriceKeyHash> entries;
};

PriceCache& price_cache() {
    static PriceCache cache;
    return cache;
}

struct FuzzworkClient {
    std::shared_ptr<core::HttpClient> http;
    std::string base;
};

struct ClientSlot {
    std::mutex mutex;
    // True once a build was tried, whatever came of it: true with an empty client means hub prices
    // stay off.
    bool built = false;
    std::optional<FuzzworkClient> client;
};

ClientSlot& client_slot() {
    static ClientSlot slot;
    return slot;
}

// Read afresh for each request, so a new limit applies without rebuilding the client; atomic
// because requests may run on several threads.
std::atomic<int64_t> g_timeout_ms{8000};

// Built on first use and kept: a base address that fails its check leaves hub
// prices off until the program restarts, with one warning rather than one per call.
std::optional<FuzzworkClient> fuzzwork_client() {
    ClientSlot& slot = client_slot();
    std::lock_guard lock(slot.mutex);
    // The caller gets a copy whose shared_ptr keeps the HTTP client alive after the lock is
    // released, even if a reset empties the slot meanwhile.
    if (slot.built) return slot.client;
    slot.built = true;
    auto base = core::service_base_url(kFuzzworkBaseVar, kFuzzworkBase);
    if (!base) {
        core::log_warn(kReadmodelLogTarget, "Fuzzwork prices are off: {}", base.error().text);
        return std::nullopt;
    }
    auto http = core::HttpClient::shared(core::user_agent());
    if (!http) {
        core::log_warn(kReadmodelLogTarget, "Fuzzwork prices are off: {}", http.error().text);
        return std::nullopt;
    }
    slot.client = FuzzworkClient{std::move(*http), std::move(*base)};
    return slot.client;
}

// One request's reply: the object of records by type id, or why there is none.
Result<json::object> fetch_chunk(const FuzzworkClient& client, int64_t station_id, std::span<const int64_t> ids) {
    std::string types;
    for (int64_t id : ids) {
        if (!types.empty()) types.push_back(',');
        types += std::to_string(id);
    }
    core::HttpRequest req;
    req.url = client.base + "/aggregates/?" +
              core::form_urlencode_plus({{"station", std::to_string(station_id)}, {"types", std::move(types)}});
    req.total_timeout = std::chrono::milliseconds(g_timeout_ms.load());
    core::HttpResponse rsp = TRY(client.http->send(req));
    // Only 4xx and 5xx are turned away by status; a reply with any other status must still parse
    // as a JSON object to be accepted.
    if (rsp.status >= 400 && rsp.status <= 599) return fail_http(fmt::format("status {}", rsp.status), rsp.status);
    json::value doc = TRY(parse_json(rsp.body));
    if (!doc.is_object()) return fail("the reply is not an object");
    return std::move(doc.get_object());
}

// What a tracked page read: equal records give equal fingerprints in every run,
// framed as the tracker's ESI bodies are.
void note_record(int64_t station_id, int64_t type_id, const json::value& record, double fetched, double now) {
    std::string text = json_compact(record);
    // The byte 0xFF never occurs in valid UTF-8, so it marks the end of the text unambiguously.
    text.push_back('\xFF');
    core::track_note_reply(fmt::format("price:{}:{}", station_id, type_id), siphash13(0, 0, text),
                           fetched + kPriceFreshSeconds, now);
}

}  // namespace

FuzzworkAggregates fetch_fuzzwork_aggregates(int64_t station_id, std::span<const int64_t> type_ids) {
    // Read once, so every age check and every record stored by this call uses the same moment.
    const double now = core::esi_now();
    const bool allow_stale = core::track_allows_stale();
    const bool tracked = core::track_is_active();

    AggregateMap found;
    std::vector<int64_t> missing;
    std::vector<std::pair<int64_t, double>> served;   // noted once the lock is given back
    {
        PriceCache& cache = price_cache();
        std::lock_guard lock(cache.mutex);
        for (int64_t id : type_ids) {
            auto it = cache.entries.find(PriceKey{station_id, id});
            // With stale records not allowed, one fetched at 1000 is served until just before 1300
            // and requested again from 1300 on. When they are allowed, a record of any age will
            // do.
            if (it != cache.entries.end() && (allow_stale || now - it->second.fetched < kPriceFreshSeconds)) {
                // A type listed twice is inserted only the first time, so it is also noted only
                // once.
                if (found.try_emplace(id, it->second.record).second) served.emplace_back(id, it->second.fetched);
            } else {
                missing.push_back(id);
            }
        }
    }
    if (tracked)
        for (auto [id, fetched] : served) note_record(station_id, id, found.at(id), fetched, now);
    // An empty id list ends here too, as a complete answer with an empty map.
    if (missing.empty()) return {std::move(found), true};

    // Uncached duplicates were each added above; sorting brings them together so that unique can
    // drop them. 450 distinct types then go out as chunks of 200, 200 and 50.
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());

    auto client = fuzzwork_client();
    if (!client) {
        if (found.empty()) return {std::nullopt, false};
        return {std::move(found), false};
    }

    bool complete = true;
    bool any_succeeded = false;
    for (size_t start = 0; start < missing.size(); start += kTypesPerAggregateRequest) {
        const auto chunk = std::span(missing).subspan(start, std::min(kTypesPerAggregateRequest, missing.size() - start));
        core::track_note_failure();   // one request past the cache
        auto reply = fetch_chunk(*client, station_id, chunk);
        if (!reply) {
            core::log_debug(kReadmodelLogTarget, "Fuzzwork: a chunk of {} types failed", chunk.size());
            // A failed chunk costs only its own types: the loop goes on, and what other chunks
            // bring is cached and returned.
            complete = false;
            continue;
        }

        // In key order, as the reply names them: of "34" and "+34" the later wins.
        std::vector<std::pair<std::string_view, const json::value*>> members;
        members.reserve(reply->size());
        // The members are views and pointers into the reply, which must stay unchanged until the
        // storing loop below is done.
        for (const auto& m : *reply) members.emplace_back(m.key(), &m.value());
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        std::vector<int64_t> stored;
        {
            PriceCache& cache = price_cache();
            std::lock_guard lock(cache.mutex);
            // Sweeping removes only records past their fresh time, so the threshold is no hard
            // cap: with 60,000 fresh records the cache stays that large.
            if (cache.entries.size() > kPriceSweepAbove)
                std::erase_if(cache.entries, [&](const auto& e) { return now - e.second.fetched >= kPriceFreshSeconds; });
            for (const auto& [name, record] : members) {
                auto id = parse_decimal_i64(name);
                if (!id) continue;
                // Records are stored under the ids the reply names, whether requested or not, so
                // the result can hold types outside type_ids and callers have to filter.
                cache.entries.insert_or_assign(PriceKey{station_id, *id}, CachedRecord{now, *record});
                found.insert_or_assign(*id, *record);
                stored.push_back(*id);
            }
        }
        if (tracked)
            for (int64_t id : stored) note_record(station_id, id, found.at(id), now, now);
        any_succeeded = true;
    }

    // A reply without a single usable record still counts as a success and yields an empty map;
    // absent prices are kept for when every request failed and nothing was cached.
    if (found.empty() && !any_succeeded) return {std::nullopt, false};
    return {std::move(found), complete};
}

std::optional<double> aggregate_figure(const json::value& record, std::string_view pointer) {
    std::error_code ec;
    // The error_code overload returns null for a path that doesn't exist instead of throwing.
    const json::value* v = record.find_pointer(pointer, ec);
    if (!v) return std::nullopt;
    if (v->is_string()) return parse_decimal_f64(v->get_string());
    return json_opt_f64(*v);
}

std::unordered_map<int64_t, ItemPrice> lookup_item_prices(int64_t station_id, std::span<const int64_t> type_ids) {
    std::unordered_map<int64_t, ItemPrice> out;
    if (type_ids.empty()) return out;

    // Only the types asked for: a record the hub sent unasked must not take the
    // place of one that ESI could still price.
    const std::unordered_set<int64_t> wanted(type_ids.begin(), type_ids.end());
    auto hub = fetch_fuzzwork_aggregates(station_id, type_ids);
    if (hub.prices) {
        for (const auto& [id, record] : *hub.prices) {
            if (!wanted.contains(id)) continue;
            // A missing or unreadable minimum becomes 0 and fails the test below, which leaves the
            // type to ESI. A minimum of "5.10" with an order count of "12" gives 5.1 from the hub;
            // the same minimum with a count of 0 does not.
            const double sell_min = aggregate_figure(record, "/sell/min").value_or(0);
            auto orders = aggregate_figure(record, "/sell/orderCount");
            if (orders && sell_min > 0 && *orders > 0) out.insert_or_assign(id, ItemPrice{sell_min, false});
        }
    }
    // Comparing sizes is enough because out holds only wanted ids and wanted has no duplicates.
    // When the hub priced everything, ESI isn't asked.
    if (out.size() == wanted.size()) return out;

    auto client = core::esi_client();
    if (!client) return out;
    auto list = core::esi_get(*client, "/markets/prices");
    if (!list || !list->is_array()) return out;
    for (const json::value& row : list->get_array()) {
        auto id = json_member_i64(row, "type_id");
        // Ids already in out are passed over, so a hub price is never replaced by an average.
        if (!id || out.contains(*id) || !wanted.contains(*id)) continue;
        const double average = json_f64_or(row, "average_price", 0);
        if (average > 0) out.emplace(*id, ItemPrice{average, true});
    }
    return out;
}

bool market_prices_load(std::span<const int64_t> type_ids, std::unordered_map<int64_t, double>& prices) {
    // An empty list passes this test as well, so it returns true without asking ESI.
    if (std::ranges::all_of(type_ids, [&](int64_t id) { return prices.contains(id); })) return true;

    auto client = core::esi_client();
    if (!client) return false;
    auto list = core::esi_get(*client, "/markets/prices");
    if (!list || !list->is_array()) return false;

    const std::unordered_set<int64_t> wanted(type_ids.begin(), type_ids.end());
    for (const json::value& row : list->get_array()) {
        auto id = json_member_i64(row, "type_id");
        if (!id || prices.contains(*id) || !wanted.contains(*id)) continue;
        // An average of 0 is ESI's figure, not a gap: the adjusted price stands in
        // only where no average is given.
        std::optional<double> price;
        if (const json::value* average = json_member(row, "average_price")) price = json_opt_f64(*average);
        if (!price)
            if (const json::value* adjusted = json_member(row, "adjusted_price")) price = json_opt_f64(*adjusted);
        // With an average of 0 and an adjusted price of 12.5 nothing is added; with no average,
        // 12.5 is. True is returned either way, so callers must still expect requested types to be
        // absent.
        if (price && *price > 0) prices.emplace(*id, *price);
    }
    return true;
}

void set_fuzzwork_timeout_for_tests(std::chrono::milliseconds limit) { g_timeout_ms = limit.count(); }

void reset_prices_for_tests() {
    {
        PriceCache& cache = price_cache();
        std::lock_guard lock(cache.mutex);
        cache.entries.clear();
    }
    // The cache lock was released with the block above, so the two mutexes are never held together
    // here.
    ClientSlot& slot = client_slot();
    std::lock_guard lock(slot.mutex);
    slot.built = false;
    slot.client.reset();
    g_timeout_ms = 8000;
}

}  // namespace vantrel::app
