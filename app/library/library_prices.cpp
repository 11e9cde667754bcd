/*
 * Gets a bid and an average price for the types the facts name, and keeps both maps in library.db
 * as one JSON value. load_library_prices reads the kept pair first and returns it while it is
 * fresh; otherwise it asks both services about the sorted wanted ids. The new pair is returned
 * only when it passes the completeness check and has been stored, and every other way out gives
 * the last kept pair.
 */
#include "app/library/library_prices.hpp"

#include "app/industry/scan_readers.hpp"
#include "app/library/library_store.hpp"
#include "app/readmodel/prices.hpp"
#include "base/ascii.hpp"
#include "base/json_text.hpp"
#include "base/json_util.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/object.hpp>

#include <algorithm>

namespace vantrel::app {

namespace {

namespace json = boost::json;

json::object price_object(const LibraryPriceMap& prices) {
    json::object out;
    out.reserve(prices.size());
    // JSON member names are text, so each id is written in decimal; read_kept_price_map parses it
    // back.
    for (const auto& [id, price] : prices) out[std::to_string(id)] = price;
    return out;
}

double kept_time(const json::value& kept) {
    const json::value* at = kept.is_object() ? kept.get_object().if_contains("at") : nullptr;
    // A missing or unreadable time counts as 0, which makes the kept prices look far too old and
    // leads to a new request.
    return at ? json_opt_f64(*at).value_or(0) : 0;
}

LibraryPriceMap fresh_bids(std::span<const int64_t> wanted) {
    LibraryPriceMap bids;
    FuzzworkAggregates answer = fetch_fuzzwork_aggregates(kLibraryBidStation, wanted);
    if (!answer.prices) return bids;
    // A record without a readable figure gets a bid of 0 and still counts as answered in
    // load_library_prices; an id the answer lacks does not.
    for (const auto& [id, record] : *answer.prices) bids[id] = aggregate_figure(record, kLibraryBidPointer).value_or(0);
    return bids;
}

LibraryPriceMap fresh_averages(std::span<const int64_t> wanted) {
    LibraryPriceMap averages;
    auto body = esi_get_cached_ttl(kLibraryAveragesKey, kLibraryAveragesTtl, kLibraryAveragesRoute);
    if (!body || !body->is_array()) return averages;
    for (const json::value& row : body->get_array()) {
        const json::value* id = json_member(row, "type_id");
        const json::value* price = json_member(row, "average_price");
        if (!id || !price) continue;
        auto type_id = json_opt_i64(*id);
        auto average = json_opt_f64(*price);
        // The binary search needs `wanted` in ascending order, which library_wanted_ids provides.
        if (!type_id || !average || !std::binary_search(wanted.begin(), wanted.end(), *type_id)) continue;
        averages[*type_id] = *average;
    }
    return averages;
}

}  // namespace

std::vector<int64_t> library_wanted_ids(std::span<const domain::library::OreFact> ores) {
    std::vector<int64_t> ids;
    for (const auto& ore : ores) {
        ids.push_back(ore.id);
        for (const auto& material : ore.materials) ids.push_back(material.type_id);
    }
    // std::unique removes only neighbouring repeats, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

LibraryPriceMap read_kept_price_map(const boost::json::value* member) {
    LibraryPriceMap out;
    if (!member || !member->is_object()) return out;
    for (const auto& [name, value] : member->get_object()) {
        auto id = parse_decimal_i64(std::string_view(name.data(), name.size()));
        auto price = json_opt_f64(value);
        // One bad member discards what was read so far. Empty bids then make load_library_prices
        // ask again instead of using half a map.
        if (!id || !price) return {};
        out[*id] = *price;
    }
    return out;
}

std::string kept_prices_text(double at, const LibraryPriceMap& averages, const LibraryPriceMap& bids) {
    json::object kept;
    kept["at"] = at;
    kept["averages"] = price_object(averages);
    kept["bids"] = price_object(bids);
    return json_text(kept, {.sort_keys = true});
}

LibraryPrices load_library_prices(core::DbConn& db, std::span<const domain::library::OreFact> ores, double now) {
    const json::value kept = library_kept_get(db, kKeptPrices);
    const json::object* kept_object = kept.if_object();
    // Bids come first, then averages. Both have the same type, so a swap would still compile.
    LibraryPrices last{read_kept_price_map(kept_object ? kept_object->if_contains("bids") : nullptr),
                       read_kept_price_map(kept_object ? kept_object->if_contains("averages") : nullptr)};
    if (now - kept_time(kept) < kLibraryPricesFreshSeconds && !last.bids.empty()) return last;

    const std::vector<int64_t> wanted = library_wanted_ids(ores);
    LibraryPrices fresh{fresh_bids(wanted), fresh_averages(wanted)};
    // With 300 wanted ids, 299 bids are too few and the last prices stay. With no wanted ids the
    // averages are empty, which also keeps the last ones.
    if (fresh.bids.size() < wanted.size() || fresh.averages.empty()) {
        core::log_warn(kLibraryLogTarget, "{}", kLibraryPricesKept);
        return last;
    }
    // A refresh that can't be kept is dropped quietly: the next rebuild asks again.
    if (!library_kept_put(db, kKeptPrices, kept_prices_text(now, fresh.averages, fresh.bids))) return last;
    return fresh;
}

}  // namespace vantrel::app
