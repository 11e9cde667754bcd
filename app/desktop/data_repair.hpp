// What the desktop start-up repairs in the data folder before the server and the
// window start: a staged backup restore, unreadable caches (set aside at once),
// an unreadable user database or characters file (set aside only after a Yes),
// the previous log, files not sealed yet and a database not encrypted yet, and
// the list of files still plain. Called by the desktop start-up; the boxes are
// the caller's, so tests answer them.
#pragma once
#include "base/result.hpp"
#include "platform/desktop_ui.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kUserDatabasePhrase =
    "your settings, projects and wallet history. If you saved a backup (EVE access), restore it after starting";
inline constexpr std::string_view kCharactersFilePhrase =
    "the list of your pilots. Add them again on EVE access after starting";

// "{} can't be read ({}); starting a new one ({})"
std::string cache_set_aside_log_text(std::string_view name, std::string_view problem,
                                     const Result<std::filesystem::path>& outcome);
// The Yes/No question for an unreadable file.
std::string unreadable_file_question(const std::filesystem::path& file, std::string_view problem,
                                     std::string_view phrase);
// "{} couldn't be renamed ({})."
std::string rename_failed_text(const std::filesystem::path& file, std::string_view error);

// Why the characters file counts as unreadable, if it does: not JSON, or bytes
// that are there but can't be unsealed. A missing file is no problem.
std::optional<std::string> characters_file_problem(const std::filesystem::path& file);

enum class RepairEnd { CarryOn, Quit };

// The repairs in order, logging as they go. Quit when the user answered No (nothing
// was moved); an error is the reason that ends the start-up.
Result<RepairEnd> repair_data_folder(platform::MessageBoxes& boxes);

// How long the old-copies thread lets the start-up settle before it works.
inline constexpr std::chrono::seconds kOldCopiesDelay{20};

// The old-copies thread: after the delay (`sleep` answers false when the program is
// stopping, which ends it), seals old plain copies of the databases (256 MiB at most
// each) and refreshes the list of plain files.
void seal_old_copies_later(const std::filesystem::path& data_dir,
                           const std::function<bool(std::chrono::seconds)>& sleep);

}  // namespace vantrel::app
