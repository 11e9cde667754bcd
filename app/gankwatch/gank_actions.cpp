/*
 * Turns submitted forms into stored settings, then starts the work that acts on them. Each action
 * that changes settings loads them, edits a copy, saves it and only then starts a sweep or a
 * contact round: those threads are handed no settings, so the change has to be in storage first.
 * Marking by name asks ESI for the id and refuses a name that is unknown or ambiguous, an NPC
 * corporation, or one of the player's own groups.
 */
#include "app/gankwatch/gank_actions.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/contact_marking.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "app/gankwatch/history_sweep.hpp"
#include "app/server/workers.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::Kind;

namespace {

// A trimmed field read as a whole number that fits T; nothing otherwise.
template <class T>
std::optional<T> field_number(const FormPairs& fields, std::string_view name) {
    const auto text = first_form_value(fields, name);
    if (!text) return std::nullopt;
    const auto n = parse_form_int(*text);
    // The range test has to come before the cast, which would change the number: for a 32-bit
    // field 3000000000 gives nothing, and the caller's fallback applies.
    if (!n || *n < std::numeric_limits<T>::min() || *n > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(*n);
}

// Every checked character, or nothing for "all of them": all were checked, none
// was, or the characters file can't be read to tell.
std::vector<int64_t> checked_characters(const FormPairs& fields) {
    std::vector<int64_t> ids;
    for (const auto& [name, value] : fields)
        if (name == "char")
            if (auto id = parse_form_int(value)) ids.push_back(*id);
    auto store = core::load_characters();
    // Compares counts only, so it relies on each box being sent once. With three stored
    // characters, two checked ids are returned as they are, while three give the empty list that
    // stands for all.
    if (!store || ids.size() >= store->characters.size()) return {};
    return ids;
}

// Thrown when the work the action promised can't be started; the change stays saved.
[[noreturn]] void not_started(std::string_view what) {
    throw std::runtime_error(fmt::format("no thread could be started for {}", what));
}

std::string_view kind_label(Kind kind) {
    switch (kind) {
        case Kind::alliance: return "alliance";
        case Kind::corporation: return "corp";
        case Kind::character: break;
    }
    return "pilot";
}

// One entity from ESI's reply. The name is the reply's own spelling, which the stored entry takes
// instead of the typed text.
struct Match {
    int64_t id = 0;
    Kind kind = Kind::character;
    std::string name;
};

// The reply's categories in the order they are searched.
constexpr std::pair<std::string_view, Kind> kCategories[] = {
    {"characters", Kind::character}, {"corporations", Kind::corporation}, {"alliances", Kind::alliance}};

std::vector<Match> matches_of(const json::value& reply, std::string_view kind) {
    std::vector<Match> out;
    for (const auto& [category, category_kind] : kCategories) {
        // The form's word is matched as a prefix, so the singular "corporation" picks
        // "corporations". An unknown word matches no category and ends as a name not found.
        if (!(kind.empty() || kind == "any" || category.starts_with(kind))) continue;
        const json::value* list = json_member(reply, category);
        if (!list || !list->is_array()) continue;
        for (const json::value& e : list->get_array())
            out.push_back({json_i64_or_zero(e, "id"), category_kind, json_string_or_empty(e, "name")});
    }
    return out;
}

// Works on its own copy of the settings. An id that has no manual entry is still saved and
// reported as taken off.
ActionOutcome take_off(domain::Cfg cfg, int64_t id) {
    drop_manual_entry(cfg, id);
    if (auto saved = gank_cfg_save(cfg); !saved) return ActionOutcome::failure(saved.error().text);
    start_contact_round();
    return ActionOutcome::success(std::string(kTakenOffText));
}

// Old entries for the id go first, so marking a red pilot orange leaves one manual entry, at the
// new standing, and no never-mark entry beside it. The `yours` lists live in the state, not in the
// settings; if they can't be updated, the settings are not saved and no round starts.
ActionOutcome mark(domain::Cfg cfg, const Match& m, int32_t standing) {
    drop_never_id(cfg, m.id);
    drop_manual_entry(cfg, m.id);
    if (auto forgotten = forget_yours_id(m.id); !forgotten) return ActionOutcome::failure(forgotten.error().text);
    cfg.manual.push_back({m.id, m.kind, m.name, standing});
    if (auto saved = gank_cfg_save(cfg); !saved) return ActionOutcome::failure(saved.error().text);
    start_contact_round();
    // With the watch switched off the round is started all the same, but the text asks the user to
    // turn marking on instead of promising a sync.
    if (!cfg.enabled) return ActionOutcome::success(fmt::format(fmt::runtime(kAddedText), m.name));
    return ActionOutcome::success(fmt::format(fmt::runtime(kMarkedText), m.name, kind_label(m.kind),
                                              standing == domain::kOrangeStanding ? "orange" : "red"));
}

}  // namespace

ActionOutcome gank_watch_cfg_update(const FormPairs& fields) {
    // Starting from the stored settings keeps what the form doesn't carry: the never-mark list,
    // the manual entries and `min_group`.
    domain::Cfg cfg = gank_cfg_load();
    cfg.center = first_form_value(fields, "center").value_or("");
    cfg.enabled = first_form_value(fields, "enabled") == "1";
    // A missing or unreadable number falls back to the stored value, and the result is clamped
    // either way: "45" jumps becomes 30, "-3" becomes 0.
    cfg.jumps = std::clamp(field_number<int32_t>(fields, "jumps").value_or(cfg.jumps), 0, 30);
    cfg.days = std::clamp<int64_t>(field_number<int64_t>(fields, "days").value_or(cfg.days), 1, 365);
    cfg.alert_jumps = std::clamp(field_number<int32_t>(fields, "alert_jumps").value_or(cfg.alert_jumps), 0, 10);
    cfg.alert_hours = std::clamp<int64_t>(field_number<int64_t>(fields, "alert_hours").value_or(cfg.alert_hours), 1, 24);
    cfg.characters = checked_characters(fields);
    if (auto saved = gank_cfg_save(cfg); !saved) return ActionOutcome::failure(saved.error().text);

    // The settings are already saved here, so an area that can't be worked out fails the request
    // without undoing them, and no sweep starts.
    const auto area = watch_area(cfg);
    if (!area) return ActionOutcome::failure(area.error().text);
    if (!spawn_gank_sweep()) not_started("the history sweep");
    return ActionOutcome::success(fmt::format(fmt::runtime(kGankAreaSavedText), area->area.size(),
                                              area->area.size() == 1 ? "" : "s", area->jumps,
                                              area->jumps == 1 ? "" : "s", area->name));
}

ActionOutcome gank_watch_set_never(int64_t id, bool on) {
    domain::Cfg cfg = gank_cfg_load();
    // Dropping the id before adding it keeps it from being listed twice. A manual entry for the
    // same id is left in place.
    drop_never_id(cfg, id);
    if (on) cfg.never.push_back(id);
    if (auto saved = gank_cfg_save(cfg); !saved) return ActionOutcome::failure(saved.error().text);
    start_contact_round();
    return ActionOutcome::success(std::string(on ? kAllowedText : kBackOnListText));
}

ActionOutcome add_ganker_by_name(const FormPairs& fields) {
    const domain::Cfg cfg = gank_cfg_load();
    // A numeric `remove` wins over any name sent with it; one that isn't a number is ignored and
    // the name is used.
    if (const auto remove = first_form_value(fields, "remove"))
        if (auto id = parse_form_int(*remove)) return take_off(cfg, *id);

    // The limit counts bytes, so a name with non-ASCII letters reaches it with fewer characters.
    const auto name = first_form_value(fields, "name");
    if (!name || name->empty() || name->size() > kMostNameBytes) return ActionOutcome::failure(std::string(kTypeANameText));
    // Anything but exactly "-5", a missing field included, means red.
    const int32_t standing =
        first_form_value(fields, "standing") == "-5" ? domain::kOrangeStanding : domain::kRedStanding;
    const std::string kind = first_form_value(fields, "kind").value_or("");

    auto client = core::esi_client_public();
    if (!client) return ActionOutcome::failure(core::esi_error_text(client.error()));
    auto reply = core::esi_post_json(*client, "/universe/ids", json::array{json::string(*name)});
    if (!reply) return ActionOutcome::failure(core::esi_error_text(reply.error()));

    const std::vector<Match> found = *reply ? matches_of(**reply, kind) : std::vector<Match>{};
    if (found.empty()) return ActionOutcome::failure(fmt::format(fmt::runtime(kNoSuchNameText), *name));
    // A pilot and a corporation may share a name. The labels follow the search order, giving "is
    // both a pilot and a corp", and the user has to choose the kind.
    if (found.size() > 1) {
        std::vector<std::string_view> labels;
        for (const Match& m : found) labels.push_back(kind_label(m.kind));
        return ActionOutcome::failure(fmt::format(fmt::runtime(kBothKindsText), *name, fmt::join(labels, " and a ")));
    }
    const Match& m = found.front();
    if (m.kind == Kind::corporation && domain::is_npc_corporation(m.id))
        return ActionOutcome::failure(fmt::format(fmt::runtime(kNpcCorporationText), m.name));
    // Comes last because it may need a lookup, unlike the id test above.
    if (is_own_group(m.id)) return ActionOutcome::failure(fmt::format(fmt::runtime(kOneOfYoursText), m.name));
    return mark(cfg, m, standing);
}

void start_contact_round() {
    // The round's outcome is dropped, so its failure doesn't reach the user through this request.
    if (!spawn_detached("gank contact round", [] { (void)gank_watch_tick(true); })) not_started("a contact round");
}

Status forget_yours_id(int64_t id) {
    return gank_state_update([id](domain::State& s) {
        bool changed = false;
        // `|=` doesn't short-circuit, so the id is erased from every character's list even after
        // the first hit.
        for (auto& [character, ids] : s.yours) changed |= std::erase(ids, id) > 0;
        return changed;
    });
}

void drop_never_id(domain::Cfg& cfg, int64_t id) { std::erase(cfg.never, id); }

void drop_manual_entry(domain::Cfg& cfg, int64_t id) {
    // Compares the id alone; the entry's kind plays no part.
    std::erase_if(cfg.manual, [id](const domain::Manual& m) { return m.id == id; });
}

bool is_own_group(int64_t id) {
    // A failed lookup and a foreign id both give false, so the caller can't tell them apart.
    const auto own = fetch_own_groups();
    return own && own->contains(id);
}

}  // namespace vantrel::app
