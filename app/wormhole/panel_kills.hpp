// The system panel's "Who lives here": the alliances and corporations that
// killed or died in a system over the last 30 days, from the system's latest
// kills on zKillboard (kept an hour in the reply cache), most active first,
// each linked to its page on the killboard, with how long ago the last kill was.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "domain/wormhole/kill_groups.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

// The kill list of a system is kept this long in the reply cache.
inline constexpr double kSystemKillsSeconds = 3600;
// Groups of this many days count.
inline constexpr double kSystemKillsWindow = 2'592'000;
inline constexpr size_t kKillGroupRows = 6;

// "zkill:system:{id}", the reply cache's key of a system's kill list.
std::string system_kills_key(int64_t system);

// "Can't read zKillboard right now: {why}"
std::string kills_failure_text(std::string_view why);

// The UTC date 30 days before `now` at midnight, "2025-03-01T00:00:00Z".
std::string kill_cutoff_text(double now);

// "30h ago" under 48 hours since the time text, else "3 days ago"; empty when
// the text is no time.
std::string kill_age_text(std::string_view time, double now);

// The first `limit` groups as table rows, each linked to the killboard's page
// of the group under the name `names` gives it (else its id).
std::string render_kill_group_rows(std::span<const domain::wormhole::KillGroup> groups, size_t limit,
                                   const NameTable& names, double now);

// The section, or empty for a system the star map doesn't know or that has no
// class number (nothing is fetched then).
std::string render_who_lives_here(int64_t system);

}  // namespace vantrel::app
