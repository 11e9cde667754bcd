// The pictures the pilot read offers the new reader: at most one per pilot a
// second, through a channel that holds one waiting offer. Offering never waits:
// an offer meeting a full channel, no registered receiver, or a receiver that
// has ended is dropped. The receiver (the local-model thread) registers how it
// is started; the first offer after that starts it, and it then takes the
// offers one by one. A picture under 8 × 8 is never offered: the network must
// not see an empty box.
#pragma once
#include "base/picture.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/local_tally.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel::app {

using domain::localwatch::Hostile;
using domain::localwatch::MarkKind;

struct LocalModelOffer {
    uint64_t pilot_id = 0;
    Picture picture;                           // the Local window
    double scale = 0;
    std::optional<std::vector<MarkKind>> marks;   // the rows' marks, only for a trusted reading
    uint8_t own_mark = 0;                      // 0 when unknown
    Hostile hostile;

    bool operator==(const LocalModelOffer&) const = default;
};

inline constexpr double kOfferGap = 1;            // seconds between a pilot's offers
inline constexpr uint32_t kMinOfferSide = 8;

// Copies the picture only when the offer goes out. `marks` is null for an
// untrusted reading.
void offer_to_local_model(uint64_t pilot_id, const Picture& picture, double scale, const std::vector<MarkKind>* marks,
                          uint8_t own_mark, const Hostile& hostile);

// The receiver's side. `start` starts the receiving thread and says whether it
// did; it is called by the first offer after it was registered, once.
void register_local_model_receiver(std::function<bool()> start);
// The waiting offer, taken out of the channel; none when none came within the limit.
std::optional<LocalModelOffer> wait_local_model_offer(std::chrono::milliseconds limit);
// The receiver has ended: offers are dropped from now on.
void close_local_model_channel();

// Tests: no receiver, no waiting offer, no offer times.
void reset_local_model_offers_for_tests();

}  // namespace vantrel::app
