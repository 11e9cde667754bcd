/*
 * Carries out changes to the stored previews settings, then waits for the previews thread if it
 * runs. Each change loads the record, alters its part and stores the whole again, so a failed load
 * or store must end it before the wait. The form's key texts are all checked before any field is
 * altered, so one bad key rejects the whole form.
 */
#include "app/previews/previews_actions.hpp"

#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "base/utf8.hpp"
#include "domain/previews/preview_hotkeys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace vantrel::app {

namespace geo = domain::previews;

namespace {

constexpr std::string_view kKeyFieldPrefix = "key:";

// An optional "+" or "-" and digits only, within the signed 32-bit range.
std::optional<int32_t> signed_32(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // A lone sign leaves no digits and is refused; so is text with spaces, as nothing is trimmed
    // here.
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Stops long runs of digits before they can overflow 64 bits. 2147483648 itself gets past,
        // because with a minus it is valid; the range check below refuses it without one.
        if (value > int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

void wait_if_running() {
    // An id of 0 means there is no previews thread to wait for.
    if (previews_thread_id() != 0) wait_for_previews();
}

std::string joined(const std::vector<std::string>& texts) { return fmt::format("{}", fmt::join(texts, ", ")); }

}  // namespace

ActionOutcome save_preview_settings(const FormPairs& pairs) {
    Settings s = load_preview_settings();
    const std::string next_key = first_form_value(pairs, "next_key").value_or("");
    const std::string prev_key = first_form_value(pairs, "prev_key").value_or("");

    // Holds only the boxes with text. If a field comes twice, the last text that isn't blank wins.
    std::map<std::string, std::string> pilot_keys;
    for (const auto& [name, value] : pairs) {
        if (!name.starts_with(kKeyFieldPrefix)) continue;
        const std::string_view text = trim_white_space(value);
        if (!text.empty()) pilot_keys[name.substr(kKeyFieldPrefix.size())] = std::string(text);
    }

    std::vector<std::string> bad;
    // Empty is accepted for these two and stored as such, so a form without the fields clears both
    // keys.
    for (const std::string* text : {&next_key, &prev_key})
        if (!text->empty() && !geo::parse_hotkey(*text)) bad.push_back(*text);
    for (const auto& [pilot, text] : pilot_keys)
        if (!geo::parse_hotkey(text)) bad.push_back(text);
    if (!bad.empty())
        return ActionOutcome::failure(
            fmt::format("Not a key combination: {} (try Ctrl+Alt+F5 or Ctrl+Shift+1).", joined(bad)));

    s.next_key = next_key;
    s.prev_key = prev_key;
    // A box left empty clears that pilot's key; pilots without a box keep theirs.
    for (const auto& [name, value] : pairs)
        if (name.starts_with(kKeyFieldPrefix)) s.keys.erase(name.substr(kKeyFieldPrefix.size()));
    for (auto& [pilot, text] : pilot_keys) s.keys[pilot] = std::move(text);

    // A missing or unreadable number leaves the stored value as it was.
    for (auto [field, member] : {std::pair{"width", &Settings::width}, std::pair{"lookout_pct", &Settings::lookout_pct},
                                 std::pair{"opacity", &Settings::opacity}})
        if (auto text = first_form_value(pairs, field))
            if (auto n = signed_32(*text)) s.*member = *n;
    // Browsers leave an unticked box out of the form, so a missing field means off. A form that
    // doesn't carry these boxes would turn all three off.
    for (auto [field, member] : {std::pair{"enabled", &Settings::enabled}, std::pair{"only_with_eve", &Settings::only_with_eve},
                                 std::pair{"focus_on_open", &Settings::focus_on_open}})
        s.*member = first_form_value(pairs, field) == "on";
    for (auto [field, member] : {std::pair{"layout", &Settings::layout}, std::pair{"strip_dir", &Settings::strip_dir},
                                 std::pair{"active_client", &Settings::active_client},
                                 std::pair{"active_colour", &Settings::active_colour}})
        if (auto text = first_form_value(pairs, field)) s.*member = std::move(*text);

    if (auto stored = store_preview_settings(geo::normalise_settings(std::move(s))); !stored)
        return ActionOutcome::failure("Couldn't save: " + stored.error().text);
    if (previews_thread_id() == 0) return ActionOutcome::success(std::string(kSavedDesktopOnlyText));
    // Must come before the taken keys are read: the thread publishes them when it registers its
    // keys, and an earlier read could report the previous set.
    wait_for_previews();
    const auto taken = preview_taken_hotkeys().get().value_or(std::vector<std::string>{});
    if (taken.empty()) return ActionOutcome::success(std::string(kPreviewsSavedText));
    // Still a success, since the settings are stored by now; only the key's registration failed.
    return ActionOutcome::success(fmt::format("Saved. Another program already uses {}: pick another.", joined(taken)));
}

Status set_preview_shown(std::string_view row_key, bool shown) {
    Settings s = load_preview_settings();
    // Erased in both cases, so hiding a row twice leaves one entry.
    std::erase(s.hidden, row_key);
    if (!shown) s.hidden.emplace_back(row_key);
    TRY_VOID(store_preview_settings(s));
    wait_if_running();
    return ok();
}

// Splits at line feeds, dropping empty lines and the carriage return before a line feed:
// "A\r\n\nB" gives A and B. A carriage return at the very end, with no line feed after it, stays
// in the name.
std::vector<std::string> split_names(std::string_view names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= names.size()) {
        const size_t end = names.find('\n', start);
        std::string_view line = names.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        if (!line.empty()) out.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

Status save_strip_order(const std::vector<std::string>& names) {
    Settings s = load_preview_settings();
    // The checked form, so that an unreadable characters file ends the save with its error; the
    // other would hand an empty list to the reordering.
    const auto current = TRY(pilot_strip_order_checked(s.order));
    s.order = geo::reorder_names(current, names);
    TRY_VOID(store_preview_settings(s));
    wait_if_running();
    return ok();
}

}  // namespace vantrel::app
