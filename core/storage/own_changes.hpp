// What this process changed itself: the commits of its databases and the files
// it put in place by a rename. Readers that keep what they read of a database
// or a file (the stamps of kept pages, the shell's fleet strip) know to look
// again when the count moves; the database layer and the file writers count.
#pragma once
#include "base/probe_cache.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace vantrel::core {

// Another program's change to a database or a file that readers keep shows
// within this long; this process's own at once.
inline constexpr auto kOtherProgramsShowWithin = std::chrono::milliseconds(250);

// Counted once each change can be read by anyone.
uint64_t own_changes();
void note_commit();
void note_file_replaced();

// A number for the file's state as a stat of it shows (0 when it is missing),
// looked at again only when own_changes moved since the last look or that look
// is older than the period of `probes` (one ProbeCache per file a caller watches).
uint64_t file_version(const std::filesystem::path& file, ProbeCache& probes);

// file_version of the characters file, with one look shared by every reader of
// it in this process (the pages' stamps, the shell's fleet strip).
uint64_t characters_file_version(const std::filesystem::path& file);

}  // namespace vantrel::core
