/*
 * Builds the settings form as HTML from a loaded record. The entry point at the end gathers the
 * record, the stored pilots and the trial summaries, then passes them to a function that only
 * formats what it is given. Small helpers make the repeated inputs, whose field names are what the
 * form posts. The data-lw attributes are the hooks by which the page's script finds the buttons
 * and the result box.
 */
#include "app/localwatch/local_watch_section.hpp"

#include "app/localmodel/model_summaries.hpp"
#include "app/pagekit/format.hpp"
#include "core/storage/character_store.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

using domain::localwatch::kSounds;
using domain::localwatch::sound_label;
using domain::localwatch::sound_word;

// A browser leaves an unticked box out of the posted form, so absence of the field means off. The
// label goes in as it is, without escaping, so it must be fixed text; callers start it with a
// space to keep it off the box.
std::string checkbox(std::string_view field, bool checked, std::string_view label) {
    return fmt::format("<label><input type=\"checkbox\" name=\"{}\" value=\"1\"{}>{}</label>", field,
                       checked ? " checked" : "", label);
}

// The span must stay directly after the input, because the inline handler writes the moving value
// into the next sibling. A volume of 35 fills both the slider's value and the text "35%".
std::string volume_slider(std::string_view field, uint8_t volume) {
    return fmt::format(
        "Volume <input type=\"range\" name=\"{0}\" min=\"0\" max=\"100\" step=\"5\" value=\"{1}\" "
        "oninput=\"this.nextElementSibling.textContent = this.value + '%'\"> <span>{1}%</span>",
        field, volume);
}

// Save has no type and so submits the form, which is the default for a button. The others need
// type="button", or a click would save the settings too. The empty data-lw-test makes the script
// test the main sound.
constexpr std::string_view kButtonRow =
    "<p><button class=\"btn sm primary\">Save</button> <button type=\"button\" class=\"btn sm\" data-lw-test>Test "
    "alarm</button> <button type=\"button\" class=\"btn sm\" data-lw-simulate title=\"Runs the whole alarm on the "
    "Local you are watching, with one pretend neutral added: sound, red bar, toast and the intel line\">Simulate a "
    "neutral</button> <button type=\"button\" class=\"btn sm\" data-lw-check title=\"Reads Local once in every "
    "running EVE client and says what it sees, or why it can't and what to do\">Check Local now</button></p>";

constexpr std::string_view kReadsNote =
    "<p class=\"muted small\">Reads Local's member list from the EVE window's pixels; Local's place comes from each "
    "pilot's own EVE settings. It never clicks, types or sends anything to the game. On an alarm the intel line "
    "(\"SYSTEM  Name\") is on your clipboard: paste it into your intel channel with Ctrl+V, Enter.</p>";

// With an unreadable store the list is empty and the section is still drawn, just without lookout
// boxes. The name comes first in each pair so that plain sorting orders by name.
std::vector<std::pair<std::string, int64_t>> stored_pilots() {
    std::vector<std::pair<std::string, int64_t>> pilots;
    auto store = core::load_characters();
    if (!store) return pilots;
    for (const auto& [id, pilot] : store->characters) pilots.emplace_back(pilot.name, id);
    return pilots;
}

}  // namespace

// The option's value is the word that is posted back, while the label is only what the player
// reads.
std::string render_sound_options(Sound selected) {
    std::string out;
    for (const Sound s : kSounds)
        out += fmt::format("<option value=\"{}\"{}>{}</option>", sound_word(s), s == selected ? " selected" : "",
                           sound_label(s));
    return out;
}

// The list is taken by value because it is sorted here. With pilots (Bo, 7) and (Al, 9) and
// lookout 7, Al comes first unticked, then Bo ticked. A lookout id without a stored pilot gets no
// box.
std::string render_lookout_checkboxes(std::vector<std::pair<std::string, int64_t>> pilots,
                                      const std::vector<int64_t>& lookouts) {
    std::ranges::sort(pilots);
    std::string out;
    for (const auto& [name, id] : pilots)
        out += fmt::format("<label><input type=\"checkbox\" name=\"lookout\" value=\"{}\"{}> {}</label> ", id,
                           std::ranges::find(lookouts, id) != lookouts.end() ? " checked" : "", html_escape(name));
    return out;
}

// The three columns open and close across separate entries of the array, so moving a line can
// unbalance the divs. The first box is disabled and has no name: it only tells the player that
// this alarm can't be turned off, and it posts nothing.
std::string local_watch_settings_html(const Config& c, const std::vector<std::pair<std::string, int64_t>>& pilots,
                                      std::string_view trial, std::string_view learning) {
    // Empty when the trial is off. It is joined to the button row rather than given its own entry,
    // which would leave a blank line in the output.
    const std::string trial_lines =
        c.try_model ? fmt::format("<p class=\"muted small\">{}<br>{}</p>", html_escape(trial), html_escape(learning))
                    : std::string();
    // One element or group per line; the last line has no newline after it.
    const std::string lines[] = {
        "<section class=\"panel fit lw-rules\"><header><h2>Local watch settings</h2></header><div class=\"body\">",
        "<form method=\"post\" action=\"/localwatch/settings\">",
        "<div class=\"lw-cols\"><div>",
        "<h4>Alarm when</h4>",
        "<label><input type=\"checkbox\" checked disabled> A neutral, orange or red comes in <span "
        "class=\"muted\">(always)</span></label>",
        checkbox("change_while_hostile", c.rules.change_while_hostile,
                 " Local changes at all while one is there (someone joins or leaves)"),
        checkbox("any_change", c.rules.any_change, " Any change in Local, even all blue"),
        "<h4>Count as hostile</h4>",
        checkbox("none", c.hostile.none,
                 " No standing icon (a neutral with EVE's default overview; your own row is left out)"),
        checkbox("grey", c.hostile.grey, " Neutral icon (grey)"),
        checkbox("orange", c.hostile.orange, " Orange (-5)"),
        checkbox("red", c.hostile.red, " Red (-10)"),
        "</div><div>\n<h4>Sound and messages</h4>",
        "<label>Sound <select name=\"sound\">" + render_sound_options(c.sound) + "</select></label>",
        "<label>" + volume_slider("volume", c.volume) + "</label>",
        fmt::format("<label>Sound again every <input type=\"number\" name=\"repeat_secs\" min=\"0\" max=\"120\" "
                    "value=\"{}\" style=\"width:56px\"> s until Got it (0 = once)</label>",
                    c.repeat_secs),
        checkbox("toast", c.toast, " Desktop notice (with the intel line copied)"),
        checkbox("clear_toast", c.clear_toast, " \"Local clear\" toast when they leave"),
        "</div><div>\n<h4>Lookouts</h4>",
        "<p class=\"muted small\">A lookout's Local is watched even while you fly another pilot (4 times a second). "
        "Keep its EVE window open, not minimized: EVE draws nothing while minimized.</p>",
        "<div class=\"lw-pilots\">" + render_lookout_checkboxes(pilots, c.lookouts) + "</div>",
        "<label>Lookout sound <select name=\"lookout_sound\">" + render_sound_options(c.lookout_sound) +
            "</select></label>",
        "<label>" + volume_slider("lookout_volume", c.lookout_volume) +
            " <button type=\"button\" class=\"btn sm\" data-lw-test=\"lookout\">Test lookout sound</button></label>",
        "</div></div>",
        "<h4>New reader, on trial</h4>",
        checkbox("try_model", c.try_model,
                 " Let the new reader look along silently and teach itself. It never rings; its pictures stay on this "
                 "PC."),
        trial_lines + std::string(kButtonRow),
        "<div data-lw-checked></div>",
        "</form>",
        std::string(kReadsNote),
        "</div></section>",
    };
    std::string out;
    for (const std::string& line : lines) {
        // The newline goes before each line but the first, which is how the last one ends without
        // any. The test relies on the first entry not being empty.
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

std::string render_local_watch_settings() {
    const Config c = local_watch_config_load();
    std::string trial, learning;
    // The summaries are worked out only when they will be shown, as local_watch_settings_html
    // ignores them with the trial off.
    if (c.try_model) {
        trial = local_model_trial_text();
        learning = local_model_learning_text();
    }
    return local_watch_settings_html(c, stored_pilots(), trial, learning);
}

}  // namespace vantrel::app
