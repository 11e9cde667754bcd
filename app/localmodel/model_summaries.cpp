/*
 * Loads the stored score and learning record and words them as sentences for the settings page.
 * The two functions without arguments only load and pass on; the wording, and the choice of a
 * fixed text when there is nothing to tell, sits in the two that take a record.
 */
#include "app/localmodel/model_summaries.hpp"

#include "app/pagekit/format.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vantrel::app {

std::string trial_text(const Score& s) {
    if (s.looks == 0) return std::string(kNoTrialResultsText);
    // Looks is above 0 from here on, so the division is defined: 45 the same out of 60 looks reads
    // "75.0%".
    const double pct = static_cast<double>(s.same) / static_cast<double>(s.looks) * 100;
    return fmt::format(
        "{} looks since {}: {:.1f}% the same. Differences that lasted: model saw more hostiles {}, fewer {}, only the "
        "model could read Local {}, only today's reader could {}, another icon colour {}. One look takes {:.0f} ms.",
        s.looks, format_unix_date(s.since), pct, s.more, s.fewer, s.only_model, s.only_today, s.detail,
        std::round(s.ms));
}

std::string learning_text(const Learned& l) {
    if (l.better.empty()) return std::string(kNothingLearnedText);
    // The last entry is taken as the latest success, so new ones must be appended at the end.
    const BetterEntry& last = l.better.back();
    const size_t n = l.better.size();
    std::string refused;
    if (l.refused > 0) refused = fmt::format("{} tries that didn't pass its exam were thrown away.", l.refused);
    return fmt::format("Got better {} time{} on this PC, last on {}: from {} to {} of {} lessons right. {}", n,
                       n == 1 ? "" : "s", format_unix_date(last.when), last.from, last.to, last.of, refused);
}

std::string local_model_trial_text() { return trial_text(stored_score().value_or(Score{})); }

std::string local_model_learning_text() { return learning_text(load_learned()); }

}  // namespace vantrel::app
