// The two lines under the new reader's box in the Local watch settings: how
// the two readers compared so far and what the network learned on this PC,
// made afresh from the stored records on every call (so they show the
// worker's last save). The settings section calls them.
#pragma once
#include "app/localmodel/model_records.hpp"

#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kNoTrialResultsText =
    "No results yet: it runs while Local watch is reading a Local in null-sec.";
inline constexpr std::string_view kNothingLearnedText =
    "It teaches itself: moments when the two readers differ briefly and then agree again become lessons. Nothing "
    "learned on this PC yet.";

// The sentence for a score with looks above 0; kNoTrialResultsText otherwise.
std::string trial_text(const Score& score);
// The sentence for a record with a `better` entry; kNothingLearnedText otherwise.
std::string learning_text(const Learned& learned);

// The two over the stored records.
std::string local_model_trial_text();
std::string local_model_learning_text();

}  // namespace vantrel::app
