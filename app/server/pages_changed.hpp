// The pages-changed stamp: Unix time in milliseconds of the last change that makes
// stored page snapshots stale (0 at start). The timing layer stamps it after
// data-changing POSTs; the page kit stamps it from its setting-change hook and
// treats every snapshot built before it as stale. One atomic, no lock.
#pragma once
#include <atomic>
#include <cstdint>

namespace vantrel::app {

std::atomic<std::uint64_t>& pages_changed_at();

// Current system time in whole milliseconds since 1970 (0 before 1970).
std::uint64_t unix_now_ms();

// Stores unix_now_ms() into the stamp with one atomic exchange; the last writer wins.
void stamp_pages_changed();

}  // namespace vantrel::app
