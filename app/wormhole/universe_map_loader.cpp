/*
 * Builds one immutable map from the static-data database and keeps it behind a shared pointer
 * until the file's stamp changes. load_universe_map claims a check slot, compares the file's stamp
 * with the saved one, reads the tables with no lock held, then publishes the new pointer and saves
 * its stamp. One lock guards the published pointer, another the check bookkeeping, and no function
 * here holds both at once. A failed read leaves the old map and stamp in place, so a later check
 * tries again.
 */
#include "app/wormhole/universe_map_loader.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/config.hpp"

#include <chrono>
#include <filesystem>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

namespace fs = std::filesystem;
using domain::wormhole::MapSystem;
using domain::wormhole::WhType;

// Readers copy the pointer under a shared lock; the exclusive lock is held just to swap or clear
// it, never while a map is being built.
struct Published {
    std::shared_mutex lock;
    std::shared_ptr<const UniverseMap> map;
};

// All three values are read and written under `lock`, because several threads may ask for the map
// at the same time.
struct ReloadState {
    std::mutex lock;
    double last_check = 0;
    UniverseStamp saved;
    std::function<double()> clock;
};

Published& published() {
    static Published p;
    return p;
}

ReloadState& reload_state() {
    static ReloadState s;
    return s;
}

std::shared_ptr<const UniverseMap> current_map() {
    Published& p = published();
    std::shared_lock hold(p.lock);
    return p.map;
}

// Uses the error_code overload, so a missing file gives none instead of an exception.
std::optional<double> modified_seconds(const fs::path& path) {
    std::error_code ec;
    const fs::file_time_type t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    // The file clock's epoch is not fixed by the standard; converting to system time makes the
    // value comparable with the Unix seconds of the check clock.
    const auto since_epoch = std::chrono::file_clock::to_sys(t).time_since_epoch();
    const double seconds = std::chrono::duration<double>(since_epoch).count();
    if (seconds < 0) return std::nullopt;
    return seconds;
}

// A nullable column read as its type into `out`; false when the value can't be
// read so (text, or an integer beyond 32 bits), and the row is skipped.
bool nullable_i32(const core::Stmt& st, int i, std::optional<int32_t>& out) {
    out.reset();
    if (st.col_null(i)) return true;
    auto v = st.int_at(i);
    // The range is tested before the cast, which would otherwise silently change a larger value.
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(*v);
    return true;
}

bool nullable_f64(const core::Stmt& st, int i, std::optional<double>& out) {
    out.reset();
    if (st.col_null(i)) return true;
    auto v = st.real_at(i);
    if (!v) return false;
    out = *v;
    return true;
}

// A failed query gives an empty table rather than an error: the map still loads, with region names
// left empty.
std::unordered_map<int64_t, std::string> read_regions(core::DbConn& db) {
    std::unordered_map<int64_t, std::string> out;
    auto st = db.prepare("SELECT id, name FROM regions");
    if (!st) return out;
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto id = row.int_at(0);
        auto name = row.text_at(1);
        if (id && name) out.insert_or_assign(*id, std::move(*name));
    });
    return out;
}

// A failed query gives none, while a row with an unreadable column is just left out; the caller
// treats none and an empty list alike.
std::optional<std::vector<MapSystem>> read_systems(core::DbConn& db) {
    auto st = db.prepare("SELECT id, name, constellation_id, region_id, security, wh_class FROM systems");
    if (!st) return std::nullopt;
    std::vector<MapSystem> out;
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto id = row.int_at(0);
        auto name = row.text_at(1);
        auto constellation = row.int_at(2);
        auto region = row.int_at(3);
        auto security = row.real_at(4);
        std::optional<int32_t> wh_class;
        if (!id || !name || !constellation || !region || !security || !nullable_i32(row, 5, wh_class)) return;
        // The region name stays empty here and is filled in later from the region id.
        out.push_back({*id, std::move(*name), *constellation, *region, "", *security, wh_class});
    });
    return out;
}

// Like the regions, these are optional: a failed query gives an empty list and does not stop the
// load.
std::vector<WhType> read_wh_types(core::DbConn& db) {
    std::vector<WhType> out;
    auto st = db.prepare("SELECT code, type_id, target_class, lifetime_min, total_mass, jump_mass FROM wh_types");
    if (!st) return out;
    core::for_each_row(*st, [&](core::Stmt& row) {
        auto code = row.text_at(0);
        auto type_id = row.int_at(1);
        WhType t;
        if (!code || !type_id || !nullable_i32(row, 2, t.target_class) || !nullable_f64(row, 3, t.lifetime_min) ||
            !nullable_f64(row, 4, t.total_mass) || !nullable_f64(row, 5, t.jump_mass))
            return;
        t.code = std::move(*code);
        t.type_id = *type_id;
        out.push_back(std::move(t));
    });
    return out;
}

// The whole map from the file, or nothing when it holds no usable star map.
std::optional<UniverseMap> read_universe_map() {
    // Never creates the file: an empty universe.db made here would pass for
    // static data that was never downloaded.
    auto db = core::universe_db_connect();
    if (!db) return std::nullopt;
    const auto regions = read_regions(*db);
    auto systems = read_systems(*db);
    if (!systems || systems->empty()) return std::nullopt;
    for (MapSystem& s : *systems) {
        auto it = regions.find(s.region_id);
        if (it != regions.end()) s.region = it->second;
    }
    // Without a readable version there is no map, even when the systems were read.
    if (!core::sde_version(core::universe_db_path())) return std::nullopt;

    std::vector<std::pair<int64_t, int64_t>> pairs;
    // Flattens each system's list of ends: 5 with {7, 9} becomes (5, 7) and (5, 9).
    for (const auto& [a, ends] : core::load_gate_pairs(*db))
        for (int64_t b : ends) pairs.emplace_back(a, b);
    return domain::wormhole::build_universe_map(std::move(*systems), pairs, read_wh_types(*db));
}

}  // namespace

UniverseStamp universe_stamp() {
    const fs::path path = core::universe_db_path();
    UniverseStamp stamp;
    stamp.modified = modified_seconds(path);
    stamp.build = core::sde_version(path);
    return stamp;
}

std::shared_ptr<const UniverseMap> load_universe_map() {
    std::shared_ptr<const UniverseMap> map = current_map();
    ReloadState& state = reload_state();
    double now = 0;
    {
        std::scoped_lock hold(state.lock);
        now = state.clock ? state.clock() : core::unix_now_f64();
        const double interval = map ? kUniverseCheckInterval : kUniverseFirstCheckInterval;
        if (now - state.last_check < interval) return map;
        // Claimed under the lock before the slow work, so other callers within the interval return
        // at once with the map they have. A failed attempt waits out the interval too: with a map
        // and a check at 1000, a call at 1059 returns early and one at 1060 checks again.
        state.last_check = now;
    }

    const UniverseStamp stamp = universe_stamp();
    bool changed = false;
    {
        std::scoped_lock hold(state.lock);
        changed = stamp != state.saved;
    }
    // A file still being written is left alone until it has been quiet a while.
    const bool settled = stamp.modified && now - *stamp.modified >= kUniverseQuietTime;
    // With no map yet, neither the stamp nor the quiet time matters and the read is tried at once.
    // With one, a file modified at 1000 and checked at 1020 is left for a later check. A file
    // without a readable time never counts as settled, so deleting it keeps the current map.
    if (map && !(changed && settled)) return map;

    // Taken before the read: a change made while reading is seen at the next check.
    const UniverseStamp loaded_stamp = universe_stamp();
    std::optional<UniverseMap> fresh = read_universe_map();
    if (!fresh) return map;

    auto next = std::make_shared<const UniverseMap>(std::move(*fresh));
    {
        // The map is complete before the lock is taken, so readers wait only for a pointer
        // assignment.
        std::unique_lock hold(published().lock);
        published().map = next;
    }
    {
        std::scoped_lock hold(state.lock);
        state.saved = loaded_stamp;
    }
    return next;
}

std::function<double()> set_universe_map_clock(std::function<double()> clock) {
    ReloadState& state = reload_state();
    std::scoped_lock hold(state.lock);
    return std::exchange(state.clock, std::move(clock));
}

void reset_universe_map_for_tests() {
    {
        std::unique_lock hold(published().lock);
        published().map.reset();
    }
    ReloadState& state = reload_state();
    std::scoped_lock hold(state.lock);
    // With no map and this at 0, the next load checks at once, provided the clock reads at least
    // kUniverseFirstCheckInterval.
    state.last_check = 0;
    state.saved = {};
}

}  // namespace vantrel::app
