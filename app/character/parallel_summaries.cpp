/*
 * Runs one thread per pilot and collects the results in a vector matched to the ids by position.
 * The functions that take many pilots lead to one fan-out, which fills a slot per id, joins the
 * threads and only then reads the slots. A slot still empty at that point belongs to a pilot whose
 * thread never started and becomes the failure text.
 */
#include "app/character/parallel_summaries.hpp"

#include "core/esi/esi_clock.hpp"
#include "core/storage/logger.hpp"

#include <optional>
#include <exception>

namespace vantrel::app {
namespace {

constexpr std::string_view kLogTarget = "vantrel::character";

// An exception that leaves a thread's function ends the process through std::terminate, so each
// read runs inside this catch.
SummaryResult contained(const std::function<SummaryResult(const core::TrackContext&, int64_t)>& read,
                        const core::TrackContext& tracker, int64_t character_id) {
    try {
        return read(tracker, character_id);
    } catch (const std::exception& e) {
        core::log_error(kLogTarget, "summary of {} failed: {}", character_id, e.what());
    } catch (...) {
        core::log_error(kLogTarget, "summary of {} failed: unknown exception", character_id);
    }
    return fail(std::string(kPilotLoadFailedText));
}

}  // namespace

SummaryResult tracked_character_summary(const core::TrackContext& tracker, int64_t character_id) {
    core::TrackScope scope(tracker);
    return character_summary_cached(character_id);
}

SummaryResult character_summary_worker(const core::TrackContext& tracker, int64_t character_id) {
    return contained(tracked_character_summary, tracker, character_id);
}

std::vector<SummaryResult> summaries_in_parallel(const std::vector<int64_t>& ids, const core::TrackContext& tracker) {
    return summaries_in_parallel_using(ids, tracker, SummaryFanOut{});
}

std::vector<SummaryResult> summaries_of_pilots(const std::vector<core::Character>& pilots,
                                               const core::TrackContext& tracker) {
    std::vector<int64_t> ids;
    ids.reserve(pilots.size());
    for (const auto& p : pilots) ids.push_back(p.character_id);
    return summaries_in_parallel(ids, tracker);
}

std::vector<SummaryResult> summaries_in_parallel_using(const std::vector<int64_t>& ids,
                                                       const core::TrackContext& tracker, const SummaryFanOut& parts) {
    // Sized once and never resized, so each worker can fill its own element without a lock.
    std::vector<std::optional<SummaryResult>> slots(ids.size());
    std::vector<std::thread> threads;
    // With the room reserved, push_back can't run out of memory after a thread has started;
    // destroying that still joinable thread would call std::terminate.
    threads.reserve(ids.size());
    // The page's time for ESI goes with its workers, as its tracker does.
    const auto deadline = core::esi_deadline();
    for (size_t i = 0; i < ids.size(); ++i) {
        try {
            // `i` is captured by value because the loop moves on; the rest is by reference, which
            // holds because the join below comes before the return.
            threads.push_back(parts.start_thread([&, i] {
                core::EsiDeadlineScope in_time(deadline);
                slots[i].emplace(contained(parts.read, tracker, ids[i]));
            }));
        } catch (const std::exception& e) {   // std::system_error when the system refuses, or no memory for one
            // A refusal at i = 3 of 5 pilots logs 2 of 5: that pilot and the one after it.
            core::log_error(kLogTarget, "couldn't start a summary worker for {} of {} pilots: {}", ids.size() - i,
                            ids.size(), e.what());
            break;
        }
    }
    for (auto& t : threads)
        if (t.joinable()) t.join();
    std::vector<SummaryResult> out;
    out.reserve(ids.size());
    for (auto& s : slots) out.push_back(s ? std::move(*s) : SummaryResult(fail(std::string(kPilotLoadFailedText))));
    return out;
}

}  // namespace vantrel::app
