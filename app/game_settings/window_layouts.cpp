/*
 * Chooses the template pilot, reads layouts and file ages, and replaces character settings files
 * by copy or restore. Both writers take the change lock first, load the pilot list afresh and hold
 * the lock to the end, so two changes can't interleave. They keep the same order for a file:
 * refuse a logged-in pilot, back up what is in place, then write through the checked writer. A
 * copy validates the template before it touches any pilot and then treats the pilots one by one,
 * so one pilot's failure is reported by name while the others still go through.
 */
#include "app/game_settings/window_layouts.hpp"

#include "app/game_settings/checked_write.hpp"
#include "app/game_settings/settings_backups.hpp"
#include "app/game_settings/settings_clock.hpp"
#include "app/game_settings/settings_files.hpp"
#include "app/records/settings_values.hpp"
#include "base/json_util.hpp"
#include "base/text_pieces.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "platform/desktop/game_clients.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

namespace vantrel::app {

namespace gs = domain::game_settings;
namespace json = boost::json;

namespace {

// The result points into the caller's list, so that list has to outlive it; null when no pilot has
// the id.
const LayoutPilot* pilot_with_id(std::span<const LayoutPilot> pilots, int64_t id) {
    const auto it = std::ranges::find(pilots, id, &LayoutPilot::character_id);
    return it == pilots.end() ? nullptr : &*it;
}

bool logged_in(std::string_view name) { return platform::game_clients::find_window_by_title(name).has_value(); }

std::string char_file_name(int64_t id) { return settings_file_name(kCharSettingsPrefix, id); }

// Copies the template's bytes over one pilot's file: its failure text, or nothing.
Status copy_to_pilot(const SettingsChangeLock& held, const LayoutPilot& pilot, const fs::path& template_file,
                     const std::string& bytes, const fs::path& run_dir) {
    // Checked just before the write: the client writes a logged-in pilot's file at its log-out.
    if (logged_in(pilot.name)) return fail(std::string(kLoggedInFailure));
    // A pilot with a settings file gets it replaced where it lies, in whichever profile holds the
    // newest one. A pilot without any gets a new file beside the template's, in the template's
    // profile folder.
    const fs::path target =
        char_settings_path(pilot.character_id).value_or(template_file.parent_path() / char_file_name(pilot.character_id));
    std::error_code ec;
    // A target that doesn't exist yet has nothing to back up. For one that does, a failed read or
    // backup ends this pilot's copy before the write, so its file stays as it was.
    if (fs::is_regular_file(target, ec)) {
        auto current = core::read_whole_file(target);
        if (!current) return fail(fmt::format("backup failed ({})", current.error().text));
        TRY_VOID(write_settings_backup(run_dir, char_file_name(pilot.character_id), *current));
    }
    return write_settings_file_checked(held, target, gs::settings_bytes(bytes));
}

}  // namespace

std::vector<LayoutPilot> list_layout_pilots() {
    std::vector<LayoutPilot> pilots;
    auto store = core::load_characters();
    // An unloadable store looks the same as an empty one to the callers: a copy then answers "No
    // characters." and a restore "Unknown pilot.".
    if (!store) return pilots;
    for (const core::Character& c : core::list_characters(*store))
        pilots.push_back({c.name, c.account, c.character_id, c.main});
    return pilots;
}

std::optional<int64_t> layout_template_pilot(std::span<const LayoutPilot> pilots) {
    if (pilots.empty()) return std::nullopt;
    const json::value stored = settings_get(kLayoutTemplateKey);
    // The stored id counts only while it still belongs to a listed pilot; after that character is
    // removed, the choice falls through to the main pilot and then to the first.
    if (const json::value* id = json_member(stored, "id"))
        if (const auto n = json_opt_i64(*id); n && pilot_with_id(pilots, *n)) return *n;
    const auto main = std::ranges::find_if(pilots, &LayoutPilot::main);
    return main != pilots.end() ? main->character_id : pilots.front().character_id;
}

ActionOutcome set_layout_template(int64_t character_id) {
    const std::vector<LayoutPilot> pilots = list_layout_pilots();
    if (!pilot_with_id(pilots, character_id)) return ActionOutcome::success(std::string(kUnknownPilotText));
    if (Status stored = settings_set(kLayoutTemplateKey, json::object{{"id", character_id}}); !stored) {
        core::log_warn("vantrel::layouts", "couldn't store the layout template: {}", stored.error().text);
        return ActionOutcome::failure(std::string(kSaveFailedText));
    }
    return ActionOutcome::success(std::string(kTemplateChangedText));
}

std::optional<gs::WindowLayout> read_window_layout(const fs::path& path) {
    const auto bytes = core::read_whole_file(path);
    if (!bytes) return std::nullopt;
    const auto top = gs::parse_client_settings_blob(gs::settings_bytes(*bytes));
    if (!top) return std::nullopt;
    return gs::extract_window_layout(*top);
}

std::string settings_age_text(const fs::path& path) {
    using namespace std::chrono;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    const auto written = sys_seconds(seconds(st.st_mtim.tv_sec)) + nanoseconds(st.st_mtim.tv_nsec);
    const auto now = settings_clock_now();
    // Without this, a file stamped ahead of the clock would show a negative age.
    if (written > now) return {};
    const int64_t s = duration_cast<seconds>(now - written).count();
    if (s < 3600) return fmt::format("{} min ago", s / 60);
    // Hours run up to 47, so the days below start at 2 and the plural always fits: 172799 seconds
    // give "47 h ago", 172800 give "2 days ago".
    if (s < 172800) return fmt::format("{} h ago", s / 3600);
    return fmt::format("{} days ago", s / 86400);
}

ActionOutcome copy_layout_to_pilots(std::span<const int64_t> character_ids) {
    // Held until the function returns and handed down to the checked writer, so the backups and
    // writes of one copy form a single change.
    const auto held = game_settings_change_lock();
    const std::vector<LayoutPilot> pilots = list_layout_pilots();
    const auto template_id = layout_template_pilot(pilots);
    if (!template_id) return ActionOutcome::failure(std::string(kNoCharactersText));
    const auto template_file = char_settings_path(*template_id);
    if (!template_file) return ActionOutcome::failure(std::string(kTemplateNoFileText));
    const auto bytes = core::read_whole_file(*template_file);
    if (!bytes) return ActionOutcome::failure(std::string(kTemplateUnreadableText));
    // Parsed purely as a check, and the result is dropped: what gets copied is the file's bytes as
    // read, so nothing is lost by decoding and encoding again.
    if (!gs::parse_client_settings_blob(gs::settings_bytes(*bytes)))
        return ActionOutcome::failure(std::string(kTemplateNotSettingsText));
    if (character_ids.empty()) return ActionOutcome::failure(std::string(kTickPilotsText));

    // Made once before the loop, so the backups of all pilots in this copy land in the same run
    // folder.
    const fs::path run_dir = settings_backup_run_dir("");
    std::vector<std::string> copied, failed;
    for (int64_t id : character_ids) {
        const LayoutPilot* pilot = pilot_with_id(pilots, id);
        // Ids that match no pilot are passed over without a message, and so is the template, which
        // would otherwise be written over itself.
        if (!pilot || id == *template_id) continue;
        if (Status done = copy_to_pilot(held, *pilot, *template_file, *bytes, run_dir); !done) {
            failed.push_back(fmt::format("{}: {}", pilot->name, done.error().text));
        } else {
            copied.push_back(pilot->name);
        }
    }
    std::string message;
    if (!copied.empty())
        message = fmt::format("Layout copied to {}. It shows at their next login.", join_texts(copied, ", "));
    if (!failed.empty()) {
        if (!message.empty()) message += ' ';
        message += fmt::format("Not copied: {}.", join_texts(failed, "; "));
    }
    // Any failure makes the whole outcome a failure, even when others were copied. With A copied
    // and B logged in, the text is "Layout copied to A. It shows at their next login. Not copied:
    // B: logged in (log out first).".
    return {failed.empty(), std::move(message)};
}

ActionOutcome restore_layout(int64_t character_id) {
    const auto held = game_settings_change_lock();
    const std::vector<LayoutPilot> pilots = list_layout_pilots();
    const LayoutPilot* pilot = pilot_with_id(pilots, character_id);
    if (!pilot) return ActionOutcome::failure(std::string(kUnknownPilotText));
    // The client writes a logged-in pilot's file at log-out, which would undo the restore.
    if (logged_in(pilot->name)) return ActionOutcome::failure(fmt::format("{} is logged in: log out first.", pilot->name));
    // Picked before the current file is backed up below, so this restore can't choose the backup
    // it is about to make.
    const auto backup = latest_char_backup(character_id);
    if (!backup) return ActionOutcome::failure(fmt::format("No backup for {}.", pilot->name));
    const auto saved = core::read_sealed_file(*backup);
    if (!saved) return ActionOutcome::failure(std::string(kCantReadBackupText));
    const auto current_file = char_settings_path(character_id);
    // Unlike a copy, a restore doesn't create a file: without one in place there is no profile
    // folder to tell it where the file belongs.
    if (!current_file)
        return ActionOutcome::failure(fmt::format("{} has no EVE settings file to restore over.", pilot->name));
    const auto current = core::read_whole_file(*current_file);
    // The current file is read and kept before anything is overwritten. The read is tested first,
    // since the second half uses its bytes.
    if (!current || !write_settings_backup(settings_backup_run_dir(kRestoreRunSuffix), char_file_name(character_id), *current))
        return ActionOutcome::failure(std::string(kCantBackUpCurrentText));
    if (Status restored = write_settings_file_checked(held, *current_file, gs::settings_bytes(*saved)); !restored)
        return ActionOutcome::failure(fmt::format("Restore failed: {}", restored.error().text));
    // A failed rename leaves this backup the latest: the next restore puts the same file back.
    (void)mark_backup_restored(*backup);
    return ActionOutcome::success(fmt::format("{}'s previous settings are back.", pilot->name));
}

}  // namespace vantrel::app
