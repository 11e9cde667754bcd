// The fit finder's mining source: for one kind of mining and one class of
// mining ship, the fits people flew on the class's hulls when they lost them
// lately, best yield per hour first, worked out with the picked pilot's
// skills. Only losses already cached are read; the hulls not read yet are
// named, and one warm-up thread reads them while the page keeps asking. The
// last kind and class are kept in `fitting_mining` for the editor's mining form.
#pragma once
#include "app/fittings/fit_cards.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "base/result.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kFittingMiningKey = "fitting_mining";
// Popular fits of one hull worked out at most.
inline constexpr size_t kMiningFitsPerHull = 2;

// One card: the group's representative loss, then the figures with the
// pilot's skills.
struct MiningFit : domain::KillFit {
    int64_t hull = 0;
    size_t losses = 0;
    double median_value = 0;     // ISK
    double yield_per_hour = 0;   // m³
    double hold = 0;             // m³, the ore hold
    double ehp = 0;
    double align = 0;            // s
    size_t missing_skills = 0;
    bool fits = true;            // within the ship's limits
    bool operator==(const MiningFit&) const = default;
};

// The panel for the kind word ("ore" for one not known) and class text, with
// the pilot's skills (as cached_pilot_skills takes the choice); loading while
// any hull's losses are still being read. Stores `fitting_mining` first (a
// failed write is ignored); fails only with the skills' error text.
Result<FinderReply> render_mining_fits(const FittingDataHandle& data, std::string_view kind_word,
                                       std::string_view ship_class, std::string_view pilot);

}  // namespace vantrel::app
