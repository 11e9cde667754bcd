// How the new reader's lessons arise: one pilot's tracker remembers the last
// time today's reader and the network agreed on Local, and the pictures of the
// few offers after it on which they differed; when they agree again within
// 10 s on an alike reading of a list of the same size, those moments come
// back as lessons labelled with that agreement. A list that really changed
// (longer, or more hostiles for both readers) forgets it all. The Local
// model's worker keeps one tracker per pilot.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/mark_columns.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vantrel::app {

inline constexpr double kAgreementMemory = 10;   // seconds
inline constexpr size_t kPendingMoments = 3;

struct PendingMoment {
    Picture picture;           // the offer's scaled picture
    bool model_wrong = false;  // the network read otherwise than the agreement before
};

struct AgreedReading {
    double at = 0;   // Unix seconds
    uint32_t width = 0;
    uint32_t height = 0;
    domain::localnet::ColumnReading reading;   // the network's
};

struct LessonTracker {
    std::vector<PendingMoment> pending;   // at most kPendingMoments
    std::optional<AgreedReading> agreed;
};

struct LessonItem {
    domain::localnet::ColumnReading reading;   // the new agreement
    Picture picture;
    bool model_wrong = false;
};

// One offer's part in the tracker: `today` is today's reader's kinds (none
// when untrusted), `network` the network's reading, `scaled` the picture the
// network saw, w × h its size.
std::vector<LessonItem> track_lesson_moments(LessonTracker& tracker, double now, uint32_t width, uint32_t height,
                                             const std::optional<std::vector<uint8_t>>& today,
                                             const std::optional<domain::localnet::ColumnReading>& network,
                                             const Picture& scaled);

}  // namespace vantrel::app
