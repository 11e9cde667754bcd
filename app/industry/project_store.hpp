// Where the project book is kept: the load that refuses an unreadable book
// (so it is never replaced by an empty one), the save of the whole book and the
// lock every writer holds across its load, change and save. The project actions
// and the progress refresh write through these; the project pages only load.
#pragma once
#include "base/result.hpp"
#include "domain/industry/project_records.hpp"
#include "platform/file_lock.hpp"

#include <filesystem>
#include <mutex>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kProjectBookKey = "industry_projects";
inline constexpr std::string_view kProjectBookUnreadableText =
    "Your saved projects couldn't be read, so nothing was changed. Send a Problem report (EVE access) or restore a "
    "backup there.";
inline constexpr std::string_view kProjectBookNotFiniteText =
    "A project amount isn't a finite number, so nothing was saved.";

// The stored book; the empty book only when no book was ever saved. A stored
// text that can't be read as a book, or a database that can't be read, is
// logged as a warning and refused with kProjectBookUnreadableText.
Result<domain::Book> load_project_book();

// Writes the whole book, leaving an unchanged stored text alone. A book holding
// a NaN or an infinity is refused with kProjectBookNotFiniteText, nothing written.
Status save_project_book(const domain::Book& book);

// Held by a writer from its load to its save. Inside the process-wide mutex it
// holds a flock on a lock file in the data folder, so two servers sharing one
// data folder can't save over each other's change either.
class ProjectBookLock {
public:
    ProjectBookLock(std::unique_lock<std::mutex> in_process, platform::FileLock file)
        : in_process_(std::move(in_process)), file_(std::move(file)) {}

private:
    std::unique_lock<std::mutex> in_process_;
    platform::FileLock file_;   // released before the mutex: members go in reverse order
};

// Waits for both locks; fails only when the lock file can't be opened.
Result<ProjectBookLock> lock_project_book();

std::filesystem::path project_book_lock_path();

}  // namespace vantrel::app
