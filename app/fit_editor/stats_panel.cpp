/*
 * Renders the stats panel's HTML from a posted document and its finished evaluation.
 * render_stats_panel resolves the incoming damage profile and the clamped target once, then passes
 * them to the section helpers, so that the headline, curve, tank table and repair rows agree with
 * each other. The helpers append or return markup in page order and keep no state between calls.
 * Rows and sections with nothing to show are mostly left out rather than shown as zero.
 */
#include "app/fit_editor/stats_panel.hpp"

#include "app/fit_editor/panel_text.hpp"
#include "app/pagekit/format.hpp"
#include "base/text_pieces.hpp"
#include "domain/fitting/damage_profiles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantrel::app {

using domain::DamageProfile;
using domain::TankLayer;

namespace {

// Label and value go in unescaped because several values carry their own tags, so a caller must
// escape any outside text first.
void append_row(std::string& out, std::string_view label, std::string_view value) {
    out += "<div class=\"fe-row\"><span>";
    out += label;
    out += "</span><span>";
    out += value;
    out += "</span></div>";
}

// This order must stay in step with the EM, Therm, Kin, Exp headings of tank_table, which prints
// the array as it comes.
std::array<double, 4> resists_of(const TankLayer& layer) {
    return {layer.resist_em, layer.resist_thermal, layer.resist_kinetic, layer.resist_explosive};
}

// Serves for a layer's hit points and equally for a repair rate, where HP per second goes in and
// EHP per second comes out.
double profile_ehp(double hp, const TankLayer& layer, const DamageProfile& profile) {
    return domain::effective_hp_factor(hp, resists_of(layer), profile).ehp;
}

// A word that matches no faction profile is captioned as even damage. The result is already
// escaped, and headline inserts it as it is.
std::string ehp_caption(std::string_view incoming) {
    for (const domain::FactionDamageProfile& f : domain::faction_damage_profiles())
        if (f.word == incoming) return html_escape(fmt::format("against {}", f.name));
    return "even damage";
}

std::string headline(const domain::DamageTotals& totals, double landed, double ehp, std::string_view caption,
                     double distance) {
    const double raw = totals.turret_dps + totals.missile_dps + totals.drone_dps;
    const double sustained = totals.sustained_dps;
    // The share is measured against damage with reloads, not the raw figure. Landing 180 of a
    // sustained 400 gives 45% and the warning class; the test on raw damage below keeps a fit
    // without weapons from being marked.
    const double share = sustained > 0 ? landed / sustained : 0;
    return fmt::format(
        "<div class=\"fe-big\"><div><span>Damage</span><b>{}</b><small>{} with reloads</small></div>"
        "<div><span>Lands on target</span><b class=\"{}\">{}</b><small>{}% at {} km</small></div>"
        "<div><span>EHP</span><b>{}</b><small>{}</small></div></div>",
        format_decimal(raw, 0), format_decimal(sustained, 0), share < 0.5 && raw > 0 ? "warnc" : "",
        format_decimal(landed, 0), plain_number(share * 100, 0), plain_number(distance / 1000, 0), short_number(ehp),
        caption);
}

// The curve must not be empty, and its last point is taken as the farthest one.
std::string damage_curve(std::span<const domain::CurvePoint> curve, double target_distance) {
    double max_distance = curve.back().distance;
    // Written as a negated comparison so that NaN is replaced too. Both scales are at least 1,
    // which keeps the divisions in damage_curve_path away from zero.
    if (!(max_distance > 1)) max_distance = 1;
    double max_dps = 1;
    for (const domain::CurvePoint& p : curve)
        if (!std::isnan(p.dps)) max_dps = std::max(max_dps, p.dps);

    const std::string path = damage_curve_path(curve, max_distance, max_dps);
    // A target beyond the curve's end puts the marker on the right edge. At 30 km on a 40 km curve
    // it stands at 240 of 320.
    const std::string marker = plain_number(std::min(target_distance, max_distance) / max_distance * kCurveWidth, 1);
    const std::string km = plain_number(max_distance / 1000, 0);
    const std::string most = format_decimal(max_dps, 0);
    // The area reuses the line's path, then runs to the bottom right and bottom left corners and
    // closes. The path therefore has to start at distance 0 for the fill to have a straight left
    // side.
    return fmt::format(
        "<svg class=\"fe-curve\" viewBox=\"0 0 {0:.0f} {1:.0f}\" role=\"img\" aria-label=\"Damage that lands, from 0 to "
        "{2} km; most {3}\"><path class=\"area\" d=\"{4}L{0:.0f} {1:.0f}L0 {1:.0f}Z\"/><path class=\"line\" d=\"{4}\"/>"
        "<line x1=\"{5}\" x2=\"{5}\" y1=\"0\" y2=\"{1:.0f}\"/></svg><div class=\"fe-axis\"><span>0 km</span>"
        "<span>most {3}</span><span>{2} km</span></div>",
        kCurveWidth, kCurveHeight, km, most, path, marker);
}

std::string capacitor_rows(const domain::CapSummary& cap) {
    std::string value;
    // A stable percentage takes precedence over a duration. With neither, the value stays empty
    // but the row still appears.
    if (cap.stable_pct)
        value = "<b class=\"good\">Stable, never under " + plain_number(*cap.stable_pct, 0) + "%</b>";
    else if (cap.lasts_s)
        value = "<b class=\"bad\">Lasts " + clock_duration(*cap.lasts_s) + "</b>";
    std::string out = "<h3>Capacitor</h3>";
    append_row(out, "Everything running", value);
    append_row(out, "Uses / recharges at best",
               fmt::format("{} / {} GJ/s of {}", plain_number(cap.use_rate, 1), plain_number(cap.peak_recharge, 1),
                           format_decimal(cap.capacity, 0)));
    return out;
}

// Refers to a layer held by the evaluation, so it must not outlive the evaluation passed to
// render_stats_panel.
struct NamedLayer {
    std::string_view name;
    const TankLayer& layer;
    double ehp;
};

std::string tank_table(std::span<const NamedLayer> layers) {
    std::string out =
        "<h3>Tank</h3><table class=\"fe-tank\"><thead><tr><th></th><th>EM</th><th>Therm</th><th>Kin</th><th>Exp</th>"
        "<th>HP</th><th>EHP</th></tr></thead><tbody>";
    for (const NamedLayer& l : layers) {
        out += fmt::format("<tr><td>{}</td>", l.name);
        for (double resist : resists_of(l.layer)) out += "<td>" + plain_number(resist, 0) + "%</td>";
        out += fmt::format("<td>{}</td><td><b>{}</b></td></tr>", short_number(l.layer.hp), short_number(l.ehp));
    }
    out += "</tbody></table>";
    return out;
}

// One kind of repair: raw and sustained are the ship's own rate without and with reloads, received
// is what others add. The layer is a reference, used for its resists.
struct RepairLine {
    std::string_view label;
    double raw;
    double sustained;
    double received;
    const TankLayer& layer;
};

void append_repair_row(std::string& out, const RepairLine& line, const DamageProfile& profile) {
    const double total = line.raw + line.received;
    // Skips the row when nothing is repaired, and also when the total is NaN.
    if (!(total > 0)) return;
    std::string value = fmt::format("{} HP/s = <b>{} EHP/s</b>", plain_number(total, 0),
                                    plain_number(profile_ehp(total, line.layer, profile), 0));
    if (line.received > 0) value += " (" + plain_number(line.received, 0) + " from others)";
    // Differences of half a point or less are not mentioned. With raw 100, sustained 80 and 50
    // received, the row says 150 HP/s, "50 from others" and "130 HP/s with reloads"; received
    // repair is added to both totals.
    if (line.sustained < line.raw - 0.5)
        value += "; " + plain_number(line.sustained + line.received, 0) + " HP/s with reloads";
    append_row(out, line.label, value);
}

std::string_view sensor_word(uint8_t kind) {
    static constexpr std::array<std::string_view, 4> kWords = {"radar", "ladar", "magnetometric", "gravimetric"};
    // A kind past the end of the table reads as the last word instead of indexing outside it.
    return kWords[std::min<size_t>(kind, kWords.size() - 1)];
}

std::string moving_rows(const domain::FitStats& stats, const domain::TargetingFigures& t,
                        const domain::TargetProfile& target) {
    std::string out = "<h3>Moving and targeting</h3>";
    append_row(out, "Speed, align",
               fmt::format("{} m/s, {} s", format_decimal(stats.speed, 0), plain_number(stats.align_s, 1)));
    append_row(out, "Signature, warp",
               fmt::format("{} m, {} AU/s", format_decimal(stats.signature, 0), plain_number(t.warp_speed, 2)));
    append_row(out, "Locks",
               fmt::format("{} targets to {} km", plain_number(t.max_locked, 0), plain_number(t.target_range / 1000, 0)));
    // The row is left out when lock_time gives no value.
    if (auto seconds = domain::lock_time(t.scan_resolution, target.signature))
        append_row(out, "Locks this target in", plain_number(*seconds, 1) + " s");
    append_row(out, "Sensors",
               fmt::format("{} {}, {} mm", plain_number(t.sensor_strength, 1), sensor_word(t.sensor_kind),
                           plain_number(t.scan_resolution, 0)));
    return out;
}

}  // namespace

std::string render_resource_meter(std::string_view label, double used, double total, std::string_view unit) {
    // The slack keeps rounding noise from marking an exactly full resource as exceeded.
    const bool over = used > total + domain::kResourceSlack;
    const unsigned decimals = total < 1000 ? 1 : 0;
    // The bar stops at 100% however far the use goes over. 450 of 600 fills 75%; with no output at
    // all, any use fills the bar and no use leaves it empty.
    const double fill = total > 0 ? std::min(used / total * 100, 100.0) : (used > 0 ? 100 : 0);
    return fmt::format(
        "<div><div class=\"fe-row\"><span>{}</span><span class=\"{}\">{} / {} {}</span></div>"
        "<div class=\"fe-meter{}\"><i style=\"width:{}%\"></i></div></div>",
        label, over ? "bad" : "", format_decimal(used, decimals), format_decimal(total, decimals), unit,
        over ? " over" : "", plain_number(fill, 0));
}

std::string damage_curve_path(std::span<const domain::CurvePoint> points, double max_distance, double max_dps) {
    std::string out;
    for (const domain::CurvePoint& p : points) {
        out += out.empty() ? 'M' : 'L';
        out += plain_number(p.distance / max_distance * kCurveWidth, 1);
        out += ' ';
        // SVG's y axis points down, so damage is subtracted from the height. The peak uses 88 of
        // the 96 units, leaving 8 free above it: half the peak lies at 96 - 44 = 52.
        out += plain_number(kCurveHeight - p.dps / max_dps * 88, 1);
    }
    return out;
}

std::vector<std::string> given_to_others_parts(std::span<const std::pair<double, std::string_view>> parts) {
    std::vector<std::string> out;
    for (const auto& [value, name] : parts)
        if (value > 0) out.push_back(fmt::format("{} {}", plain_number(value, 0), name));
    return out;
}

std::string render_stats_panel(const domain::Doc& doc, const domain::FitEvaluation& e) {
    const domain::DamageTotals totals = domain::fit_damage_totals(e.weapons);
    // The same profile weighs the layers' hit points and the repair rates, which keeps EHP and
    // EHP/s comparable.
    const DamageProfile profile = domain::faction_profile_lookup(doc.scene.incoming);
    const domain::FitResources& res = e.resources;
    const NamedLayer layers[] = {
        {"Shield", res.shield, profile_ehp(res.shield.hp, res.shield, profile)},
        {"Armor", res.armor, profile_ehp(res.armor.hp, res.armor, profile)},
        {"Hull", res.hull, profile_ehp(res.hull.hp, res.hull, profile)},
    };
    // The headline, the curve's marker and the lock time must all use this clamped target, not the
    // posted aim.
    const domain::TargetProfile target = domain::clamp_fit_inputs(doc.aim);

    std::string out = headline(totals, e.applied_dps, layers[0].ehp + layers[1].ehp + layers[2].ehp,
                               ehp_caption(doc.scene.incoming), target.distance);
    out += "<div class=\"fe-two\">";
    out += render_resource_meter("CPU", res.cpu_used, res.cpu_output, "tf");
    out += render_resource_meter("Powergrid", res.power_used, res.power_output, "MW");
    out += "</div>";
    // damage_curve reads the last point, so an empty curve must not reach it.
    if (!e.curve.empty()) {
        out += "<h3>Damage that lands, by distance</h3>";
        out += damage_curve(e.curve, target.distance);
    }
    out += capacitor_rows(e.capacitor);
    out += tank_table(layers);

    const domain::RepairRates& r = e.repairs;
    // Hull repair has no received part here, so its row shows the ship's own repair only. The
    // braced list lives until the loop ends.
    for (const RepairLine& line : {
             RepairLine{"Shield boost", r.shield_boost, r.shield_boost_sustained, e.scene.incoming_shield_rep, res.shield},
             RepairLine{"Armor repair", r.armor_repair, r.armor_repair_sustained, e.scene.incoming_armor_rep, res.armor},
             RepairLine{"Hull repair", r.hull_repair, r.hull_repair_sustained, 0, res.hull},
         })
        append_repair_row(out, line, profile);

    const std::pair<double, std::string_view> given[] = {
        {r.remote_shield, "shield HP/s"}, {r.remote_armor, "armor HP/s"},
        {r.remote_hull, "hull HP/s"},     {r.remote_cap, "GJ/s capacitor"},
    };
    if (auto parts = given_to_others_parts(given); !parts.empty()) append_row(out, "Gives others", join_texts(parts, ", "));
    if (r.neut > 0) append_row(out, "Neutralizes", plain_number(r.neut, 0) + " GJ/s");
    out += moving_rows(e.stats, e.targeting, target);
    // The rate is per second: 2.5 becomes 9000 an hour.
    if (e.stats.mining_rate > 0) append_row(out, "Mining", format_decimal(e.stats.mining_rate * 3600, 0) + " m³ an hour");
    return out;
}

}  // namespace vantrel::app
