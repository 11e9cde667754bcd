/*
 * Passes the two records between the settings table and the JSON converters. The state's read and
 * write functions take no lock themselves; gank_state_update holds it across both, which keeps
 * another thread's update from falling in between.
 */
#include "app/gankwatch/gank_state.hpp"

#include "app/gankwatch/gank_record_json.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/logger.hpp"

namespace vantrel::app {

using domain::Cfg;
using domain::State;

domain::Cfg gank_cfg_load() {
    auto stored = core::setting_get(core::db_path(), kGankCfgKey);
    if (!stored || !*stored) return {};
    return gank_cfg_from_json(**stored).value_or(Cfg{});
}

Status gank_cfg_save(const Cfg& cfg) { return core::setting_set(core::db_path(), kGankCfgKey, gank_cfg_to_json(cfg)); }

Result<State> gank_state_read(const std::filesystem::path& db_file) {
    auto stored = core::setting_get_as(db_file, kGankStateKey);
    std::string why;
    if (!stored) {
        why = std::move(stored.error());
    } else if (!*stored) {
        // A record that isn't there is no failure: it gives the defaults without a log line, so
        // gank_state_update can create the record.
        return State{};
    } else if (auto state = gank_state_from_json(**stored)) {
        return std::move(*state);
    } else {
        why = std::move(state.error().text);
    }
    core::log_warn(kGankLogTarget, "gank watch state can't be read: {}", why);
    return fail(std::string(kGankStateUnreadableText));
}

Result<State> gank_state_read_current() { return gank_state_read(core::db_path()); }

State gank_state_load() { return gank_state_read_current().value_or(State{}); }

Status gank_state_write(const std::filesystem::path& db_file, const State& state) {
    return core::setting_set(db_file, kGankStateKey, gank_state_to_json(state));
}

std::mutex& gank_state_lock() {
    static auto* lock = new std::mutex;   // job threads may still write at exit
    return *lock;
}

// change must not call gank_state_update or take gank_state_lock itself, as the mutex isn't
// recursive. It edits a local copy, so edits made before returning false are dropped.
Status gank_state_update(const std::function<bool(State&)>& change) {
    std::lock_guard guard(gank_state_lock());
    // Taken once, so the read and the write use the same file.
    const auto file = core::db_path();
    State state = TRY(gank_state_read(file));
    if (!change(state)) return ok();
    return gank_state_write(file, state);
}

void log_state_not_saved(const Error& why) { core::log_warn(kGankLogTarget, "gank watch state not saved: {}", why.text); }

std::vector<int64_t> gank_own_group_ids() { return gank_state_load().own_groups; }

}  // namespace vantrel::app
