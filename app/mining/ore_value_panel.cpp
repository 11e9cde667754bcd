/*
 * Renders the form for how ore is sold and stores what it posts. The same choice tables fill the
 * drop-downs, supply the refinery label in the summary line and check the posted values, so form
 * and validation stay in step. Saving builds one record and writes it only after its checks pass,
 * so a rejected form leaves the stored settings as they were.
 */
#include "app/mining/ore_value_panel.hpp"

#include "app/mining/ore_values.hpp"
#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "core/storage/character_store.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <utility>

namespace vantrel::app {

namespace {

using Choice = std::pair<std::string_view, std::string_view>;

// The first text of each pair is what the form posts and the settings store, the second is what
// the player sees. Renaming a first text would leave settings saved under the old one without a
// match; "none" is also compared by value when the summary line is made.
constexpr std::array<Choice, 4> kRefineries{
    {{"none", "I don't reprocess"}, {"npc", "NPC station"}, {"athanor", "Athanor"}, {"tatara", "Tatara"}}};
constexpr std::array<Choice, 3> kRigs{{{"none", "None"}, {"t1", "Tech I"}, {"t2", "Tech II"}}};
constexpr std::array<Choice, 3> kSpaces{{{"high", "High-sec"}, {"low", "Low-sec"}, {"null", "Null-sec / wormhole"}}};

// The returned views point at string literals, so they stay valid after the array itself is gone.
template <size_t N>
std::array<std::string_view, N> values_of(const std::array<Choice, N>& choices) {
    std::array<std::string_view, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = choices[i].first;
    return out;
}

// An unknown value gives an empty label, not an error.
std::string_view label_of(std::span<const Choice> choices, std::string_view value) {
    for (const auto& [v, label] : choices)
        if (v == value) return label;
    return {};
}

// The shortest text that reads back as the same number, never in exponent form.
std::string plain_decimal(double v) {
    std::string s = fmt::format("{}", v);
    if (s.find_first_of("eE") == std::string::npos) return s;
    // 0.00001 first prints as 1e-05, so it is printed again with 17 decimals, and cutting the
    // zeros leaves 0.00001.
    s = fmt::format("{:.17f}", v);
    while (s.ends_with('0')) s.pop_back();
    // The loop above stops at the point, so zeros of the whole part survive: 1e16 ends as
    // 10000000000000000 once the bare point is dropped.
    if (s.ends_with('.')) s.pop_back();
    return s;
}

std::vector<core::Character> pilots() {
    auto store = core::load_characters();
    // The form still renders without characters and then offers just the "Best pilot" option.
    if (!store) return {};
    return core::list_characters(*store);
}

}  // namespace

std::string render_ore_value_basis(const domain::OreBasis& basis) {
    switch (basis.kind) {
    case domain::OreBasisKind::Raw:
        return "Raw";
    case domain::OreBasisKind::Compressed:
        return "Compressed";
    case domain::OreBasisKind::Reprocessed:
        // The yield is a fraction, so 0.876 shows as 87.6%. The pilot's name is escaped because it
        // stands inside an attribute.
        return fmt::format(
            "<span title=\"{} reprocesses it at this yield, before the refinery's tax\">Reprocessed {}%</span>",
            html_escape(basis.pilot), format_decimal(basis.yield * 100, 1));
    case domain::OreBasisKind::Average:
        return "<span title=\"Nobody buys it at your trade hub: CCP's average price\">Average price</span>";
    }
    // Reached only by a value outside the cases above. Leaving out a default lets the compiler
    // warn when a new kind isn't handled.
    return {};
}

// Id 0 stands for the best pilot. If the saved pilot is no longer among the characters, no option
// is marked; a browser then shows the first one, and the next save stores 0.
std::string render_pilot_options(std::span<const core::Character> characters, int64_t current) {
    std::string out = fmt::format("<option value=\"0\"{}>Best pilot for each ore</option>", current == 0 ? " selected" : "");
    for (const auto& c : characters)
        out += fmt::format("<option value=\"{}\"{}>{}</option>", c.character_id,
                           c.character_id == current ? " selected" : "", html_escape(c.name));
    return out;
}

std::string render_ore_value_page() {
    const auto s = ore_value_settings_load();
    const auto characters = pilots();
    std::string summary;
    // Without a refinery, reprocessing drops out and the compress flag alone picks the text; with
    // one, the flag only adds compressed ore to the comparison.
    if (s.refinery == "none")
        summary = s.compress ? "sold compressed" : "sold raw";
    else
        summary = fmt::format("{} ({})", s.compress ? "best of raw, compressed, or reprocessed" : "best of raw or reprocessed",
                              label_of(kRefineries, s.refinery));
    std::string out = fmt::format(
        "<details class=\"panel\"><summary><b>How you sell your ore</b><span class=\"muted small\" "
        "style=\"margin-left:8px\">{}</span></summary><div class=\"body\"><form method=\"post\" action=\"/mining/value\" "
        "class=\"settings-form\">",
        summary);
    out += fmt::format("<label>Refinery <select name=\"refinery\">{}</select></label>",
                       render_choice_options(kRefineries, s.refinery));
    out += fmt::format("<label title=\"Reprocessing rig for this kind of ore; structures only\">Rig <select "
                       "name=\"rig\">{}</select></label>",
                       render_choice_options(kRigs, s.rig));
    out += fmt::format("<label title=\"Rigs do more in low-sec and null-sec\">Space <select name=\"space\">{}</select>"
                       "</label>",
                       render_choice_options(kSpaces, s.space));
    // Written in full precision, so saving the form again without touching the tax keeps the same
    // number.
    out += fmt::format("<label title=\"From the reprocessing window in game\">Refinery tax (%) <input type=\"number\" "
                       "name=\"tax_pct\" value=\"{}\" min=\"0\" max=\"100\" step=\"0.01\"></label>",
                       plain_decimal(s.tax_pct));
    out += fmt::format("<label>Who reprocesses <select name=\"pilot\">{}</select></label>",
                       render_pilot_options(characters, s.pilot));
    out += fmt::format("<label class=\"check\"><input type=\"checkbox\" name=\"compress\" value=\"1\"{}> I can compress "
                       "ore</label>",
                       s.compress ? " checked" : "");
    out += "<button class=\"btn\">Save</button></form><p class=\"muted small\">Each ore counts at whichever pays most "
           "at your trade hub's buy orders after sales tax. The yield comes from the pilot's trained skills and "
           "reprocessing implant, so it goes up by itself when a skill finishes.</p></div></details>";
    return out;
}

// A missing field counts as an empty text, which is refused unless the list allows it. The field
// name goes into the message, so it should read well there.
Result<std::string> validate_form_choice(const FormPairs& pairs, std::string_view field,
                                         std::span<const std::string_view> allowed) {
    const std::string value = first_form_value(pairs, field).value_or("");
    for (std::string_view a : allowed)
        if (a == value) return value;
    return fail(fmt::format("Pick a {} from the list.", field));
}

Result<std::string> save_ore_value_settings(const FormPairs& pairs) {
    // An empty tax field is accepted and stays 0.
    double tax = 0;
    if (std::string text = first_form_value(pairs, "tax_pct").value_or(""); !text.empty()) {
        // Accepts a decimal comma: "2,5" is parsed as 2.5.
        for (char& c : text)
            if (c == ',') c = '.';
        auto n = parse_decimal_f64_or_special(text);
        if (!n) return fail(std::string(kTaxNotNumberText));
        // Written as a negated range because NaN fails both comparisons: this form refuses it,
        // while testing for below 0 or above 100 would let it through.
        if (!(*n >= 0 && *n <= 100)) return fail(std::string(kTaxRangeText));
        tax = *n;
    }
    // A missing or unreadable pilot falls back to 0, the best pilot for each ore, without an
    // error.
    const int64_t pilot = parse_decimal_i64(first_form_value(pairs, "pilot").value_or("")).value_or(0);
    // Browsers leave an unticked box out of the post, so a missing field means false; any
    // non-empty value counts as ticked.
    const bool compress = !first_form_value(pairs, "compress").value_or("").empty();
    // The temporary array lives until the call returns, and the result owns its string, so nothing
    // refers to the array afterwards.
    const auto refinery = TRY(validate_form_choice(pairs, "refinery", values_of(kRefineries)));
    const auto rig = TRY(validate_form_choice(pairs, "rig", values_of(kRigs)));
    const auto space = TRY(validate_form_choice(pairs, "space", values_of(kSpaces)));
    boost::json::object record;
    record["compress"] = compress;
    record["refinery"] = refinery;
    record["rig"] = rig;
    record["space"] = space;
    record["tax_pct"] = tax;
    // An integer, never a real: the loader reads a real pilot id as 0.
    record["pilot"] = pilot;
    if (auto stored = settings_set(kOreValueSettingKey, record); !stored) return fail(db_error_text(stored.error()));
    return std::string(kOreValuesUpdatedText);
}

}  // namespace vantrel::app
