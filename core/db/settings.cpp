/*
 * Reads and writes settings as JSON text through pooled connections, and tells one process-wide
 * hook when a stored text changes. The readers share one lookup and differ in what they make of a
 * missing row or unparsable text. Writing compares the old text with the new one, so storing the
 * same value again doesn't call the hook.
 */
#include "core/db/settings.hpp"

#include "core/db/db_pool.hpp"
#include "base/json_read.hpp"
#include "base/json_text.hpp"

#include <atomic>
#include <mutex>

namespace vantrel::core {
namespace {

constexpr std::string_view kSelect = "SELECT value FROM settings WHERE key = ?1";

std::once_flag g_hook_once;
SettingHook g_hook;
// Set only after g_hook is filled, with release and acquire ordering, so a writer that sees true
// can read g_hook without a lock.
std::atomic<bool> g_hook_ready{false};

Result<std::optional<std::string>> stored_text(DbConn& db, std::string_view key) {
    auto st = TRY(db.prepare(kSelect));
    st.bind(1, key);
    if (!TRY(st.step())) return std::optional<std::string>{};
    return std::optional<std::string>{st.col_text(0)};
}

}  // namespace

Result<std::optional<boost::json::value>> setting_get(const fs::path& db_file, std::string_view key) {
    auto db = TRY(pooled_db(db_file));
    auto text = TRY(stored_text(*db, key));
    if (!text) return std::optional<boost::json::value>{};
    auto value = parse_json(*text);
    // Unparsable text looks the same as a missing row here; setting_get_as keeps the two apart.
    if (!value) return std::optional<boost::json::value>{};
    return std::optional<boost::json::value>{std::move(*value)};
}

Result<std::optional<std::string>> setting_text(const fs::path& db_file, std::string_view key) {
    auto db = TRY(pooled_db(db_file));
    return stored_text(*db, key);
}

std::expected<std::optional<boost::json::value>, std::string> setting_get_as(const fs::path& db_file,
                                                                             std::string_view key) {
    auto db = pooled_db(db_file);
    if (!db) return std::unexpected(std::move(db.error().text));
    auto text = stored_text(**db, key);
    if (!text) return std::unexpected(std::move(text.error().text));
    if (!*text) return std::optional<boost::json::value>{};
    auto value = parse_json(**text);
    if (!value) return std::unexpected(std::move(value.error().text));
    return std::optional<boost::json::value>{std::move(*value)};
}

Status setting_set(const fs::path& db_file, std::string_view key, const boost::json::value& value) {
    auto db = TRY(pooled_db(db_file));
    const std::string text = json_compact(value);
    std::optional<std::string> before;
    // Read before the write replaces it. A failed read leaves this empty, which counts as a
    // change, so the hook may be called once too often but doesn't miss one.
    if (auto r = stored_text(*db, key)) before = std::move(*r);

    auto st = TRY(db->prepare("INSERT OR REPLACE INTO settings VALUES (?1, ?2)"));
    st.bind(1, key).bind(2, text);
    TRY_VOID(st.run());

    // Called on the writer's own thread, after the write succeeded and while this call still holds
    // its connection.
    if ((!before || *before != text) && g_hook_ready.load(std::memory_order_acquire)) g_hook(key);
    return ok();
}

void on_setting_change(SettingHook hook) {
    std::call_once(g_hook_once, [&] {
        g_hook = std::move(hook);
        // An empty hook leaves the flag false, yet still uses up the one installation.
        g_hook_ready.store(static_cast<bool>(g_hook), std::memory_order_release);
    });
}

}  // namespace vantrel::core
