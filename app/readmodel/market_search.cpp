/*
 * Queries universe.db directly on each call, with no table kept between calls. The search escapes
 * the user's text for LIKE and lets SQL rank the hits; the name lookup runs one prepared statement
 * once per id.
 */
#include "app/readmodel/market_search.hpp"

#include "base/utf8.hpp"
#include "core/sde/sde_lookups.hpp"

namespace vantrel::app {
namespace {

// "!" escapes LIKE's wildcards, so a "%" or "_" the user typed matches only itself.
std::string like_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // "50%_a!" becomes "50!%!_a!!".
        if (c == '!' || c == '%' || c == '_') out.push_back('!');
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::vector<MarketTypeHit> search_market_types(std::string_view query, int64_t limit) {
    const std::string_view trimmed = trim_white_space(query);
    if (trimmed.size() < 2) return {};
    auto db = core::universe_db_connect();
    if (!db) return {};

    const std::string escaped = like_escaped(trimmed);
    // Comparisons yield 1 or 0, so DESC puts matches first: "ore" gives "Ore", "Ore Hold", "Ore
    // Deposit", then "Core". ?2 is bound unescaped because it is compared with =, not LIKE.
    auto st = db->prepare(
        "SELECT id, name FROM market_types WHERE name LIKE ?1 ESCAPE '!'\n"
        "         ORDER BY lower(name) = lower(?2) DESC, name LIKE ?3 ESCAPE '!' DESC, length(name), name\n"
        "         LIMIT ?4");
    if (!st) return {};
    st->bind(1, "%" + escaped + "%").bind(2, trimmed).bind(3, escaped + "%").bind(4, limit);

    std::vector<MarketTypeHit> hits;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto name = st->text_at(1);
        if (id && name) hits.push_back({*id, std::move(*name)});
    }
    return hits;
}

NameTable market_type_names_fill(std::span<const int64_t> type_ids) {
    NameTable names;
    if (type_ids.empty()) return names;
    auto db = core::universe_db_connect();
    if (!db) return names;
    auto st = db->prepare("SELECT name FROM market_types WHERE id = ?1");
    if (!st) return names;
    for (int64_t id : type_ids) {
        // A statement that has been stepped must be reset before it takes a new value; doing it
        // first also covers the ids skipped by `continue`.
        st->reset();
        st->bind(1, id);
        auto row = st->step();
        if (!row || !*row) continue;
        if (auto name = st->text_at(0)) names.insert_or_assign(id, std::move(*name));
    }
    return names;
}

}  // namespace vantrel::app
