// The new reader's two records in the settings table: `Score` under
// "local_model_trial" (how today's reader and the network compared) and
// `Learned` under "local_model_learned" (the head learned on this PC and its
// history), with their stored JSON form and the strict reading back. The
// Local model's worker writes them; the settings section's summaries read them.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLocalModelTrialKey = "local_model_trial";
inline constexpr std::string_view kLocalModelLearnedKey = "local_model_learned";

// A stored `better` entry older than this (14 November 2023, 22:13:20 UTC)
// can't be one of ours: the whole record is then ignored.
inline constexpr double kOldestBetterEntry = 1'700'000'000;
inline constexpr size_t kBetterKept = 50;

// Members in declaration order: the stored array form takes them so.
struct Score {
    double since = 0;   // Unix seconds when counting began
    uint64_t looks = 0;
    uint64_t same = 0;
    uint32_t detail = 0;
    uint32_t fewer = 0;
    uint32_t more = 0;
    uint32_t only_model = 0;
    uint32_t only_today = 0;
    double ms = 0;      // smoothed cost of one look

    bool operator==(const Score&) const = default;
};

struct BetterEntry {
    double when = 0;
    uint32_t from = 0;   // lessons read right before
    uint32_t to = 0;     // and after
    uint32_t of = 0;     // lessons tried

    bool operator==(const BetterEntry&) const = default;
};

struct Learned {
    std::string model;        // the built-in model's fingerprint, 16 hex digits
    std::vector<float> head;  // empty while the built-in head is in use
    double tried = 0;         // last learning attempt, 0 = never
    uint32_t fixes = 0;       // fix lessons since that attempt
    std::vector<BetterEntry> better;   // oldest first
    uint32_t refused = 0;

    bool operator==(const Learned&) const = default;
};

// The stored forms: objects with their keys in byte order, head values as the
// doubles equal to the floats. json_compact of them is the stored text.
boost::json::value score_json(const Score& score);
boost::json::value learned_json(const Learned& learned);

// An object by key names (missing keys take their defaults, unknown ones are
// skipped) or an array by declaration order; a value of the wrong kind, an
// unsigned number out of its width or with a fraction, or more elements than
// fields fails the record.
Result<Score> score_from_json(const boost::json::value& stored);
Result<Learned> learned_from_json(const boost::json::value& stored);

// The stored score; none when missing or unreadable (a key named twice included).
std::optional<Score> stored_score();
// The stored record, or the empty one when it is missing, unreadable, or holds
// a `better` entry dated before kOldestBetterEntry.
Learned load_learned();

// Writes both records; a failed write is left for the next save.
void store_local_model_records(const Score& score, const Learned& learned);

}  // namespace vantrel::app
