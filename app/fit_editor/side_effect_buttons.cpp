/*
 * Turns the side effects of a booster into toggle buttons labelled in plain words. For each effect
 * id the code follows the effect's first modifier to two attributes: one gives the percentage on
 * the booster's type, the other the name that gets humanised. A lookup that fails at any step
 * drops that button alone, and the rest keep their order.
 */
#include "app/fit_editor/side_effect_buttons.hpp"

#include "app/pagekit/format.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <string>

namespace vantrel::app {

namespace {

bool is_upper(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE); }

}  // namespace

std::string humanise_attr_name(std::string_view name) {
    std::string built;
    built.reserve(name.size() + 8);
    // Only a character without a lower-case form leaves the text ending in a capital.
    bool ends_upper = false;
    for (char32_t c : utf8_code_points(name)) {
        // A capital starts a new word unless a space is already there. The text is lowered as it
        // is built, so in "shieldHP" both H and P get a space, giving "shield h p", which the last
        // replacement joins into "shield hp".
        if (is_upper(c) && (built.empty() || (built.back() != ' ' && !ends_upper))) built += ' ';
        std::string one;
        append_utf8(one, c);
        const std::string lower = unicode_lower(one);
        built += lower;
        const std::u32string added = utf8_code_points(lower);
        ends_upper = !added.empty() && is_upper(added.back());
    }
    // Trimmed before the replacements, so " h p" needs a word in front of it:
    // "shieldHP" reads "shield hp" while "HP" alone stays "h p".
    std::string out(trim_white_space(built));
    // These patterns match the spaced lower-case form, so they must run after the loop:
    // "aoeCloudSize" first becomes "aoe cloud size".
    out = replace_text(out, "aoe cloud size", "explosion radius");
    out = replace_text(out, "aoe velocity", "explosion velocity");
    return replace_text(out, " h p", " hp");
}

std::optional<std::string> side_effect_button(const domain::FittingData& data, const domain::Drug& booster,
                                              size_t position, int64_t effect_id) {
    auto effect = data.effects.find(effect_id);
    if (effect == data.effects.end() || effect->second.modifiers.empty()) return std::nullopt;
    // Later modifiers of the effect are not shown.
    const domain::Modifier& first = effect->second.modifiers.front();
    const auto value = domain::raw_type_attr(data, booster.t, first.modifying_attribute_id);
    if (!value) return std::nullopt;
    auto name = data.attr_names.find(first.modified_attribute_id);
    if (name == data.attr_names.end()) return std::nullopt;

    const bool chosen = std::ranges::find(booster.sides, effect_id) != booster.sides.end();
    // The attributes are single-quoted around JSON, whose braces are doubled for the formatter.
    // The value is printed as stored with its sign, so -10 reads "-10%".
    return fmt::format(
        R"(<button class="{}" aria-pressed="{}" data-op='{{"do":"side","index":{},"effect":{}}}' )"
        R"(title="Side effect: click if you got it">{:+.0f}% {}</button>)",
        chosen ? "on" : "", chosen, position, effect_id, *value, html_escape(humanise_attr_name(name->second)));
}

std::string booster_side_effect_buttons(const domain::FittingData& data, const domain::Drug& booster, size_t position,
                                        std::span<const int64_t> effects) {
    std::string out;
    for (int64_t effect : effects)
        if (auto button = side_effect_button(data, booster, position, effect)) out += *button;
    return out;
}

}  // namespace vantrel::app
