// The fit finder's cards: a fit shown as a button the fit editor opens by its
// load key, with the hull's icon, a name and small tags; the figures a card
// shows for a fit with a pilot's skills; the modules of a loss with the link
// to it on zKillboard; the cards of hulls to start from. The finder's sources
// and the mining fits build their panels from these.
#pragma once
#include "app/fittings/fitting_data_loader.hpp"
#include "domain/fitting/fit_stats.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// What the finder answers: the panel's content, and whether losses are still
// being read, so the page asks again.
struct FinderReply {
    std::string html;
    bool loading = false;
    bool operator==(const FinderReply&) const = default;
};

// A fit with one pilot's skills, as its card shows it.
struct CardStats {
    domain::FitStats stats;
    size_t missing_skills = 0;   // skills the pilot still has to train for the hull and its items
    std::string activity;        // "PvE", "PvP" or "Mining"
    bool operator==(const CardStats&) const = default;
};

// One hull suggestion; `name` points into the fitting data's type names.
struct HullHit {
    std::string_view name;
    bool not_prefix = false;   // the lower-case name doesn't begin with the query
    int64_t type_id = 0;
    bool operator==(const HullHit&) const = default;
};

// The load key escaped into data-load, the type's icon, the name (HTML as
// given) and each tag that isn't empty in a <small>, then the block after the
// button.
std::string render_fit_card(std::string_view load_key, int64_t icon_type_id, std::string_view name_html,
                            std::span<const std::string> tags, std::string_view block_html);

// The first `limit` hits, each a button with data-popular (the popular
// source) or data-empty and the hull's id, its icon and its escaped name.
std::string render_hull_cards(std::span<const HullHit> hits, size_t limit, bool popular);

// The fit text imported and worked out with the pilot's skills; nothing when
// the text can't be imported.
std::optional<CardStats> fit_stats_for_card(const FittingDataHandle& data, std::string_view eft,
                                            const std::map<int64_t, int32_t>& skills);

// "350 DPS · 4,210 EHP · cap stable 41%": the damage only above 0, the
// capacitor as it holds or lasts (whole seconds), nothing when neither.
std::string render_stats_line(const domain::FitStats& stats);

// "PvE", "PvP" or "Mining", as fit_activity labels a fit.
std::string_view fit_activity_label(uint8_t activity);

// Within the ship's limits: the skills the pilot still needs, or the empty tag
// when none; over them: the warning in their place.
std::string skills_or_limits_tag(bool fits, size_t missing_skills);

// The statistics tags of a card: the activity with the statistics line, then
// skills_or_limits_tag; none when the text can't be imported.
std::vector<std::string> fit_stats_tags(const FittingDataHandle& data, std::string_view eft,
                                        const std::map<int64_t, int32_t>& skills);

// "1 loss · 12.50M", "2 losses · 3.10B".
std::string losses_tag(size_t losses, double median_value);

// The loss's modules (loss_modules_html) in a closed <details>, then the link
// to the loss on the zKillboard site at `site`.
std::string loss_modules_block(const domain::FittingData& data, const domain::KillFit& loss, std::string_view site);

}  // namespace vantrel::app
