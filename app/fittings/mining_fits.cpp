/*
 * Builds the finder's mining panel from losses that are already cached. For each hull of the class
 * it keeps the losses fitted for the chosen kind, groups them into popular fits, and evaluates the
 * first few groups with the pilot's skills to make cards, which are then sorted and rendered.
 * Hulls with losses still to be read are handed to a detached warm-up thread. The shared
 * losses_warming flag keeps that to one thread, and the reply's loading mark tells the page that
 * more may come.
 */
#include "app/fittings/mining_fits.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/esi_fits.hpp"
#include "app/fittings/recent_losses.hpp"
#include "app/gankwatch/killboard_links.hpp"
#include "app/pagekit/format.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "base/utf8.hpp"
#include "domain/fitting/dogma_eval.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_evaluation.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_lookups.hpp"
#include "domain/fitting/mining_kinds.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <compare>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace {

using domain::FittingData;
using domain::KillFit;
using domain::PopularFit;

constexpr std::string_view kMiningFooter =
    "<p class=\"muted small\">From recent losses on zKillboard. Yields are with the picked pilot's skills, without "
    "fleet boosts, residue or travel.</p>";

std::optional<MiningFit> mining_fit_of(const FittingDataHandle& data, int64_t hull, const PopularFit& group,
                                       size_t kind, const std::map<int64_t, int32_t>& skills) {
    // The group is turned into ESI fitting JSON, then EFT text, then an engine fit. A group that
    // fails either conversion gives no card, and the panel goes on without it.
    const auto eft = fit_from_esi_items(
        *data, domain::esi_fitting_json(group, fmt::format("{} fit", domain::kMiningKinds[kind].word)));
    if (!eft) return std::nullopt;
    auto imported = domain::import_fit_text(*data, *eft);
    if (!imported) return std::nullopt;
    domain::EngineFit& fit = imported->fit;
    // Set before the stats and the model are worked out, because both are computed from this fit
    // and have to use the same skills.
    fit.skills = skills;
    const domain::FitStats stats = domain::compute_fit_stats(data, fit);
    const domain::DogmaModel model = domain::build_dogma_fit(data, fit);

    MiningFit card;
    // Assigns just the KillFit part of the card; the card's own members are filled in below.
    static_cast<KillFit&>(card) = group;
    card.hull = hull;
    card.losses = group.count;
    card.median_value = group.median_value;
    // The rate is per second: 25 m³/s becomes 90000 m³/h.
    card.yield_per_hour = stats.mining_rate * 3600;
    card.hold = domain::dogma_attribute_value(model, domain::kShipItem, domain::attrs::kOreHold);
    card.ehp = stats.ehp;
    card.align = stats.align_s;
    card.missing_skills = domain::missing_skills(*data, domain::fit_type_ids_collect(fit), skills).size();
    card.fits = stats.fits;
    return card;
}

// Gives four tags in a fixed order. A yield or hold of 0 is left out of the first one, which is an
// empty string when both are 0.
std::vector<std::string> mining_tags(const MiningFit& card) {
    std::vector<std::string> amounts;
    if (card.yield_per_hour > 0) amounts.push_back(fmt::format("<b>{} m³/h</b>", format_decimal(card.yield_per_hour, 0)));
    if (card.hold > 0) amounts.push_back(fmt::format("hold {} m³", format_decimal(card.hold, 0)));
    return {fmt::format("{}", fmt::join(amounts, " · ")),
            fmt::format("{} EHP · align {} s", format_decimal(card.ehp, 0), plain_number(card.align, 1)),
            losses_tag(card.losses, card.median_value), skills_or_limits_tag(card.fits, card.missing_skills)};
}

// Names are escaped here, so the joined text goes into the page as it is.
std::string hull_names(const FittingData& data, std::span<const int64_t> hulls) {
    std::vector<std::string> names;
    for (int64_t hull : hulls) names.push_back(html_escape(domain::type_name_or_id(data, hull)));
    return fmt::format("{}", fmt::join(names, ", "));
}

// One warm-up thread at a time, whoever asks; the thread clears the flag as it ends.
void start_loss_warm_up(std::vector<int64_t> hulls) {
    // The exchange sets the flag and tells whether it was set before, in one step, so two pages
    // can't both start a thread. When one is running, these hulls are dropped; a later request for
    // the panel passes those still unread again.
    if (losses_warming.exchange(true)) return;
    // A thread that never started can't clear the flag, so it is cleared here; otherwise no later
    // warm-up could begin.
    if (!spawn_detached("reading recent losses of mining ships",
                        [hulls = std::move(hulls)]() mutable { warm_recent_losses(std::move(hulls)); }))
        losses_warming.store(false);
}

}  // namespace

Result<FinderReply> render_mining_fits(const FittingDataHandle& data, std::string_view kind_word,
                                       std::string_view ship_class, std::string_view pilot) {
    // Resolved before it is stored, so the setting holds a known kind word even when the page sent
    // another. The class is stored as given.
    const size_t kind = domain::mining_kind_from_word(kind_word).value_or(domain::kOreMining);
    boost::json::object chosen;
    chosen["kind"] = domain::kMiningKinds[kind].word;
    chosen["class"] = ship_class;
    (void)settings_set(kFittingMiningKey, chosen);

    // Comes after the choice is stored, so the picked kind and class are kept even when the skills
    // can't be read.
    const PilotSkills skills = TRY(cached_pilot_skills(pilot));

    std::vector<MiningFit> cards;
    std::vector<int64_t> reading, nothing_lately;
    for (int64_t hull : domain::mining_hulls(*data, ship_class)) {
        // Without the network the page doesn't wait for zKillboard. An error, such as a list not
        // cached yet, counts the hull as still to be read.
        auto losses = recent_losses(*data, hull, false);
        if (!losses) {
            reading.push_back(hull);
            continue;
        }
        // A partly read hull is named as unread and still gives cards from the killmails at hand.
        // With no matching fit so far, it also lands in nothing_lately.
        if (losses->pending > 0) reading.push_back(hull);
        std::vector<KillFit> fitted;
        // Losses to players and to NPCs are pooled before grouping, so the limit of two cards is
        // for the hull and not for each kind of loss.
        for (const std::vector<KillFit>* list : {&losses->pvp, &losses->pve})
            for (const KillFit& loss : *list)
                if (domain::mining_kind_of_loss(*data, loss, kind)) fitted.push_back(loss);
        const std::vector<PopularFit> groups = domain::popular_fits(fitted);
        if (groups.empty()) nothing_lately.push_back(hull);
        for (size_t g = 0; g < std::min(groups.size(), kMiningFitsPerHull); ++g)
            if (auto card = mining_fit_of(data, hull, groups[g], kind, skills.skills)) cards.push_back(std::move(*card));
    }
    // strong_order ranks even a NaN yield consistently, where a plain comparison would break the
    // ordering the sort needs. Being stable, the sort leaves equal yields in hull order.
    std::ranges::stable_sort(cards, [](const MiningFit& a, const MiningFit& b) {
        return std::strong_order(a.yield_per_hour, b.yield_per_hour) > 0;
    });
    // Passes a copy, as the list is needed again below for the names.
    if (!reading.empty()) start_loss_warm_up(reading);

    FinderReply out{.html = {}, .loading = !reading.empty()};
    if (!reading.empty())
        out.html += fmt::format("<p class=\"warnc small\">Still reading recent losses of {}. The list fills in by "
                                "itself; the first time takes a few minutes.</p>",
                                hull_names(*data, reading));
    const std::string site = killboard_site();
    for (const MiningFit& card : cards)
        out.html += render_fit_card(fmt::format("loss:{}:{}", card.hull, card.killmail_id), card.hull,
                                    html_escape(domain::type_name_or_id(*data, card.hull)), mining_tags(card),
                                    loss_modules_block(*data, card, site));
    // Said only once no hull is waiting, since unread losses could still bring a fit.
    if (cards.empty() && reading.empty())
        out.html += fmt::format("<p class=\"muted\">No recent losses of these ships were fitted for {}.</p>",
                                html_escape(unicode_lower(domain::kMiningKinds[kind].label)));
    if (!nothing_lately.empty())
        out.html += fmt::format("<p class=\"muted small\">None lately for: {}.</p>", hull_names(*data, nothing_lately));
    out.html += kMiningFooter;
    return out;
}

}  // namespace vantrel::app
