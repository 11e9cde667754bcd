// Where the gank watch keeps its two records in the settings table: the player's
// settings ("gank_watch", read as the defaults whenever it can't be read) and the
// watch's own state ("gank_watch_state", never replaced while it can't be read).
// Every change of the state goes through gank_state_update, which re-reads the
// record under gank_state_lock and writes it back with only the caller's fields
// changed, so writers on different threads never lose each other's changes.
//
//     auto saved = gank_state_update([&](domain::State& s) { s.seq = next; return true; });
//     if (!saved) log_state_not_saved(saved.error());
#pragma once
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kGankCfgKey = "gank_watch";
inline constexpr std::string_view kGankStateKey = "gank_watch_state";
inline constexpr std::string_view kGankLogTarget = "vantrel::gankers";

inline constexpr std::string_view kGankStateUnreadableText =
    "Gank watch's records couldn't be read, so no contacts were changed. Close Vantrel and open it again. If this "
    "stays, send a Problem report (EVE access).";

// The stored settings; the defaults when the database, the text or any field
// can't be read (silently).
domain::Cfg gank_cfg_load();
// The database error's own text on failure; the stored text then stays as it was.
Status gank_cfg_save(const domain::Cfg& cfg);

// The stored state; the defaults when there is none. Anything unreadable is
// logged at WARN ("gank watch state can't be read: {}") and fails with
// kGankStateUnreadableText.
Result<domain::State> gank_state_read(const std::filesystem::path& db_file);
// gank_state_read of the user database (core::db_path, the configured path).
Result<domain::State> gank_state_read_current();
// The same with the defaults in place of a failure (the WARN line still written).
domain::State gank_state_load();

// Stores the whole record; only gank_state_update calls it.
Status gank_state_write(const std::filesystem::path& db_file, const domain::State& state);

// The one lock of the state record. No other lock is taken while it is held,
// and no request is made.
std::mutex& gank_state_lock();

// One change of the stored state: under gank_state_lock it reads the record,
// lets `change` alter only the caller's own fields (returning false when there
// is nothing to write), and writes it. A read that fails (kGankStateUnreadableText)
// changes and writes nothing; a failed write gives the database's text.
Status gank_state_update(const std::function<bool(domain::State&)>& change);

// The WARN line of a background writer whose change was not stored.
void log_state_not_saved(const Error& why);

// The player's corporations and alliances the state remembers; empty when the
// state is absent or unreadable. The problem report takes them out of log lines.
std::vector<int64_t> gank_own_group_ids();

}  // namespace vantrel::app
