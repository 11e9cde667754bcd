/*
 * Brings the data folder into a usable state at start-up, then encrypts what is still plain. The
 * order matters: leftovers of a conversion and a staged restore are dealt with first, so the
 * readability checks see the files this run will use. Caches are replaced without asking, while
 * the user's own files need an answer. Sealing starts only after those checks have passed or the
 * bad files have been moved. A later pass on its own thread handles old database copies and
 * publishes the list of plain files again.
 */
#include "app/desktop/data_repair.hpp"

#include "app/server/server_state.hpp"
#include "core/db/backup.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/db/plain_copies.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "core/storage/sealed_log.hpp"

#include <fmt/format.h>

#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;
using platform::BoxIcon;

namespace {

constexpr std::string_view kLogTarget = "vantrel::desktop";
// Only files whose content can be fetched or built again belong here, because an unreadable one is
// moved away without a question.
constexpr std::string_view kCacheNames[] = {"static_cache.db", "page_cache.db", "esi_cache.db"};

// A file that is moved only with the user's consent. `problem` is empty when the file can be read;
// `phrase` tells the user what the file holds.
struct FileCheck {
    fs::path file;
    std::optional<std::string> problem;
    std::string_view phrase;
};

void apply_restore(platform::MessageBoxes& boxes, const fs::path& data_dir) {
    // No outcome stops the start-up. A failure is shown in a box as well as logged, since the user
    // asked for the restore and would otherwise not learn that it didn't happen; a success is only
    // logged.
    const core::RestoreOutcome outcome = core::apply_pending_restore(data_dir);
    switch (outcome.kind) {
        case core::RestoreOutcome::Kind::Failed:
            core::log_warn(kLogTarget, "{}", core::restore_failed_log_text(outcome.text));
            boxes.show(BoxIcon::Warning, core::restore_failed_text(outcome.text));
            break;
        case core::RestoreOutcome::Kind::Restored:
            core::log_info(kLogTarget, "{}", core::restore_done_log_text(outcome.text));
            break;
        case core::RestoreOutcome::Kind::NothingPending: break;
    }
}

void renew_unreadable_caches(const fs::path& data_dir) {
    for (std::string_view name : kCacheNames) {
        const fs::path file = data_dir / name;
        // Its owner makes a new one at the next open; nothing here is the user's own.
        if (auto problem = core::check_database_readable(file)) {
            // The result of the move goes into the log line either way, and a failed move doesn't
            // keep the next cache from being checked.
            const auto aside = core::set_aside_unreadable(file);
            core::log_warn(kLogTarget, "{}", cache_set_aside_log_text(name, *problem, aside));
        }
    }
}

// Failures here become log lines and don't stop the start-up. The list of plain files is made
// last, so it names what is still plain after both the sealing and the database encryption were
// tried.
void seal_what_is_plain(const fs::path& home, const fs::path& data_dir) {
    if (auto sealed = core::seal_plain_log(home / "logs" / "app.log"); !sealed)
        core::log_warn(kLogTarget, "the old log couldn't be encrypted: {}", sealed.error().text);
    const core::SealHomeReport report = core::seal_home_files(home);
    if (report.sealed > 0) core::log_info(kLogTarget, "{} files encrypted", report.sealed);
    for (const auto& problem : report.problems) core::log_warn(kLogTarget, "not encrypted: {}", problem);
    for (const auto& problem : core::encrypt_database(data_dir)) core::log_warn(kLogTarget, "database {}", problem);
    set_unencrypted_files(core::find_plain_databases(data_dir));
}

}  // namespace

std::string cache_set_aside_log_text(std::string_view name, std::string_view problem,
                                     const Result<fs::path>& outcome) {
    // The outcome is written as Ok("path") or Err(reason), so the one line also tells where the
    // old file went or why it couldn't be moved.
    const std::string how = outcome ? fmt::format("Ok(\"{}\")", outcome->string())
                                    : fmt::format("Err({})", outcome.error().text);
    return fmt::format("{} can't be read ({}); starting a new one ({})", name, problem, how);
}

std::string unreadable_file_question(const fs::path& file, std::string_view problem, std::string_view phrase) {
    return fmt::format(
        "Vantrel can't read {}.\n{}\n\nThat file holds {}.\n\nSet it aside and start with a new one? The old file "
        "is kept in the same folder.\n\nNo closes Vantrel and changes nothing.",
        file.string(), problem, phrase);
}

std::string rename_failed_text(const fs::path& file, std::string_view error) {
    return fmt::format("{} couldn't be renamed ({}).", file.string(), error);
}

std::optional<std::string> characters_file_problem(const fs::path& file) {
    auto loaded = core::load_characters_at(file);
    if (loaded) return std::nullopt;
    const core::StoreError& error = loaded.error();
    // The bytes could be read but their content is no good, so a second read wouldn't help.
    if (error.kind == core::StoreError::Kind::Format) return error.text();
    // Errors of other kinds don't show that the file is unreadable, so they must not lead to the
    // question about setting it aside.
    if (error.kind != core::StoreError::Kind::File) return std::nullopt;
    // A second read tells a passing failure from a file that is there but can't be unsealed.
    if (core::read_sealed_file(file)) return std::nullopt;
    // Unsealing failed, yet the raw bytes can be read: the file is there and its content is the
    // trouble. If the raw read fails too, as for a missing file, nothing is reported and the file
    // stays where it is.
    if (core::read_whole_file(file)) return error.text();
    return std::nullopt;
}

Result<RepairEnd> repair_data_folder(platform::MessageBoxes& boxes) {
    fs::path home, data_dir, characters_file;
    {
        // The paths are copied and `cfg` goes out of scope with this block, so it isn't held
        // during the slow file work or while a box waits for an answer.
        auto cfg = core::config();
        home = cfg->home_dir;
        data_dir = cfg->data_dir;
        characters_file = cfg->characters_file;
    }
    // Files an interrupted conversion left are put back before anything opens a database.
    // A data folder that can't be used stops the start with its own sentence.
    for (const auto& line : TRY(core::prepare_data_folder(data_dir))) core::log_warn(kLogTarget, "{}", line);
    apply_restore(boxes, data_dir);
    renew_unreadable_caches(data_dir);

    const fs::path db_file = data_dir / "vantrel.db";
    // Both files are tested before the first question appears. The order here is also the order of
    // the questions, the database first.
    const FileCheck checks[] = {
        {db_file, core::check_database_readable(db_file), kUserDatabasePhrase},
        {characters_file, characters_file_problem(characters_file), kCharactersFilePhrase},
    };
    for (const auto& check : checks) {
        if (!check.problem) continue;
        core::log_warn(kLogTarget, "{} can't be read: {}", check.file.string(), *check.problem);
        // A No returns before this file is touched and before any sealing starts.
        if (!boxes.ask_yes_no(BoxIcon::Warning, unreadable_file_question(check.file, *check.problem, check.phrase)))
            return RepairEnd::Quit;
        // The start-up can't go on with the unreadable file still in its place, so a failed rename
        // ends it with the reason.
        if (auto aside = core::set_aside_unreadable(check.file); !aside)
            return fail(rename_failed_text(check.file, aside.error().text));
    }

    seal_what_is_plain(home, data_dir);
    return RepairEnd::CarryOn;
}

void seal_old_copies_later(const fs::path& data_dir, const std::function<bool(std::chrono::seconds)>& sleep) {
    if (!sleep(kOldCopiesDelay)) return;
    // Sealing comes before the names are collected, so the list holds only copies that stayed
    // plain, such as those over the size limit.
    const core::SealCopiesReport report = core::seal_plain_copies(data_dir, core::kSealCopyLimit);
    if (report.sealed > 0) core::log_info(kLogTarget, "{} old database copies encrypted", report.sealed);
    for (const auto& problem : report.problems) core::log_warn(kLogTarget, "not encrypted: {}", problem);
    // The databases are looked up again and joined with the copies, because set_unencrypted_files
    // is given the whole list and not just what was added.
    std::vector<std::string> plain = core::find_plain_databases(data_dir);
    for (auto& name : core::plain_copy_names(data_dir)) plain.push_back(std::move(name));
    set_unencrypted_files(std::move(plain));
}

}  // namespace vantrel::app
