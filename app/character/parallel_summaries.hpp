// Many pilots' summaries at once: one worker thread per pilot, each under the
// page's request tracker, so the replies read there count for the page. The
// clones screen, the alts page and the pilot briefs call it; the worker bodies
// are here too.
#pragma once
#include "app/character/character_summary.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/characters_file.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kPilotLoadFailedText = "Loading this pilot failed.";

using SummaryResult = Result<CharacterSummary>;

// character_summary_cached with the page's tracker in this thread's slot for
// the call; the slot's own content is put back after, also when the read throws.
SummaryResult tracked_character_summary(const core::TrackContext& tracker, int64_t character_id);

// The body of one fan-out thread: tracked_character_summary, with anything it
// throws logged and turned into "Loading this pilot failed.".
SummaryResult character_summary_worker(const core::TrackContext& tracker, int64_t character_id);

// One result per id, in the ids' order. A worker that fails costs only its own
// pilot; a thread the system refuses costs the pilots left without one, and the
// workers already started are joined first.
std::vector<SummaryResult> summaries_in_parallel(const std::vector<int64_t>& ids, const core::TrackContext& tracker);

// summaries_in_parallel over the pilots' ids, in their order.
std::vector<SummaryResult> summaries_of_pilots(const std::vector<core::Character>& pilots,
                                               const core::TrackContext& tracker);

// What the fan-out is made of, for tests that make a read throw or the system
// refuse a thread. `start_thread` throws std::system_error as std::thread does.
struct SummaryFanOut {
    std::function<SummaryResult(const core::TrackContext&, int64_t)> read = tracked_character_summary;
    std::function<std::thread(std::function<void()>)> start_thread = [](std::function<void()> body) {
        return std::thread(std::move(body));
    };
};
std::vector<SummaryResult> summaries_in_parallel_using(const std::vector<int64_t>& ids,
                                                       const core::TrackContext& tracker, const SummaryFanOut& parts);

}  // namespace vantrel::app
