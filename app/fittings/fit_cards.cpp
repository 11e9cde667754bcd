/*
 * Turns fits, losses and hulls into the HTML fragments that the finder's panels are made of.
 * fit_stats_for_card imports a fit text and works out its figures; fit_stats_tags words them,
 * through render_stats_line and skills_or_limits_tag, as tags for render_fit_card. Escaping is
 * split between the two sides: render_fit_card escapes only the load key, so the name, tags and
 * block must arrive as finished HTML.
 */
#include "app/fittings/fit_cards.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "app/fittings/recent_losses.hpp"
#include "app/pagekit/format.hpp"
#include "domain/fitting/fit_evaluation.hpp"
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_scoring.hpp"
#include "domain/fitting/missing_skills.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace vantrel::app {

std::string render_fit_card(std::string_view load_key, int64_t icon_type_id, std::string_view name_html,
                            std::span<const std::string> tags, std::string_view block_html) {
    std::string small;
    // Callers may pass empty tags, as skills_or_limits_tag gives one for a fit with nothing to
    // warn about.
    for (const std::string& tag : tags)
        if (!tag.empty()) small += fmt::format("<small>{}</small>", tag);
    return fmt::format(R"(<div class="fe-fit"><button data-load="{}">{}<span class="n">{}{}</span></button>{}</div>)",
                       html_escape(load_key), type_icon(icon_type_id), name_html, small, block_html);
}

std::string render_hull_cards(std::span<const HullHit> hits, size_t limit, bool popular) {
    std::string out;
    // The span's first() needs a count within its size, hence the min: 3 hits with a limit of 12
    // give 3 cards.
    for (const HullHit& hit : hits.first(std::min(limit, hits.size())))
        out += fmt::format(R"(<div class="fe-fit"><button data-{}="{}">{}<span class="n">{}</span></button></div>)",
                           popular ? "popular" : "empty", hit.type_id, type_icon(hit.type_id), html_escape(hit.name));
    return out;
}

std::optional<CardStats> fit_stats_for_card(const FittingDataHandle& data, std::string_view eft,
                                            const std::map<int64_t, int32_t>& skills) {
    auto imported = domain::import_fit_text(*data, eft);
    if (!imported) return std::nullopt;
    domain::EngineFit& fit = imported->fit;
    // Must come before the two calls below that take the fit, since neither is handed the skills
    // map itself.
    fit.skills = skills;
    CardStats out;
    out.missing_skills = domain::missing_skills(*data, domain::fit_type_ids_collect(fit), skills).size();
    out.stats = domain::compute_fit_stats(data, fit);
    // Takes the statistics just computed, so it has to follow them.
    out.activity = fit_activity_label(domain::guess_fit_activity(data, fit, out.stats));
    return out;
}

std::string render_stats_line(const domain::FitStats& stats) {
    std::vector<std::string> parts;
    if (stats.dps > 0) parts.push_back(format_decimal(stats.dps, 0) + " DPS");
    // Added without a condition, so the line is never empty, even for a fit with no damage and no
    // capacitor text.
    parts.push_back(format_decimal(stats.ehp, 0) + " EHP");
    if (std::string cap = cap_state_text(stats); !cap.empty()) parts.push_back("cap " + cap);
    return fmt::format("{}", fmt::join(parts, " · "));
}

std::string_view fit_activity_label(uint8_t activity) {
    if (activity == domain::kPveActivity) return "PvE";
    if (activity == domain::kPvpActivity) return "PvP";
    // Whatever is neither of the two constants ends up here, so a new activity value would read as
    // mining until it gets its own case.
    return "Mining";
}

std::string skills_or_limits_tag(bool fits, size_t missing_skills) {
    if (!fits) return R"(<span class="bad">over the ship's limits</span>)";
    if (missing_skills == 0) return {};
    return fmt::format(R"(<span class="warnc">needs {} more skill{}</span>)", missing_skills,
                       missing_skills == 1 ? "" : "s");
}

std::vector<std::string> fit_stats_tags(const FittingDataHandle& data, std::string_view eft,
                                        const std::map<int64_t, int32_t>& skills) {
    const auto card = fit_stats_for_card(data, eft, skills);
    if (!card) return {};
    // Two entries whenever the import worked, though the second may be empty and then shows
    // nothing on the card.
    return {fmt::format("{} · {}", card->activity, render_stats_line(card->stats)),
            skills_or_limits_tag(card->stats.fits, card->missing_skills)};
}

std::string losses_tag(size_t losses, double median_value) {
    return fmt::format("{} loss{} · {}", losses, losses == 1 ? "" : "es", format_short_amount(median_value));
}

// The address is joined as site, "/kill/", id and "/", so the site is expected without a slash at
// its end.
std::string loss_modules_block(const domain::FittingData& data, const domain::KillFit& loss, std::string_view site) {
    return fmt::format(
        R"(<details><summary>Modules</summary><p class="small">{}</p><a class="small" href="{}/kill/{}/" )"
        R"(target="_blank" rel="noopener">See this loss on zKillboard</a></details>)",
        loss_modules_html(data, loss), html_escape(site), loss.killmail_id);
}

}  // namespace vantrel::app
