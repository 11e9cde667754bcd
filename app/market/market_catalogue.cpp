/*
 * Loads item types and regions from the database into memory and hands out shared read-only
 * copies. Both loaders draw on one row reader that skips unusable rows, and the two accessor
 * functions each put a loader behind a cache tied to the file. A caller that holds a returned
 * pointer keeps its list alive, even if the cache moves on to a newer one.
 */
#include "app/market/market_catalogue.hpp"

#include "app/readmodel/universe_cache.hpp"

namespace vantrel::app {

namespace {

// Each row whose first two columns read as an id and a name; the others are
// skipped, and an error ends the rows where they stand.
template <class Row>
void id_name_rows(core::DbConn& db, std::string_view query, Row row) {
    auto st = db.prepare(query);
    if (!st) return;
    for (;;) {
        auto more = st->step();
        // An error and the end of the rows leave the loop the same way, so the caller keeps what
        // was read before.
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto name = st->text_at(1);
        // The statement is passed along so that a caller can read further columns of the current
        // row; it must do so before the next step.
        if (id && name) row(*id, std::move(*name), *st);
    }
}

}  // namespace

MarketCatalogue load_market_catalogue(core::DbConn& db) {
    MarketCatalogue out;
    id_name_rows(db, "SELECT id, name, group_name, category_name FROM type_info WHERE market = 1",
                 [&](int64_t id, std::string name, const core::Stmt& st) {
                     // A missing group or category becomes empty text and the type stays in the
                     // list.
                     out.insert_or_assign(id, CatalogueType{id, std::move(name), st.text_at(2).value_or(""),
                                                            st.text_at(3).value_or("")});
                 });
    return out;
}

std::vector<std::pair<int64_t, std::string>> read_id_name_rows(core::DbConn& db, std::string_view query) {
    std::vector<std::pair<int64_t, std::string>> out;
    id_name_rows(db, query, [&](int64_t id, std::string name, const core::Stmt&) { out.emplace_back(id, std::move(name)); });
    return out;
}

MarketRegions load_market_regions(core::DbConn& db) {
    MarketRegions out;
    for (auto& [id, name] : read_id_name_rows(db, "SELECT id, name FROM regions WHERE id < 11000000 ORDER BY name"))
        out.push_back({id, std::move(name)});
    return out;
}

std::shared_ptr<const MarketCatalogue> market_catalogue() {
    static FileCache<MarketCatalogue> cache;
    return cached_for_file(cache, load_market_catalogue);
}

std::shared_ptr<const MarketRegions> market_regions() {
    static FileCache<MarketRegions> cache;
    return cached_for_file(cache, load_market_regions);
}

}  // namespace vantrel::app
