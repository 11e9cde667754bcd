// The Overview and Window Layouts screens, their seven form posts and the
// overview-check job's work. Each post reads its form, runs its operation as
// a blocking task and sends the browser back to its screen with the
// operation's message as the note. build_router calls add_game_settings_routes.
#pragma once
#include "app/pagekit/forms.hpp"
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kCopyFailedNote = "Copy failed.";
inline constexpr std::string_view kRestoreFailedNote = "Restore failed.";
inline constexpr std::string_view kOverviewFailedNote = "Failed.";

// The form's values as the routes read them: the first `name` whose trimmed
// value is a whole number (0 when none is); every such `name` in form order;
// the first `name` pair's value as a whole number (0 when it isn't one).
int64_t first_whole_number(const FormPairs& pairs, std::string_view name);
std::vector<int64_t> whole_numbers(const FormPairs& pairs, std::string_view name);
int64_t first_pair_number(const FormPairs& pairs, std::string_view name);

void add_game_settings_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
