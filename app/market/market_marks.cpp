/*
 * Reads what the player's marks and wallet history say and turns it into plain values. The mark
 * functions share one reader, which makes a missing or misshapen setting look the same as an empty
 * one. One of them keeps members raw inside a time window, another parses two differently keyed
 * settings into one list, and the wallet lookup goes from the characters store to the networth
 * table. No state is kept here between calls.
 */
#include "app/market/market_marks.hpp"

#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/db/settings.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json/object.hpp>

#include <optional>

namespace vantrel::app {
namespace {

// A failed read, an absent setting and a value that isn't an object all end as nullopt. The object
// is moved out of the local result, so the caller owns it.
std::optional<boost::json::object> mark_setting(std::string_view key) {
    auto stored = core::setting_get(core::db_path(), key);
    if (!stored || !*stored || !(*stored)->is_object()) return std::nullopt;
    return std::move((*stored)->get_object());
}

std::optional<double> mark_price(const boost::json::value& mark) {
    const boost::json::value* price = json_member(mark, "price");
    return price ? json_opt_f64(*price) : std::nullopt;
}

}  // namespace

double mark_time(const boost::json::value& mark) {
    if (auto bare = json_opt_f64(mark)) return *bare;
    const boost::json::value* at = json_member(mark, "at");
    // A mark without a usable time dates from 1970, so the age test in read_marks drops it for any
    // ordinary window.
    return at ? json_opt_f64(*at).value_or(0) : 0;
}

std::map<std::string, boost::json::value> read_marks(std::string_view key, double window_seconds, double now) {
    std::map<std::string, boost::json::value> out;
    auto marks = mark_setting(key);
    if (!marks) return out;
    // The test is strict: with a window of 1,500 s and now at 10,000, a mark at 8,501 stays and
    // one at 8,500 goes.
    for (const auto& m : *marks)
        if (window_seconds > now - mark_time(m.value())) out.emplace(std::string(m.key()), m.value());
    return out;
}

std::vector<PlacedMark> placed_marks(double now) {
    std::vector<PlacedMark> out;
    if (auto placed = mark_setting("flips_placed")) {
        // Key order, as the setting's JSON text has no order of its own to keep.
        std::map<std::string_view, const boost::json::value*> by_key;
        // Keys and pointers refer into `placed`, which outlives the map. The order is that of
        // text, so "10" comes before "9".
        for (const auto& m : *placed) by_key.emplace(m.key(), &m.value());
        for (const auto& [key, mark] : by_key) {
            auto type_id = parse_decimal_i64(key);
            auto price = mark_price(*mark);
            const double at = json_f64_or(*mark, "at", 0);
            if (type_id && price && now - at < kPlacedMarkSeconds && *price > 0)
                out.push_back({*type_id, *price, at, true});
        }
    }
    if (auto listed = mark_setting("sell_listed")) {
        for (const auto& m : *listed) {
            std::string_view key = m.key();
            const size_t colon = key.find(':');
            if (colon == std::string_view::npos) continue;
            std::string_view rest = key.substr(colon + 1);
            // Takes what lies between the first colon and the next: "Ann:34:7" gives "34". Without
            // a second colon, find returns npos and substr runs to the end.
            auto type_id = parse_decimal_i64(rest.substr(0, rest.find(':')));
            const double price = mark_price(m.value()).value_or(0);
            const double at = json_f64_or(m.value(), "at", 0);
            if (type_id && now - at < kListedMarkSeconds && price > 0) out.push_back({*type_id, price, at, false});
        }
    }
    return out;
}

std::pair<bool, double> trader_wallet(std::string_view name) {
    auto store = core::load_characters();
    if (!store) return {false, 0};
    const auto pilots = core::list_characters(*store);
    // Each pass below acts only while this is null, so the name beats the role and the role beats
    // main. It points into `pilots`, which must stay alive until the query is bound.
    const core::Character* trader = nullptr;
    for (const auto& p : pilots)
        if (!trader && p.name == name) trader = &p;
    for (const auto& p : pilots)
        if (!trader && p.role == "trader") trader = &p;
    for (const auto& p : pilots)
        if (!trader && p.main) trader = &p;
    if (!trader) return {false, 0};

    auto db = core::pooled_db(core::db_path());
    if (!db) return {false, 0};
    auto st = (*db)->prepare("SELECT wallet FROM networth WHERE character_id = ?1 ORDER BY date DESC LIMIT 1");
    if (!st) return {false, 0};
    st->bind(1, trader->character_id);
    auto row = st->step();
    if (!row || !*row) return {false, 0};
    // Only the newest row is looked at: when it yields no wallet, older rows aren't tried.
    auto wallet = st->real_at(0);
    return wallet ? std::pair{true, *wallet} : std::pair{false, 0.0};
}

}  // namespace vantrel::app
