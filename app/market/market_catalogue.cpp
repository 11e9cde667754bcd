#include "app/market/market_catalogue.hpp"

#include "core/sde/universe_db.hpp"

#include <filesystem>
#include <mutex>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

template <class List>
struct Slot {
    std::mutex mutex;
    std::shared_ptr<const List> list;
    fs::path path;
    fs::file_time_type modified;
};

// Held while reloading, so callers arriving meanwhile wait and share the new list.
template <class List, class Load>
std::shared_ptr<const List> shared_list(Slot<List>& slot, Load load) {
    const fs::path path = core::universe_db_path();
    std::error_code ec;
    const fs::file_time_type modified = fs::last_write_time(path, ec);
    if (ec) return nullptr;
    std::lock_guard lock(slot.mutex);
    if (slot.list && slot.modified == modified && slot.path == path) return slot.list;
    // Read-only: a file removed since the check must not come back as an empty one.
    auto db = core::DbConn::open(path, SQLITE_OPEN_READONLY);
    if (!db) return nullptr;
    slot.list = std::make_shared<const List>(load(*db));
    slot.path = path;
    slot.modified = modified;
    return slot.list;
}

}  // namespace

MarketCatalogue load_market_catalogue(core::DbConn& db) {
    MarketCatalogue out;
    auto st = db.prepare("SELECT id, name, group_name, category_name FROM type_info WHERE market = 1");
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto name = st->text_at(1);
        if (!id || !name) continue;
        out.insert_or_assign(*id, CatalogueType{*id, std::move(*name), st->text_at(2).value_or(""),
                                                st->text_at(3).value_or("")});
    }
    return out;
}

std::vector<std::pair<int64_t, std::string>> read_id_name_rows(core::DbConn& db, std::string_view query) {
    std::vector<std::pair<int64_t, std::string>> out;
    auto st = db.prepare(query);
    if (!st) return out;
    for (;;) {
        auto more = st->step();
        if (!more || !*more) break;
        auto id = st->int_at(0);
        auto name = st->text_at(1);
        if (id && name) out.emplace_back(*id, std::move(*name));
    }
    return out;
}

MarketRegions load_market_regions(core::DbConn& db) {
    MarketRegions out;
    for (auto& [id, name] : read_id_name_rows(db, "SELECT id, name FROM regions WHERE id < 11000000 ORDER BY name"))
        out.push_back({id, std::move(name)});
    return out;
}

std::shared_ptr<const MarketCatalogue> market_catalogue() {
    static Slot<MarketCatalogue> slot;
    return shared_list(slot, load_market_catalogue);
}

std::shared_ptr<const MarketRegions> market_regions() {
    static Slot<MarketRegions> slot;
    return shared_list(slot, load_market_regions);
}

}  // namespace vantrel::app
