/*
 * The form bodies parse what was posted, then hand their change as a callback to edit_pi, which
 * reads, alters and stores "pi" while holding that key's edit lock. System names that need the
 * star map are resolved before the lock is taken, so a name that isn't found ends the body with
 * nothing stored. Changes that affect the plan start the view refresh only after edit_pi has
 * returned successfully, so the refresh follows the store. The restart form stores its lead time
 * without that refresh, or starts a colony reading and leaves "pi" alone.
 */
#include "app/planetary/pi_forms.hpp"

#include "app/pagekit/handler_frame.hpp"
#include "app/planetary/colony_check.hpp"
#include "app/planetary/pi_settings.hpp"
#include "app/planetary/pi_state.hpp"
#include "app/planetary/pi_static.hpp"
#include "app/planetary/pi_templates.hpp"
#include "app/planetary/pi_views.hpp"
#include "app/records/settings_values.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/logger.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;

namespace {

constexpr std::string_view kLogTarget = "vantrel::planetary";

// The first pair of that name, trimmed; absent and empty read alike.
std::string field(const FormPairs& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name) return std::string(trim_white_space(v));
    return {};
}

// Tells a field posted with an empty value from one that wasn't posted, which field() can't.
bool has_field(const FormPairs& pairs, std::string_view name) {
    for (const auto& [n, v] : pairs)
        if (n == name) return true;
    return false;
}

// Every pair of that name in body order, trimmed: the rows of a repeated field.
std::vector<std::string> fields(const FormPairs& pairs, std::string_view name) {
    std::vector<std::string> out;
    // Empty values are kept as entries, because callers pair two or three of these lists by
    // position; dropping one would shift the later rows onto the wrong name or id.
    for (const auto& [n, v] : pairs)
        if (n == name) out.emplace_back(trim_white_space(v));
    return out;
}

std::optional<double> number_field(std::string_view text) { return parse_decimal_f64(text); }

// Zero counts as a value here, so a tax of 0 can be stored. Negative or unparsable text gives
// nullopt.
std::optional<double> at_least_zero(std::string_view text) {
    auto n = number_field(text);
    if (n && *n >= 0) return n;
    return std::nullopt;
}

// Zero is refused along with negative and unparsable text, so callers treat a posted 0 as no value
// given.
std::optional<double> above_zero(std::string_view text) {
    auto n = number_field(text);
    if (n && *n > 0) return n;
    return std::nullopt;
}

// The k-space systems with planets, read once per body that resolves names.
class SystemNames {
public:
    Result<std::string> resolve(std::string_view typed) {
        auto name = trim_white_space(typed);
        // Loaded on the first call and reused for later names. A failed load leaves the optional
        // empty, so the next call tries again.
        if (!systems_) {
            auto loaded = load();
            if (!loaded) return std::unexpected(loaded.error());
            systems_ = std::move(*loaded);
        }
        for (const auto& [id, system] : *systems_)
            if (ascii_iequals(system.name, name)) return system.name;
        return fail(no_system_called_text(name));
    }

private:
    static Result<std::map<int64_t, PlanetSystem>> load() {
        auto db = core::universe_db_connect();
        if (!db) {
            // The file only exists once the star map came; until then it is the
            // same wait as a map without planets.
            std::error_code ec;
            // The error_code overload returns false instead of throwing, so a path that can't be
            // examined also counts as not downloaded.
            if (!std::filesystem::exists(core::universe_db_path(), ec)) return fail(std::string(kPlanetsNotDownloaded));
            return std::unexpected(db.error());
        }
        return planets_in_systems(*db);
    }

    std::optional<std::map<int64_t, PlanetSystem>> systems_;
};

using PiChange = std::function<Status(json::object& pi)>;

// One load-change-store of "pi" under the key's edit lock, so bodies running at
// once each see the other's change. A read that fails stores nothing.
Status edit_pi(const PiFormHooks& hooks, const PiChange& change, const std::function<void()>& after_store = {}) {
    // Held until this function returns, so the read, the change, the store and after_store all run
    // under it.
    auto lock = setting_edit_lock(kPiSettingsKey);
    json::value pi = TRY(hooks.read_for_edit());
    // The callbacks need an object to work on. Any other stored type ends the edit here and stays
    // as it was.
    if (!pi.is_object()) return fail(std::string(kPiSettingsUnreadableText));
    // A change that fails returns before the store, and its partial edits are lost with the local
    // copy.
    TRY_VOID(change(pi.get_object()));
    if (auto stored = settings_set(kPiSettingsKey, pi); !stored) return fail(db_error_text(std::move(stored.error())));
    if (after_store) after_store();
    return ok();
}

// The note is built before the edit runs, so it can't depend on what the callback finds.
// pi_change_systems words its note inside the callback and therefore calls edit_pi itself.
Result<std::string> edited_then_refreshed(const PiFormHooks& hooks, const PiChange& change, std::string note) {
    TRY_VOID(edit_pi(hooks, change));
    hooks.spawn_pi_view_refresh();
    return note;
}

json::array text_array(const std::vector<std::string>& names) {
    json::array out;
    for (const auto& n : names) out.emplace_back(n);
    return out;
}

bool listed(const std::vector<std::string>& names, std::string_view name) {
    for (const auto& n : names)
        if (ascii_iequals(n, name)) return true;
    return false;
}

// Removes the members whose key names the system, ASCII case folded.
void erase_system_keys(json::object& o, std::string_view system) {
    // Erasing can move another member into the gap, so the iterator that erase returns is examined
    // next without advancing; stepping past it would skip that member.
    for (auto it = o.begin(); it != o.end();) {
        if (ascii_iequals(it->key(), system))
            it = o.erase(it);
        else
            ++it;
    }
}

json::object& object_member(json::object& o, std::string_view key) {
    // Indexing inserts a null when the key is absent, so a missing member and one of the wrong
    // type both become an empty object. The returned reference holds only until members are added
    // to or removed from the outer object.
    json::value& v = o[key];
    if (!v.is_object()) v = json::object();
    return v.get_object();
}

}  // namespace

std::string no_system_called_text(std::string_view name) {
    return fmt::format("No system with planets called {}. Type it exactly as the game shows it.", name);
}

const PiFormHooks& pi_form_hooks() {
    // Built once on the first call and kept until the program ends, so the reference used as a
    // default argument stays valid.
    static const PiFormHooks hooks{
        .read_for_edit = [] { return pi_setting_for_edit(kPiSettingsKey); },
        .spawn_pi_view_refresh = [] { spawn_pi_view_refresh(); },
        .start_pi_colony_refresh = [] { return start_pi_colony_refresh(); },
    };
    return hooks;
}

// Each call reads the star map afresh; a body with several names shares one SystemNames instead.
Result<std::string> resolve_pi_system(std::string_view name) { return SystemNames().resolve(name); }

Result<std::string> pi_save_settings(const FormPairs& pairs, const PiFormHooks& hooks) {
    SystemNames names;
    std::vector<std::string> kept;
    for (const std::string& piece : comma_separated_names(field(pairs, "systems"))) {
        std::string resolved = TRY(names.resolve(piece));
        // Comparing exactly is enough, because resolve gives one spelling per system: a name typed
        // twice in different case is kept once, at its first position.
        if (std::ranges::find(kept, resolved) == kept.end()) kept.push_back(std::move(resolved));
    }
    return edited_then_refreshed(hooks, [&](json::object& pi) -> Status {
        pi["systems"] = text_array(kept);
        // The list takes the place of a single "system" member, so the two aren't stored side by
        // side.
        pi.erase("system");
        // A missing, zero or invalid number leaves the stored one as it was, so this form can
        // change these values but not clear them.
        for (std::string_view key : {"per_head", "per_head_low", "per_head_null", "visit_days"})
            if (auto n = above_zero(field(pairs, key))) pi[key] = *n;
        if (auto n = at_least_zero(field(pairs, "tax_pct"))) pi["tax_pct"] = *n;
        return ok();
    }, std::string(kPiSettingsSavedText));
}

Result<std::string> pi_change_systems(const FormPairs& pairs, const PiFormHooks& hooks) {
    const std::string typed = field(pairs, "system");
    if (typed.empty()) return fail(std::string(kPickSystemText));
    const std::string mode = field(pairs, "mode");
    std::string name = typed;
    // Removal skips the lookup and matches the listed names with case folded, so it works even
    // when the star map can't be read.
    if (mode != "remove") name = TRY(resolve_pi_system(typed));

    std::string note;
    TRY_VOID(edit_pi(hooks, [&](json::object& pi) -> Status {
        // The list comes from this same read, so a change stored meanwhile is kept.
        std::vector<std::string> systems = pi_settings_from_json(pi).systems;
        if (mode == "remove") {
            std::erase_if(systems, [&](const std::string& s) { return ascii_iequals(s, name); });
            note = fmt::format("Removed {}. Rescanning.", name);
        } else if (mode == "add") {
            if (!listed(systems, name)) systems.push_back(name);
            note = fmt::format("Added {} to your PI systems. Showing it on its own; pick All my PI systems to see "
                               "them together. Scanning…",
                               name);
        } else {
            // Any mode other than "remove" or "add", including none, replaces the whole list with
            // this one system.
            systems = {name};
            note = fmt::format("Planning in {}. Rescanning.", name);
        }
        pi["systems"] = text_array(systems);
        pi.erase("system");
        // Drops factory entries for systems no longer planned. With systems A and B and factory
        // entry A, switching to B alone leaves the factory list empty. An absent member isn't
        // created.
        if (auto* factory = pi.if_contains("factory_systems"); factory && factory->is_array()) {
            json::array keep;
            for (const auto& e : factory->get_array())
                if (e.is_string() && listed(systems, e.get_string())) keep.push_back(e);
            *factory = std::move(keep);
        }
        // The product picks are pruned by the same rule, so a system that is removed and later
        // added again starts without its old pick.
        if (auto* products = pi.if_contains("factory_product"); products && products->is_object()) {
            auto& o = products->get_object();
            for (auto it = o.begin(); it != o.end();) {
                if (listed(systems, it->key()))
                    ++it;
                else
                    it = o.erase(it);
            }
        }
        return ok();
    }, [&] {
        // Shown on its own only once it is planned; a view that can't be switched
        // still leaves the system planned. Under the lock, so that of two adds
        // at once the view shows the one planned last.
        if (mode != "add") return;
        if (auto shown = settings_set("pi_view", json::value(name)); !shown)
            core::log_warn(kLogTarget, "couldn't show {} on its own: {}", name, shown.error().text);
    }));
    // Runs after edit_pi has returned, so on an add the attempt to store "pi_view" is already over
    // when the refresh starts.
    hooks.spawn_pi_view_refresh();
    return note;
}

Result<std::string> pi_save_terms(const FormPairs& pairs, const PiFormHooks& hooks) {
    const auto names = fields(pairs, "ov_name");
    const auto taxes = fields(pairs, "ov_tax");
    const auto heads = fields(pairs, "ov_head");
    json::object terms;
    // Row i of the three lists describes one system. Names A, blank, B with taxes 5, 7, -1 and
    // heads 0, 9, 1000 give A only tax_pct 5 and B only per_head 1000; the blank row is skipped.
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        json::object row;
        if (i < taxes.size())
            if (auto tax = at_least_zero(taxes[i])) row["tax_pct"] = *tax;
        if (i < heads.size())
            if (auto head = above_zero(heads[i])) row["per_head"] = *head;
        if (!row.empty()) terms[names[i]] = std::move(row);
    }
    return edited_then_refreshed(hooks, [&](json::object& pi) -> Status {
        // Replaces the whole member, so a system left out of the post, or posted without a valid
        // number, loses its earlier terms.
        pi["system_terms"] = terms;
        return ok();
    }, std::string(kPiTermsSavedText));
}

Result<std::string> pi_set_mode(const FormPairs& pairs, const PiFormHooks& hooks) {
    const std::string system = field(pairs, "system");
    if (system.empty()) return fail(std::string(kPickSystemText));
    const bool factory = field(pairs, "mode") == "factory";
    return edited_then_refreshed(hooks, [&](json::object& pi) -> Status {
        // The list is rebuilt without this system and the name is then appended if wanted, so
        // choosing factory mode twice doesn't duplicate it. Posting A for the list a, B gives B,
        // A.
        json::array next;
        if (auto* listed = pi.if_contains("factory_systems"); listed && listed->is_array())
            for (const auto& e : listed->get_array())
                if (e.is_string() && !ascii_iequals(e.get_string(), system)) next.push_back(e);
        if (factory) next.emplace_back(system);
        pi["factory_systems"] = std::move(next);
        return ok();
    }, factory ? fmt::format("{}: extraction planets feed a factory planet per pilot. Rescanning.", system)
               : fmt::format("{}: one self-contained chain per planet. Rescanning.", system));
}

Result<std::string> pi_set_factory_product(const FormPairs& pairs, const PiFormHooks& hooks) {
    const std::string system = field(pairs, "system");
    if (system.empty()) return fail(std::string(kPickSystemText));
    // Text that doesn't parse becomes 0, and anything not above 0 clears the pick.
    const int64_t product = parse_decimal_i64(field(pairs, "product")).value_or(0);
    return edited_then_refreshed(hooks, [&](json::object& pi) -> Status {
        json::object& products = object_member(pi, "factory_product");
        // Old spellings go first, since object keys are case-sensitive: with "a" set to 5, posting
        // A with 9 must leave only "A" set to 9.
        erase_system_keys(products, system);
        if (product > 0) products[system] = product;
        return ok();
    }, product > 0 ? fmt::format("Factory planets in {} make your pick. Rescanning.", system)
                   : fmt::format("Factory planets in {} make the best product for each pilot. Rescanning.", system));
}

Result<std::string> pi_save_planet_taxes(const FormPairs& pairs, const PiFormHooks& hooks) {
    const auto ids = fields(pairs, "pt_id");
    const auto taxes = fields(pairs, "pt_tax");
    return edited_then_refreshed(hooks, [&](json::object& pi) -> Status {
        // Merged into the stored member, unlike the per-system terms: planets that weren't posted
        // keep their tax.
        json::object& planet_tax = object_member(pi, "planet_tax");
        for (size_t i = 0; i < ids.size(); ++i) {
            auto id = parse_decimal_i64(ids[i]);
            if (!id) continue;
            // Every spelling of the id ("+101", "0101") goes, so a cleared tax
            // can't come back from another key; the new one is keyed plainly.
            for (auto it = planet_tax.begin(); it != planet_tax.end();) {
                // A key that isn't a number parses to nullopt, which never equals the posted id,
                // so it stays.
                if (parse_decimal_i64(it->key()) == id)
                    it = planet_tax.erase(it);
                else
                    ++it;
            }
            // The old entry is already gone, so a missing or invalid tax clears the planet's
            // value, while 0 is stored as a real tax.
            if (i < taxes.size())
                if (auto tax = at_least_zero(taxes[i])) planet_tax[std::to_string(*id)] = *tax;
        }
        return ok();
    }, std::string(kPiOfficeTaxesSavedText));
}

Result<std::string> pi_restart_form(const FormPairs& pairs, const PiFormHooks& hooks) {
    // The presence of "refresh" alone decides; lead_hours is then ignored and no setting is
    // changed.
    if (has_field(pairs, "refresh")) {
        if (auto started = hooks.start_pi_colony_refresh(); !started) {
            // The detailed error goes to the log, and the user gets only the general text.
            core::log_error(kLogTarget, "couldn't start reading the colonies: {}", started.error().text);
            return fail(std::string(kSaveFailedText));
        }
        return std::string(kColoniesReadingText);
    }
    auto hours = number_field(field(pairs, "lead_hours"));
    // Both bounds are allowed: 0.5 and 72 are stored, 0.4 and 73 are refused before the setting is
    // read.
    if (!hours || *hours < 0.5 || *hours > 72) return fail(std::string(kLeadHoursText));
    TRY_VOID(edit_pi(hooks, [&](json::object& pi) -> Status {
        pi["restart_lead_hours"] = *hours;
        return ok();
    }));
    return fmt::format("Saved. You'll be warned {} h before a colony stops.", *hours);
}

Result<std::string> pi_templates_body(const FormPairs&) { return pi_templates_action(); }

}  // namespace vantrel::app
