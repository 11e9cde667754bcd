#include "app/industry/project_store.hpp"

#include "base/json_text.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "domain/industry/project_book.hpp"

namespace vantrel::app {

namespace {

constexpr std::string_view kLogTarget = "vantrel::projects";

std::unexpected<Error> unreadable(std::string_view why) {
    core::log_warn(kLogTarget, "industry_projects can't be read: {}", why);
    return fail(std::string(kProjectBookUnreadableText));
}

}  // namespace

Result<domain::Book> load_project_book() {
    // The raw text, not the settings reader: that one gives a text that isn't JSON
    // and a failed read as "no value", and the next save would replace every project.
    auto stored = core::setting_text(core::db_path(), kProjectBookKey);
    if (!stored) return unreadable(stored.error().text);
    if (!*stored) return domain::Book{};
    auto book = domain::project_book_from_text(**stored);
    if (!book) return unreadable(book.error().text);
    return std::move(*book);
}

Status save_project_book(const domain::Book& book) {
    if (!domain::project_book_finite(book)) return fail(std::string(kProjectBookNotFiniteText));
    const auto file = core::db_path();
    const boost::json::value value = domain::project_book_to_value(book);
    if (auto stored = core::setting_text(file, kProjectBookKey); stored && *stored && **stored == json_compact(value))
        return ok();
    return core::setting_set(file, kProjectBookKey, value);
}

std::filesystem::path project_book_lock_path() { return core::config()->data_dir / "industry_projects.lock"; }

Result<ProjectBookLock> lock_project_book() {
    static std::mutex book_mutex;
    std::unique_lock in_process(book_mutex);
    // A fresh descriptor each time: flock belongs to the open file, and the mutex
    // already keeps this process's writers in line.
    auto file = TRY(platform::lock_file(project_book_lock_path()));
    return ProjectBookLock(std::move(in_process), std::move(file));
}

}  // namespace vantrel::app
