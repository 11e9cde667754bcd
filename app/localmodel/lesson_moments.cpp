/*
 * Works through one pilot's offers in turn, keeping in the tracker the last agreement and the
 * pictures seen since. An agreement takes the place of the old one and empties the pending
 * pictures, handing them back only if the two readings are alike. Without a fresh agreement of the
 * same picture size the pictures are dropped, and an ordinary difference adds one more.
 */
#include "app/localmodel/lesson_moments.hpp"

#include <utility>

namespace vantrel::app {

namespace lnet = domain::localnet;

std::vector<LessonItem> track_lesson_moments(LessonTracker& tracker, double now, uint32_t width, uint32_t height,
                                             const std::optional<std::vector<uint8_t>>& today,
                                             const std::optional<lnet::ColumnReading>& network,
                                             const Picture& scaled) {
    const AgreedReading* recent = nullptr;
    if (const auto& a = tracker.agreed; a && now - a->at <= kAgreementMemory && a->width == width && a->height == height)
        recent = &*a;

    const auto labels = network ? std::optional(lnet::reading_labels(*network)) : std::nullopt;
    if (today && labels && !today->empty() && *today == *labels) {
        // Must be worked out before tracker.agreed is assigned below: recent points into it, and
        // would then show the new reading.
        const bool alike = recent && lnet::readings_alike(recent->reading, *network);
        std::vector<PendingMoment> taken = std::exchange(tracker.pending, {});
        tracker.agreed = AgreedReading{now, width, height, *network};
        std::vector<LessonItem> items;
        if (alike)
            for (PendingMoment& m : taken) items.push_back({*network, std::move(m.picture), m.model_wrong});
        return items;
    }

    if (!recent) {
        tracker.pending.clear();
        return {};
    }
    const std::vector<uint8_t> agreed = lnet::reading_labels(recent->reading);
    const std::vector<uint8_t> t = today.value_or(std::vector<uint8_t>{});
    const std::vector<uint8_t> m = labels.value_or(std::vector<uint8_t>{});
    // With 1 hostile agreed, both readers must count at least 2 to forget everything; one reader
    // alone stays a difference.
    const uint32_t level = lnet::hostile_count(agreed);
    // Someone arrived: the difference is the list's, not a reader's mistake.
    if (t.size() > agreed.size() || m.size() > agreed.size() ||
        (lnet::hostile_count(t) > level && lnet::hostile_count(m) > level)) {
        tracker.pending.clear();
        tracker.agreed.reset();
        return {};
    }
    // Once full, later pictures are left out and the earliest stay. A missing network reading is
    // an empty m, which differs from the never empty agreed list and so counts as wrong.
    if (tracker.pending.size() < kPendingMoments) tracker.pending.push_back({scaled, m != agreed});
    return {};
}

}  // namespace vantrel::app
